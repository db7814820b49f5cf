/*
 * Polls controllers one after the other and turns their answers into rows and signals. next()
 * picks a node and reads its connection fields, the worker runs pollController() off this thread,
 * and visited() takes the result back, decodes the batch into `online` and schedules the next
 * visit. The journal and the stop flag are shared with the exchange in hand, because it can
 * outlast the run that began it. Nodes, baud rate and key source are to be set before start().
 */
#include "monitor/livemonitor.h"

#include "devices/paramedit.h"
#include "monitor/deviceworker.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "shell/conversions.h"
#include "shell/zq.h"

#include <QSqlQuery>

namespace monitor {

bool monitorTablesAvailable()
{
    return rt::Database::isOpen();
}

QList<MonitorNode> monitorNodes()
{
    // The registry writes only "F" and "A" controllers under the root "0_".
    QList<MonitorNode> nodes;
    for (const devices::EditorNode& node : devices::editorTree()) {
        if (node.isController())
            nodes << MonitorNode { node.key, node.text, node.picture == 1 ? ImageF : ImageA };
    }
    return nodes;
}

std::optional<devices::CommFields> controllerFields(const QString& controller)
{
    bool ok = false;
    const int number = controller.trimmed().toInt(&ok);
    // Leading zeros do no harm: "0003" gives 3 and so record 4, "0000" gives record 1. Text that
    // is no number, or a negative one, has no row.
    if (!ok || number < 0)
        return std::nullopt;
    rt::Cursor set(QStringLiteral("set"));
    if (!set.gotoRecord(number + 1))
        return std::nullopt;
    devices::CommFields f;
    f.number = set.value(QStringLiteral("控制器编号")).toString().trimmed();
    f.mode = set.value(QStringLiteral("通讯方式")).toString().trimmed();
    f.port = set.value(QStringLiteral("通讯端口")).toInt();
    f.ip = set.value(QStringLiteral("ip地址")).toString();
    return f;
}

bool recordsWaiting(int32_t state)
{
    // The padding puts the digit of value 2 at index 6 even for a small state: 2 gives "00000010"
    // and a one there, 5 gives "00000101" and a zero. The step through quint32 keeps a negative
    // state from being widened with 32 more one bits.
    return shell::dectobin8(quint64(quint32(state))).rightJustified(8, QLatin1Char('0')).at(6) == QLatin1Char('1');
}

PollResult pollController(const devices::CommFields& fields, int baudRate, RawJournal& journal)
{
    PollResult result;
    devices::ControllerExchange exchange(fields, baudRate);
    if (!exchange.open())
        return result;
    int32_t state = 0;
    if (ZqReadState(exchange.devNo(), &state) != 1) {
        result.status = PollStatus::NoAnswer;
    } else {
        result.status = PollStatus::Answered;
        result.waiting = recordsWaiting(state);
        if (result.waiting)
            result.batch = fetchRecords(exchange.devNo(), fields.number.trimmed(), journal);
    }
    exchange.close();
    return result;
}

int imageAfterPoll(int ownImage, PollStatus status)
{
    const bool f = ownImage == ImageF;
    if (status == PollStatus::Answered)
        return f ? ImageFAnswered : ImageAAnswered;
    return f ? ImageFFailed : ImageAFailed;
}

void countRecord(Counters& counters, const DecodedRecord& record)
{
    if (record.kind != RecordKind::Card)
        return;
    if (record.type != QLatin1String("0") && record.type != QLatin1String("1") && record.type != QLatin1String("6"))
        return;
    const QChar digit = record.readerDigit.isEmpty() ? QChar() : record.readerDigit.at(0);
    // An empty reader field leaves a null QChar, which is no digit, so the record is not counted.
    if (!digit.isDigit())
        return;
    if ((digit.unicode() - '0') % 2 == 0)
        ++counters.in;
    else
        ++counters.out;
}

QString counterDigits(const Counters& counters)
{
    // Only the shown figure is capped, not the counter: 7 in and 12345 out give "00079999".
    const auto four = [](int n) { return QStringLiteral("%1").arg(qBound(0, n, 9999), 4, 10, QLatin1Char('0')); };
    return four(counters.in) + four(counters.out);
}

bool clearOnline(QString* error)
{
    rt::EngineError e;
    if (rt::Database::exec(QStringLiteral("DELETE FROM %1").arg(rt::Database::qualified(QStringLiteral("online"))), {},
            &e))
        return true;
    if (error)
        *error = e.text;
    return false;
}

bool appendOnline(const RecordView& v, QString* error)
{
    const DecodedRecord& r = v.record;
    rt::EngineError e;
    // These values are bound by position, so their order must match the column list of the INSERT
    // below.
    QVariantList values { v.name, r.cardOrTag, v.department, v.title,
        r.dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), v.location, r.direction, r.eventText, v.photo };
    // An empty field is stored as empty text, never as NULL.
    for (QVariant& value : values) {
        if (value.toString().isNull())
            value = QStringLiteral("");
    }
    const bool ok = rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(rt::Database::qualified(QStringLiteral("online")), rt::q(QStringLiteral("姓名")),
                rt::q(QStringLiteral("卡号")), rt::q(QStringLiteral("部门")), rt::q(QStringLiteral("职务")),
                rt::q(QStringLiteral("时间")), rt::q(QStringLiteral("位置")), rt::q(QStringLiteral("状态")),
                rt::q(QStringLiteral("事件")))
            .arg(rt::q(QStringLiteral("照片"))),
        values, &e);
    if (!ok && error)
        *error = e.text;
    return ok;
}

