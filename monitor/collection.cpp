#include "monitor/collection.h"

#include "devices/exchange.h"
#include "monitor/journal.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/diskwrite.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace monitor {

namespace {

void journalFailure(const QString& text)
{
    rt::alert(text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

// Which records of a transfer reached the journal, kept beside it in
// raw/transfers.txt, one line per controller: its number, its DevNo, the
// controller's record store, the serial number of the batch's first record,
// the journal file and the offset where the batch's record lines begin, just
// after its controller line. The mark is on disk before the batch is written;
// should the writer be stopped after the batch reached the disk but before the
// controller heard which records it kept, the next fetch from that controller
// counts the whole record lines there and tells it (KeepRecords), so that none
// of them comes again.
struct TransferNote {
    QString controller;
    QByteArray devNo;
    qint32 store = 0;
    qint32 first = 0;
    QString journal; // file name in the journal's folder
    qint64 offset = 0;
};

QString notesPath()
{
    return QDir(rawJournalFolder()).filePath(QStringLiteral("transfers.txt"));
}

QList<TransferNote> readNotes()
{
    QList<TransferNote> notes;
    QFile f(notesPath());
    if (!f.open(QIODevice::ReadOnly))
        return notes;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 6)
            continue;
        TransferNote n { QString::fromLatin1(fields[0]), fields[1], fields[2].toInt(), fields[3].toInt(),
            QString::fromUtf8(fields[4]), fields[5].toLongLong() };
        // Only a plain file name of the journal's folder, never a path elsewhere.
        if (n.journal.contains(u'/') || n.journal.startsWith(u'.') || n.offset < 0)
            continue;
        notes << n;
    }
    return notes;
}

bool sameController(const TransferNote& n, const char* devNo, const QString& controller)
{
    return n.controller == controller && n.devNo == devNo;
}

// Replaces the notes file whole. `durable`: on disk, under its name, before it returns.
bool writeNotes(const QList<TransferNote>& notes, bool durable, QString* error)
{
    QByteArray out;
    for (const TransferNote& n : notes)
        out += n.controller.toLatin1() + '\t' + n.devNo + '\t' + QByteArray::number(n.store) + '\t'
            + QByteArray::number(n.first) + '\t' + n.journal.toUtf8() + '\t' + QByteArray::number(n.offset) + '\n';
    const QString path = notesPath();
    const QString part = path + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    bool ok
        = rt::writeAll(fd, out.constData(), out.size(), nullptr, error) && (!durable || rt::syncFile(fd, part, error));
    ::close(fd);
    if (ok && ::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = qt_error_string(errno);
        ok = false;
    }
    if (ok && durable)
        ok = rt::syncFolder(rawJournalFolder(), error);
    if (!ok)
        ::unlink(partName.constData());
    return ok;
}

// Forgets the note of a controller, once the controller took what it names.
void dropNote(const char* devNo, const QString& controller)
{
    QList<TransferNote> notes = readNotes();
    const auto kept = std::remove_if(
        notes.begin(), notes.end(), [&](const TransferNote& n) { return sameController(n, devNo, controller); });
    if (kept == notes.end())
        return;
    notes.erase(kept, notes.end());
    QString ignored; // a note left behind only costs one more KeepRecords
    writeNotes(notes, false, &ignored);
}

// The whole record lines of the batch the note names: the lines after its
// controller's line at the noted place. A batch that never got there (the
// writer stopped before it, or its lines were taken back) counts none, also
// when another controller's batch was written in its place later.
int keptLines(const TransferNote& n)
{
    QFile f(QDir(rawJournalFolder()).filePath(n.journal));
    const QByteArray controllerLine = n.controller.toLatin1() + "\r\n";
    if (!f.open(QIODevice::ReadOnly) || n.offset < controllerLine.size() || !f.seek(n.offset - controllerLine.size())
        || f.read(controllerLine.size()) != controllerLine)
        return 0;
    int lines = 0;
    for (;;) {
        const QByteArray line = f.readLine(kRecordLength + 3);
        if (!line.endsWith("\r\n") || line.size() != kRecordLength + 2)
            return lines; // the end, an unfinished line, or the next batch's controller line
        ++lines;
    }
}

// Tells the controller which records of its last noted batch are in the journal.
void settleNote(const char* devNo, const QString& controller)
{
    for (const TransferNote& n : readNotes()) {
        if (!sameController(n, devNo, controller))
            continue;
        const int kept = keptLines(n);
        const int32_t result = kept > 0 ? ZqKeepRecords(devNo, n.store, n.first + kept - 1) : 1;
        // Settled, or meant for a store the controller no longer has.
        if (result == 1 || result == -3)
            dropNote(devNo, controller);
        return;
    }
}

// Notes, on disk, where the batch about to be written will begin.
bool noteTransfer(const char* devNo, const QString& controller, qint32 store, qint32 first, const RawJournal& journal,
    qint64 offset, QString* error)
{
    QList<TransferNote> notes = readNotes();
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                    [&](const TransferNote& n) { return sameController(n, devNo, controller); }),
        notes.end());
    notes << TransferNote { controller, devNo, store, first, QFileInfo(journal.name).fileName(), offset };
    return writeNotes(notes, true, error);
}

