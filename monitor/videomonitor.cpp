/*
 * Polls one controller on a timer and files a camera snapshot under each recent swipe of a known
 * holder. A pass runs from cycle() through stateRead() and fetched(), with the device calls handed
 * to the worker in between, and next() arms the timer for the following pass. Every path that
 * carries on ends in next(), so two passes never overlap. The free functions hold the rules for
 * paths, time window and filing, while VideoWatch holds the journal and the device connection that
 * all passes share.
 */
#include "monitor/videomonitor.h"

#include "devices/clock.h"
#include "devices/readers.h"
#include "monitor/livemonitor.h"
#include "platform/capture/capturecontrol.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace monitor {

int windowModeOf(const QString& stored)
{
    return stored.isEmpty() || devices::isOverlayMode(stored) ? 1 : 2;
}

VideoSettings readVideoSettings()
{
    VideoSettings s;
    s.gnBaudRate = devices::configuredBaudRate();
    // The last argument is a length of 3 characters, not a default. ReaderId 7 becomes gcSetId
    // "0007", and the controller's row is looked up by that padded form.
    s.readerId = int(rt::iniNumber(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), 3));
    s.gcSetId = QStringLiteral("%1").arg(s.readerId, 4, 10, QLatin1Char('0'));
    s.windowmode = windowModeOf(rt::iniText(QStringLiteral("Defaults"), QStringLiteral("WindowMode"), 7));
    s.controller = controllerFields(s.gcSetId);
    return s;
}

QString pictureFolder()
{
    return rt::progPath(QStringLiteral("picture"));
}

QString temporaryPicturePath()
{
    return rt::progPath(QStringLiteral("picture/temporary.jpg"));
}

// Person 0012 at 2024-03-15 08:05:30 gives picture/20240315/00120805.jpg. Seconds are not part of
// the name, so two swipes by one person within a minute share a file.
QString swipePicturePath(const QString& person, const QDateTime& when)
{
    return rt::progPath(QStringLiteral("picture/%1/%2%3.jpg")
                            .arg(when.date().toString(QStringLiteral("yyyyMMdd")), person,
                                when.time().toString(QStringLiteral("HHmm"))));
}

bool withinSnapshotWindow(const QDateTime& record, const QDateTime& reference)
{
    // The difference counts in both directions and the limit is inclusive: 120 seconds before or
    // after the reference passes, 121 does not.
    return record.isValid() && reference.isValid() && qAbs(record.secsTo(reference)) <= kSnapshotWindowSecs;
}

Snapshot takeSnapshot(capture::CaptureControl* camera)
{
    Snapshot s;
    const QString path = temporaryPicturePath();
    QFile::remove(path);
    s.taken = camera && camera->EditCopy() && camera->SaveImageToJpg(path, 100);
    return s;
}

QDateTime snapshotReference(const Snapshot& snapshot, const QList<RecordView>& records)
{
    if (snapshot.controllerClock.isValid())
        return snapshot.controllerClock;
    // Without a clock, records at 08:00, 08:05 and 08:06 give the reference 08:06: the first is
    // 360 seconds away and gets no picture, the second is 60 seconds away and does. With no valid
    // time at all the result is invalid, which withinSnapshotWindow() rejects.
    QDateTime newest;
    for (const RecordView& v : records) {
        if (v.record.dateTime.isValid() && (!newest.isValid() || v.record.dateTime > newest))
            newest = v.record.dateTime;
    }
    return newest;
}

QList<VideoRow> fileBatch(
    const QString& controller, const QList<RawRecord>& records, const Snapshot& snapshot, QString* error)
{
    QList<VideoRow> rows;
    // The reference may be the newest record of the batch, so all lines are decoded before the
    // first row is judged.
    QList<RecordView> views;
    for (const RawRecord& line : records) {
        if (std::optional<RecordView> view = viewOfLine(controller, line)) {
            rows << VideoRow { *view, QString() };
            views << *view;
        }
    }
    const QDateTime reference = snapshotReference(snapshot, views);
    for (VideoRow& row : rows) {
        const RecordView& view = row.view;
        // A row that fails one of these tests is still returned and can be shown, only with
        // `filed` empty.
        if (!view.hasHolder || !snapshot.taken || !withinSnapshotWindow(view.record.dateTime, reference))
            continue;
        const QString target = swipePicturePath(view.person, view.record.dateTime);
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy() does not overwrite, so a picture left from an earlier swipe in the same
        // minute has to go first.
        QFile::remove(target);
        if (QFile::copy(temporaryPicturePath(), target))
            row.filed = target;
        else if (error && error->isEmpty())
            *error = QDir::toNativeSeparators(target);
    }
    return rows;
}

VideoWatch::VideoWatch(capture::CaptureControl* camera, const VideoSettings& settings, QObject* parent)
    : QObject(parent)
    , m_camera(camera)
    , m_settings(settings)
    , m_worker(std::make_unique<DeviceWorker>(this))
{
    // Single shot, because the device calls of a pass can outlast the interval; a repeating timer
    // would start a second pass on top of the first.
    m_cycle.setSingleShot(true);
    m_cycle.setInterval(kCycleMs);
    connect(&m_cycle, &QTimer::timeout, this, &VideoWatch::cycle);
}

VideoWatch::~VideoWatch()
{
    // The worker goes first, since its jobs use the device connection and write to the journal
    // closed below.
    m_worker.reset();
    if (m_exchange)
        m_exchange->close();
    closerawjournal(m_journal);
}

