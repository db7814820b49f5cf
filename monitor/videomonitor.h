#pragma once

// The video monitor's logic: its settings, the picture folder with the latest
// snapshot and one copy per swipe of a known card, and the watch that polls
// one controller and files a snapshot under each swipe it fetches.

#include "devices/exchange.h"
#include "monitor/collection.h"
#include "monitor/deviceworker.h"
#include "monitor/journal.h"
#include "monitor/recordview.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace capture {
class CaptureControl;
}

namespace monitor {

// `windowmode` from the stored [Defaults] WindowMode: 1 overlay when the key is
// missing or empty or exactly "Overlay", 2 preview for any other text.
int windowModeOf(const QString& stored);

// The settings the screen reads when it opens.
struct VideoSettings {
    int gnBaudRate = 0;
    int readerId = 0; // [Defaults] ReaderId: leading digits of 3 characters, missing 0
    QString gcSetId; // ReaderId as 4 digits
    int windowmode = 1;
    std::optional<devices::CommFields> controller; // its `set` row; none when ReaderId names none
};
// Reads BaudRate, ReaderId, WindowMode and the watched controller's row.
VideoSettings readVideoSettings();

// picture/ under the program's folder, and its latest snapshot.
QString pictureFolder();
QString temporaryPicturePath();
// picture/YYYYMMDD/<person><HHMM>.jpg: the copy filed for a swipe of `person` at `when`.
QString swipePicturePath(const QString& person, const QDateTime& when);

// A snapshot is evidence of a swipe only within this many seconds of it, on the
// controller's own clock: the records carry that clock's time, whatever the PC's says.
inline constexpr int kSnapshotWindowSecs = 120;
bool withinSnapshotWindow(const QDateTime& record, const QDateTime& reference);

// The latest snapshot, when the batch could take one.
struct Snapshot {
    bool taken = false;
    // The controller's clock, read in the snapshot's pass; invalid when it did not answer.
    QDateTime controllerClock;
};
// Takes the batch's one snapshot into picture/temporary.jpg. An earlier file
// is removed first, so that a failed snapshot leaves none to be filed.
Snapshot takeSnapshot(capture::CaptureControl* camera);

// The moment a batch's records are measured against: the controller's clock
// read in that pass or, when it could not be read, the newest of the records.
QDateTime snapshotReference(const Snapshot& snapshot, const QList<RecordView>& records);

// What a batch shows and files: each record line that passes the validity
// tests, with the copy filed for it (empty when none).
struct VideoRow {
    RecordView view;
    QString filed;
};
// Decodes the batch's record lines under `controller` and files the snapshot
// under each card record with a holder whose time lies within the snapshot's
// window of snapshotReference(); a batch whose records are all older files
// nothing. `error` names a copy that could not be written.
QList<VideoRow> fileBatch(const QString& controller, const QList<RawRecord>& records, const Snapshot& snapshot,
    QString* error = nullptr);

// The watch: the camera connected, the journal and the device connection held
// open, and a cycle every 100 ms that takes one key, reads the controller's
// state and runs a batch when records wait, until Esc.
class VideoWatch : public QObject {
    Q_OBJECT
public:
    using KeySource = std::function<int()>; // one key waiting, 0 when none; never waits
    static constexpr int kEscape = 27;
    static constexpr int kHome = 0x01000010; // Qt::Key_Home
    static constexpr int kTab = 0x01000001; // Qt::Key_Tab
    static constexpr int kCycleMs = 100;
    static constexpr int kEscapePauseMs = 500;

    VideoWatch(capture::CaptureControl* camera, const VideoSettings& settings, QObject* parent = nullptr);
    ~VideoWatch() override;

    void setKeySource(const KeySource& keys) { m_keys = keys; }
    // Starts the watch: the camera (a message when it fails, the watch goes
    // on), the picture folder, the journal, then the device connection (a
    // message and the ending when it fails).
    void start();
    bool watching() const { return m_watching; }
    QString journalName() const { return m_journal.name; }

Q_SIGNALS:
    // The last record of a batch that passed the tests, with its filed copy.
    void display(const monitor::RecordView& view, const QString& filed);
    void videoPropertyAsked(); // Home
    void videoSourceAsked(); // Tab
    // The watch has ended: the device connection and the journal are closed.
    void ended();

private:
    void cycle();
    void stateRead(bool answered, bool waiting);
    void fetched(const BatchFetch& batch, const Snapshot& snapshot);
    void escape();
    void finish();
    void next();

    capture::CaptureControl* m_camera;
    VideoSettings m_settings;
    KeySource m_keys;
    RawJournal m_journal;
    std::unique_ptr<devices::ControllerExchange> m_exchange;
    std::unique_ptr<DeviceWorker> m_worker;
    QTimer m_cycle;
    bool m_watching = false;
};

} // namespace monitor
