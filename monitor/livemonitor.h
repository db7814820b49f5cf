#pragma once

// The live monitor's logic: the controller nodes it polls, one poll of a
// controller, the node images, the entry and exit counters, the table `online`
// and the run that polls node after node until Esc.

#include "devices/exchange.h"
#include "monitor/collection.h"
#include "monitor/journal.h"
#include "monitor/recordview.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace monitor {

class DeviceWorker;

// The node images, numbered as in the tree's image list.
enum NodeImage : int {
    ImageF = 1, // a controller of type "F"
    ImageA = 2, // of type "A"
    ImageFAnswered = 3,
    ImageAAnswered = 4,
    ImageFFailed = 5, // no connection or no answer at its latest poll
    ImageAFailed = 6,
};

// One controller of the tree.
struct MonitorNode {
    QString key; // 条目编号, trimmed
    QString text; // 条目名称, trimmed: the controller number, a blank, its name
    int ownImage = ImageA;
    QString controller() const { return text.left(4); }
};

// Whether the tables the live monitor reads can be had (the database is open).
bool monitorTablesAvailable();

// The controller rows of `doortree` (上级编号 "0_"), in stored order, deleted
// rows unseen.
QList<MonitorNode> monitorNodes();

// The communication fields of a controller's `set` row (record number =
// controller number + 1); no value when that row is missing.
std::optional<devices::CommFields> controllerFields(const QString& controller);

// The records-waiting bit of a controller state: the seventh of its eight
// base-2 digits (value 2).
bool recordsWaiting(int32_t state);

enum class PollStatus { NotOpened, NoAnswer, Answered };

struct PollResult {
    PollStatus status = PollStatus::NotOpened;
    bool waiting = false; // the state said records are waiting
    BatchFetch batch; // what was fetched into the journal when they were
};

// One visit of a controller: opens the connection, reads the state and, when
// records wait, fetches them into the journal; the connection is closed
// whenever it was opened. Touches no table and shows nothing, so it may run
// off the screen's thread.
PollResult pollController(const devices::CommFields& fields, int baudRate, RawJournal& journal);

// The image a node of image `ownImage` shows after a poll.
int imageAfterPoll(int ownImage, PollStatus status);

// People who came in and went out.
struct Counters {
    int in = 0;
    int out = 0;
};
// Counts a record that passed the validity tests: types "0", "1" and "6", in
// for an even reader digit, out for an odd one.
void countRecord(Counters& counters, const DecodedRecord& record);
// The counters' eight digits: entries then exits, four digits each, zero
// padded; a count past 9999 shows 9999.
QString counterDigits(const Counters& counters);

// Marks every row of `online` deleted.
bool clearOnline(QString* error = nullptr);
// Appends one row to `online`.
bool appendOnline(const RecordView& view, QString* error = nullptr);

// The rows a batch adds: every record line that passes the validity tests,
// decoded under the controller, counted, appended to `online`, in order.
struct BatchRows {
    QList<RecordView> rows;
    QString error; // why a row could not be stored; the rows before it stand
};
BatchRows decodeBatch(const QString& controller, const QList<RawRecord>& records, Counters& counters);

// The run of the live monitor: polls the nodes one after the other, each
// visit on the device thread, the next pass a short fixed interval after the
// last ends, until Esc is taken from the key source before a visit or
// interrupt() is called.
class LiveMonitor : public QObject {
    Q_OBJECT
public:
    // Gives one key press waiting (its key code), or 0 when none; never waits.
    using KeySource = std::function<int()>;
    static constexpr int kEscape = 27;
    static constexpr int kPassIntervalMs = 250;

    explicit LiveMonitor(QObject* parent = nullptr);
    // Does not wait for the exchange in hand: it ends on its own thread, then
    // the journal is closed; what it fetched stays in the journal.
    ~LiveMonitor() override;

    void setNodes(const QList<MonitorNode>& nodes) { m_nodes = nodes; }
    const QList<MonitorNode>& nodes() const { return m_nodes; }
    void setBaudRate(int baudRate) { m_baudRate = baudRate; }
    void setKeySource(const KeySource& keys) { m_keys = keys; }
    const Counters& counters() const { return m_counters; }
    bool running() const { return m_running; }

    // Starts a run: opens today's journal and polls until Esc. False (nothing
    // polled) when a run is already going, the monitor was closed, or the
    // journal cannot be opened (journalError() says why).
    bool start();
    // Esc: stops the run at once, also while a controller holds the exchange
    // in hand. That exchange ends on its own thread; the records it fetched
    // are journaled and still decoded into `online` and shown, unless the
    // monitor is closed by then; the journal is closed after it.
    void interrupt();
    // The screen closes: the run stops, and nothing the exchange in hand
    // returns afterwards reaches `online` or the screen.
    void close();
    QString journalError() const { return m_journalError; }
    QString journalName() const { return m_journalName; }

Q_SIGNALS:
    // A node is being visited (selected and expanded).
    void visiting(int index);
    // A node's image after its poll, or its own image again when the run stops.
    void nodeImage(int index, int image);
    // A controller announced records: the rows they gave (possibly none).
    void batch(int index, const QList<RecordView>& rows);
    // A journal line or a row could not be stored: the run stops after it.
    void storeFailed(const QString& why);
    // The run has stopped: every node shows its own image, and the journal is
    // closed (or will be, once the exchange in hand has ended).
    void stopped();

private:
    void next();
    void visited(int index, const PollResult& result, const QString& journalError, bool ofThisRun);
    void stop();
    bool escapePressed();

    QList<MonitorNode> m_nodes;
    int m_baudRate = 0;
    KeySource m_keys;
    Counters m_counters;
    // The run's journal, shared with the exchange in hand, which may outlast
    // the run; the last holder closes it.
    std::shared_ptr<RawJournal> m_journal;
    std::weak_ptr<RawJournal> m_lastJournal;
    QString m_journalName;
    QString m_journalError;
    bool m_running = false;
    bool m_closed = false;
    bool m_stopAfterVisit = false;
    // Set when the run stops, for an exchange of it not yet begun.
    std::shared_ptr<std::atomic_bool> m_runStopped;
    int m_index = 0;
    QTimer m_pass;
    std::unique_ptr<DeviceWorker> m_worker;
};

} // namespace monitor