void VideoWatch::start()
{
    if (m_watching)
        return;
    if (m_camera
        && m_camera->Connect(m_settings.windowmode == 1 ? capture::CaptureControl::Overlay
                                                         : capture::CaptureControl::Preview)
            == -1) {
        rt::alert(QStringLiteral("與視頻設備連接失敗!"), rt::MB_ICONEXCLAMATION, QStringLiteral(" 錯誤"));
    }
    // takeSnapshot() saves straight into this folder and does not create it.
    QDir().mkpath(pictureFolder());
    m_journal = openrawjournal();
    if (!m_journal.isOpen()) {
        // Fetching would take records over with nowhere to keep them.
        rt::alert(QStringLiteral("無法打開原始數據文件 %1﹕%2\n影像監控沒有開始。")
                      .arg(QDir::toNativeSeparators(m_journal.name), m_journal.error),
            rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        // finish() emits ended() although the watch never began, so a listener must be connected
        // before start() is called.
        finish();
        return;
    }
    m_exchange = std::make_unique<devices::ControllerExchange>(
        m_settings.controller.value_or(devices::CommFields()), m_settings.gnBaudRate);
    if (!m_exchange->open()) {
        rt::alert(QStringLiteral("打開端口錯誤﹗"), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        finish();
        return;
    }
    // Set only once journal and connection are both open; cycle() and next() do nothing without
    // it.
    m_watching = true;
    m_cycle.start();
}

void VideoWatch::next()
{
    if (m_watching)
        m_cycle.start();
}

void VideoWatch::cycle()
{
    if (!m_watching)
        return;
    // One key is taken per pass. Home and Tab emit their signal and the poll still follows; Esc
    // leaves before any device call.
    switch (m_keys ? m_keys() : 0) {
    case kEscape:
        escape();
        return;
    case kHome:
        Q_EMIT videoPropertyAsked();
        break;
    case kTab:
        Q_EMIT videoSourceAsked();
        break;
    default:
        break;
    }
    // Copied into the job, so that the worker does not reach into m_exchange, which finish()
    // destroys.
    const QByteArray devNo = m_exchange->devNo();
    m_worker->run<std::pair<bool, bool>>(
        [devNo] {
            int32_t state = 0;
            const bool answered = ZqReadState(devNo.constData(), &state) == 1;
            return std::make_pair(answered, answered && recordsWaiting(state));
        },
        [this](const std::pair<bool, bool>& r) { stateRead(r.first, r.second); });
}

void VideoWatch::stateRead(bool answered, bool waiting)
{
    // A controller that does not answer is treated like one with nothing waiting: it is asked
    // again after the next interval, without a message.
    if (!answered || !waiting) {
        next();
        return;
    }
    // One snapshot for the whole batch, taken before the records are fetched.
    const Snapshot snapshot = takeSnapshot(m_camera);
    const QByteArray devNo = m_exchange->devNo();
    const QString controller = m_settings.gcSetId;
    RawJournal* journal = &m_journal;
    // The controller's clock, read in the snapshot's pass, is what its records' times are measured against.
    using Fetch = std::pair<QDateTime, BatchFetch>;
    m_worker->run<Fetch>(
        [devNo, controller, journal] {
            // Read before the fetch, so that the time spent transferring records does not move the
            // reference away from the snapshot.
            const QDateTime clock = devices::readClock(devNo.constData());
            return Fetch(clock, fetchRecords(devNo.constData(), controller, *journal));
        },
        [this, snapshot](const Fetch& f) {
            Snapshot taken = snapshot;
            taken.controllerClock = f.first;
            fetched(f.second, taken);
        });
}

// Records that arrived before a write failure are still filed and shown; only then does the watch
// end.
void VideoWatch::fetched(const BatchFetch& batch, const Snapshot& snapshot)
{
    if (batch.announced > 0) {
        QString copyError;
        const QList<VideoRow> rows = fileBatch(m_settings.gcSetId, batch.records, snapshot, &copyError);
        rt::prompter().beep();
        if (!rows.isEmpty())
            Q_EMIT display(rows.last().view, rows.last().filed);
        if (!copyError.isEmpty())
            rt::alert(QStringLiteral("無法保存刷卡影像 %1﹗").arg(copyError), rt::MB_ICONEXCLAMATION, QStringLiteral(" 錯誤"));
    }
    if (batch.writeFailed) {
        rt::alert(QStringLiteral("寫入原始數據文件 %1 失敗﹕%2\n影像監控已停止﹐未保存的記錄仍留在控制器中。")
                      .arg(QDir::toNativeSeparators(m_journal.name), m_journal.error),
            rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        finish();
        return;
    }
    next();
}

void VideoWatch::escape()
{
    // Cleared first, so that nothing rearms the timer during the pause. No job is running at this
    // point, because cycle() is reached only after the previous result came back.
    m_watching = false;
    if (m_camera)
        m_camera->DisConnect();
    QTimer::singleShot(kEscapePauseMs, this, [this] {
        rt::prompter().messageBox(QStringLiteral("用戶按鍵中斷!"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral(" 提示"));
        finish();
    });
}

// The common ending for Esc, a failed start and a failed write. It copes with a connection that
// was never created, and emits ended() last, when everything is closed.
void VideoWatch::finish()
{
    m_watching = false;
    m_cycle.stop();
    if (m_exchange)
        m_exchange->close();
    m_exchange.reset();
    closerawjournal(m_journal);
    Q_EMIT ended();
}

} // namespace monitor