// Passes the number read on to the screen's bar at most about 30 times a
// second (each redraw runs a round of the event loop, which would cost more
// than the record itself), the last number of a batch always.
class ProgressPacer {
public:
    explicit ProgressPacer(const std::function<void(int)>& show)
        : m_show(show)
    {
    }
    void update(int read, int announced)
    {
        m_last = read;
        const qint64 now = rt::clock().monotonicMs();
        if (m_shown >= 0 && read < announced && now - m_shownAt < kIntervalMs)
            return;
        show(now);
    }
    // Shows the last number a batch reached when it was held back.
    void finish()
    {
        if (m_last != m_shown && m_last > 0)
            show(rt::clock().monotonicMs());
        m_last = 0;
        m_shown = -1;
    }

private:
    static constexpr qint64 kIntervalMs = 33;
    void show(qint64 now)
    {
        m_shownAt = now;
        m_shown = m_last;
        if (m_show)
            m_show(m_last);
    }
    std::function<void(int)> m_show;
    qint64 m_shownAt = 0;
    int m_shown = -1;
    int m_last = 0;
};

} // namespace

BatchFetch fetchRecords(const char* devNo, const QString& controller, RawJournal& journal,
    const std::function<void(int announced)>& started, const std::function<void(int read)>& progress)
{
    BatchFetch batch;
    settleNote(devNo, controller);
    int32_t count = 0;
    if (ZqReadAllRecord(devNo, 0, &count) != 1)
        return batch;
    batch.answered = true;
    batch.announced = count > 0 ? count : 0;
    if (batch.announced == 0)
        return batch;

    // The controller keeps every record of the batch until the whole batch is
    // on disk here: the library confirms none of them while they are fetched.
    const QByteArray controllerLine = controller.toLatin1() + "\r\n";
    int32_t store = 0, first = 0;
    const bool held = ZqHoldRecords() == 1 && ZqReadRecordMark(&store, &first) == 1;
    if (held) {
        const qint64 end = rawJournalEnd(journal);
        QString why;
        if (end < 0 || !noteTransfer(devNo, controller, store, first, journal, end + controllerLine.size(), &why)) {
            // Without the mark a stopped run could not tell the controller what it kept: nothing is taken.
            journal.error = QStringLiteral("無法寫入 %1﹕%2")
                                .arg(QDir::toNativeSeparators(notesPath()), end < 0 ? journal.error : why);
            batch.writeFailed = true;
            return batch;
        }
    }
    if (started)
        started(batch.announced);
    QList<RawRecord> records;
    QByteArray lines = controllerLine;
    lines.reserve(controllerLine.size() + qsizetype(std::min(batch.announced, 65536)) * (kRecordLength + 2));
    char buffer[kRecordLength + 1];
    // Without a held transfer nothing is fetched: the library would take each
    // record as kept the moment the next one is asked for.
    while (held && records.size() < batch.announced) {
        std::fill(buffer, buffer + kRecordLength, ' ');
        buffer[kRecordLength] = '\0';
        if (ZqReadRecord(buffer) != 1)
            break;
        records << RawRecord(buffer, kRecordLength);
        lines.append(buffer, kRecordLength).append("\r\n");
        if (progress)
            progress(int(records.size()));
    }
    batch.interrupted = records.size() < batch.announced;
    // One write and one sync for the whole batch, then the confirmation.
    if (!putrawbatch(journal, lines)) {
        batch.writeFailed = true; // none of it is in the journal, all of it still in the controller
        return batch;
    }
    batch.records = std::move(records);
    if (held && !batch.records.isEmpty() && ZqKeepRecords(devNo, store, first + int32_t(batch.records.size()) - 1) == 1)
        dropNote(devNo, controller);
    // Otherwise the mark stays, and the next fetch from this controller settles it.
    return batch;
}