BatchRows decodeBatch(const QString& controller, const QList<RawRecord>& records, Counters& counters)
{
    BatchRows out;
    for (const RawRecord& line : records) {
        std::optional<RecordView> view = viewOfLine(controller, line);
        if (!view)
            continue;
        countRecord(counters, view->record);
        if (!appendOnline(*view, &out.error))
            break;
        out.rows << *view;
    }
    return out;
}

namespace {

// A run's journal, closed (and removed when it is empty) by its last holder.
std::shared_ptr<RawJournal> sharedJournal(RawJournal journal)
{
    // The deleter runs when the last copy goes, be it the monitor's or one held by a poll, so the
    // file is not closed under a running exchange.
    return std::shared_ptr<RawJournal>(new RawJournal(std::move(journal)), [](RawJournal* j) {
        closerawjournal(*j);
        delete j;
    });
}

} // namespace

LiveMonitor::LiveMonitor(QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<DeviceWorker>(this))
{
    m_pass.setSingleShot(true);
    m_pass.setInterval(kPassIntervalMs);
    connect(&m_pass, &QTimer::timeout, this, &LiveMonitor::next);
}

LiveMonitor::~LiveMonitor()
{
    // The exchange in hand holds the journal until it has ended.
    DeviceWorker::release(std::move(m_worker));
    m_journal.reset();
}

bool LiveMonitor::start()
{
    if (m_running || m_closed)
        return false;
    // An exchange of the run before may still be writing today's journal: this
    // run goes on in the same file through the same handle.
    std::shared_ptr<RawJournal> journal = m_lastJournal.lock();
    // lock() succeeds only while an earlier exchange still holds its journal. The name depends on
    // the date, so after midnight a new file is opened even then.
    if (!journal || journal->name != rawJournalPath(rt::clock().now().date()))
        journal = sharedJournal(openrawjournal());
    m_journalName = journal->name;
    if (!journal->isOpen()) {
        m_journalError = journal->error;
        return false;
    }
    m_journal = journal;
    m_lastJournal = journal;
    m_journalError.clear();
    m_running = true;
    m_stopAfterVisit = false;
    // Each run gets its own flag. An exchange left from the run before keeps the old one, which
    // stays true, so its result is not taken for one of this run.
    m_runStopped = std::make_shared<std::atomic_bool>(false);
    m_index = 0;
    QTimer::singleShot(0, this, &LiveMonitor::next);
    return true;
}

void LiveMonitor::interrupt()
{
    if (m_running)
        stop();
}

void LiveMonitor::close()
{
    interrupt();
    // Nothing resets this: a closed monitor cannot start again, and visited() drops whatever still
    // comes in.
    m_closed = true;
}

bool LiveMonitor::escapePressed()
{
    // Each test takes at most one waiting key; anything but Esc is dropped.
    return m_keys && m_keys() == kEscape;
}

void LiveMonitor::next()
{
    // A call queued before the run stopped can still arrive here.
    if (!m_running)
        return;
    if (m_stopAfterVisit || escapePressed()) {
        stop();
        return;
    }
    if (m_index >= m_nodes.size()) {
        // A pass is over (or there is nothing to poll): the next one after a pause.
        m_index = 0;
        m_pass.start();
        return;
    }
    const int index = m_index++;
    Q_EMIT visiting(index);
    const std::optional<devices::CommFields> fields = controllerFields(m_nodes.at(index).controller());
    // Without a `set` row there is nothing to connect to; the default result shows the failed
    // image and the pass goes on.
    if (!fields) {
        visited(index, PollResult(), QString(), true);
        return;
    }
    const devices::CommFields f = *fields;
    const int baud = m_baudRate;
    const std::shared_ptr<RawJournal> journal = m_journal;
    const std::shared_ptr<std::atomic_bool> stopped = m_runStopped;
    // The poll captures copies and not `this`, since the monitor may be gone before it ends. The
    // flag is read twice: before the poll, to skip one not yet begun, and on return, to tell
    // whether its run still goes on.
    m_worker->run<PollResult>(
        [f, baud, journal, stopped] { return *stopped ? PollResult() : pollController(f, baud, *journal); },
        [this, index, journal, stopped](const PollResult& result) {
            visited(index, result, journal->error, !*stopped);
        });
}

void LiveMonitor::visited(int index, const PollResult& result, const QString& journalError, bool ofThisRun)
{
    if (m_closed)
        return;
    // The index from next() is used again here, so the node list must not become shorter while a
    // visit is out.
    const MonitorNode& node = m_nodes.at(index);
    // A run stopped meanwhile shows every node with its own image.
    if (ofThisRun)
        Q_EMIT nodeImage(index, imageAfterPoll(node.ownImage, result.status));
    // Comes before the return for a stopped run, so that records already fetched by it still reach
    // `online`.
    if (result.batch.announced > 0) {
        const BatchRows rows = decodeBatch(node.controller(), result.batch.records(), m_counters);
        Q_EMIT batch(index, rows.rows);
        if (result.batch.writeFailed || !rows.error.isEmpty()) {
            // next() tests this before it polls again; after the last node of a pass that is one
            // pause later.
            m_stopAfterVisit = true;
            Q_EMIT storeFailed(result.batch.writeFailed ? journalError : rows.error);
        }
    }
    if (!ofThisRun)
        return;
    // m_index is already one past the visited node: with three nodes, the visit of index 2 leaves
    // 3, and the pass ends.
    if (m_index >= m_nodes.size()) {
        m_index = 0;
        m_pass.start();
    } else {
        QTimer::singleShot(0, this, &LiveMonitor::next);
    }
}

void LiveMonitor::stop()
{
    m_pass.stop();
    // State and flag change before the signals go out, so a slot that asks running() gets false.
    m_running = false;
    if (m_runStopped)
        *m_runStopped = true;
    for (int i = 0; i < m_nodes.size(); ++i)
        Q_EMIT nodeImage(i, m_nodes.at(i).ownImage);
    // Closed here, or by the exchange in hand once it has ended.
    m_journal.reset();
    Q_EMIT stopped();
}

} // namespace monitor