CollectionResult collectRecords(const QStringList& items, const CollectionRun& run)
{
    CollectionResult result;
    RawJournal journal = openrawjournal();
    result.journal = journal.name;
    if (!journal.isOpen()) {
        // Fetching would take the records over with nowhere to keep them.
        journalFailure(QStringLiteral("無法打開原始數據文件 %1﹕%2\n沒有讀取任何控制器。")
                           .arg(QDir::toNativeSeparators(journal.name.isEmpty() ? rawJournalFolder() : journal.name),
                               journal.error));
        return result;
    }
    result.journalOpened = true;

    // Each controller that did not open or did not answer, named for the end message.
    QStringList failures;
    ProgressPacer pacer(run.progressUpdate);
    for (int i = 0; i < items.size() && !result.writeFailed; ++i) {
        if (run.select)
            run.select(i, true);
        const devices::CommFields fields = devices::fieldsFromControllerItem(items.at(i));
        const QString number = fields.number.trimmed();
        devices::ControllerExchange exchange(fields, run.baudRate);
        bool interrupted = false;
        if (!exchange.open()) {
            devices::openFailureMessage().show(number);
            failures << QStringLiteral("[%1]號控制器打開端口錯誤﹗").arg(number);
        } else {
            int announced = 0;
            const BatchFetch batch = fetchRecords(
                exchange.devNo(), number, journal,
                [&](int count) {
                    announced = count;
                    if (run.progressStart)
                        run.progressStart(QStringLiteral("[%1]號機正在讀取中...").arg(number), count);
                },
                [&](int read) { pacer.update(read, announced); });
            pacer.finish();
            result.records += int(batch.records.size());
            result.writeFailed = batch.writeFailed;
            interrupted = batch.interrupted && !batch.writeFailed;
            if (!batch.answered) {
                const devices::FailureMessage failure = devices::commandFailureMessage();
                failure.show(number);
                failures << QString(failure.text).replace(QLatin1String("%1"), number);
            } else if (batch.complete() && batch.announced > 0 && run.progressComplete) {
                run.progressComplete();
            }
        }
        // Closing ends the transfer; what is in the journal was confirmed already.
        exchange.close();
        if (run.select)
            run.select(i, false);
        if (interrupted) {
            result.transferFailed = true;
            devices::commandFailureMessage().show(number);
        }
        if (result.writeFailed) {
            journalFailure(QStringLiteral("寫入原始數據文件 %1 失敗﹕%2\n[%3]號控制器的記錄未能全部保存﹐讀取已停止。")
                               .arg(QDir::toNativeSeparators(journal.name), journal.error, number));
        }
    }

    if (!result.writeFailed && !result.transferFailed) {
        QString text
            = result.records != 0 ? QStringLiteral("讀取機內信息完成﹗") : QStringLiteral("機內沒有信息存在﹗");
        // When no controller could be read, the end says so before it says the controllers hold nothing.
        if (result.records == 0 && failures.size() == items.size() && !failures.isEmpty())
            text = failures.join(QLatin1Char('\n')) + QLatin1Char('\n') + text;
        rt::prompter().messageBox(text, rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    }
    closerawjournal(journal);
    return result;
}

} // namespace monitor
