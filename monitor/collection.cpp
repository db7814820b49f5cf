#include "monitor/collection.h"

#include "devices/exchange.h"
#include "monitor/journal.h"
#include "platform/runtime/diskwrite.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace monitor {

namespace {

void journalFailure(const QString& text)
{
    rt::alert(text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

// Which records of a transfer reached the journal, kept beside it in
// raw/transfers.txt: after a header line, one line of kSlot bytes for each
// controller number (0 to 254), at kSlot times the number plus one, holding its
// number, its DevNo, the controller's record store, the serial number of the
// batch's first record, the journal file, the offset where the batch's record
// lines begin (just after its controller line) and a check over them, padded
// with blanks. The line is written in place and synced before its batch is
// fetched, and blanked once the controller took the batch. Should the writer
// be stopped after the batch reached the disk but before the controller heard
// which records it kept, the next fetch from that controller counts the whole
// record lines there and tells it (KeepRecords), so that none of them comes
// again. A line torn by a crash of the machine fails its check and counts as
// none; so does a line never written (past the end, or a hole).
struct TransferNote {
    QString controller;
    QByteArray devNo;
    qint32 store = 0;
    qint32 first = 0;
    QString journal; // file name in the journal's folder
    qint64 offset = 0;
};

constexpr qint64 kSlot = 128;
constexpr int kControllers = 255;

QString notesPath()
{
    return QDir(rawJournalFolder()).filePath(QStringLiteral("transfers.txt"));
}

QByteArray padded(const QByteArray& text)
{
    return text.leftJustified(kSlot - 1, ' ', true) + '\n';
}

const QByteArray& header()
{
    static const QByteArray h = padded("transfer marks: one line of 128 bytes per controller, in number order");
    return h;
}

// Where the line of a controller (0 to 254) begins; -1 for a number that has none.
qint64 slotOf(const QString& controller)
{
    bool ok = false;
    const int n = controller.toInt(&ok);
    return ok && controller.size() == 4 && n >= 0 && n < kControllers ? (n + 1) * kSlot : -1;
}

QByteArray noteFields(const TransferNote& n)
{
    return n.controller.toLatin1() + '\t' + n.devNo + '\t' + QByteArray::number(n.store) + '\t'
        + QByteArray::number(n.first) + '\t' + n.journal.toUtf8() + '\t' + QByteArray::number(n.offset);
}

QByteArray check(const QByteArray& fields)
{
    return QCryptographicHash::hash(fields, QCryptographicHash::Sha256).toHex().left(16);
}

QByteArray noteLine(const TransferNote& n)
{
    const QByteArray fields = noteFields(n);
    return padded(fields + '\t' + check(fields));
}

// A note of a line, checked: none for a blank line, a torn one, or one that
// names a path outside the journal's folder. Lines of six fields without a
// check were written whole, as the whole file, by an earlier version.
std::optional<TransferNote> parseNote(const QByteArray& line)
{
    QList<QByteArray> fields = line.trimmed().split('\t');
    if (fields.size() == 7) {
        const QByteArray given = fields.takeLast();
        if (check(fields.join('\t')) != given)
            return std::nullopt;
    }
    if (fields.size() != 6)
        return std::nullopt;
    TransferNote n { QString::fromLatin1(fields[0]), fields[1], fields[2].toInt(), fields[3].toInt(),
        QString::fromUtf8(fields[4]), fields[5].toLongLong() };
    if (n.journal.isEmpty() || n.journal.contains(u'/') || n.journal.startsWith(u'.') || n.offset < 0)
        return std::nullopt;
    return n;
}

// The notes file, open for reading and writing in place; -1 when it cannot be
// (with the reason), or when it does not exist and `create` is false. A file
// without the header (an earlier version's) is laid out anew first, on disk,
// with its notes kept.
int openNotes(bool create, QString* error)
{
    const QByteArray path = QFile::encodeName(notesPath());
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno != ENOENT || !create)) {
        if (errno != ENOENT)
            *error = qt_error_string(errno);
        return -1;
    }
    QByteArray laid = header();
    if (fd >= 0) {
        QByteArray first(kSlot, '\0');
        if (::pread(fd, first.data(), size_t(kSlot), 0) == ssize_t(kSlot) && first == header())
            return fd;
        QFile old;
        if (old.open(fd, QIODevice::ReadOnly)) {
            for (const QByteArray& line : old.readAll().split('\n')) {
                const std::optional<TransferNote> n = parseNote(line);
                const qint64 at = n ? slotOf(n->controller) : -1;
                if (at < 0)
                    continue;
                if (laid.size() < at + kSlot)
                    laid += QByteArray(at + kSlot - laid.size(), ' ');
                laid.replace(at, kSlot, noteLine(*n));
            }
        }
        old.close();
        ::close(fd);
    }
    const QByteArray part = path + ".part";
    fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (!ok)
        *error = qt_error_string(errno);
    ok = ok && rt::writeAll(fd, laid.constData(), laid.size(), nullptr, error)
        && rt::syncFile(fd, notesPath() + QStringLiteral(".part"), error);
    if (fd >= 0)
        ::close(fd);
    if (ok && ::rename(part.constData(), path.constData()) != 0) {
        *error = qt_error_string(errno);
        ok = false;
    }
    ok = ok && rt::syncFolder(rawJournalFolder(), error);
    if (!ok) {
        ::unlink(part.constData());
        return -1;
    }
    fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        *error = qt_error_string(errno);
    return fd;
}

// Writes a controller's line in place, without waiting for the disk.
bool writeSlot(qint64 at, const QByteArray& line, QString* error)
{
    const int fd = openNotes(true, error);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, line.constData(), size_t(line.size()), at) == ssize_t(line.size());
    if (!ok)
        *error = qt_error_string(errno);
    ::close(fd);
    return ok;
}

std::optional<TransferNote> readSlot(qint64 at)
{
    QString ignored;
    const int fd = openNotes(false, &ignored);
    if (fd < 0)
        return std::nullopt;
    QByteArray line(kSlot, '\0');
    const bool ok = ::pread(fd, line.data(), size_t(kSlot), at) == ssize_t(kSlot);
    ::close(fd);
    return ok ? parseNote(line) : std::nullopt;
}

// Forgets the note of a controller, once the controller took what it names.
void dropNote(const QString& controller)
{
    QString ignored; // a note left behind only costs one more KeepRecords
    writeSlot(slotOf(controller), padded(QByteArray()), &ignored);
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
    const qint64 slot = slotOf(controller);
    const std::optional<TransferNote> n = slot >= 0 ? readSlot(slot) : std::nullopt;
    if (!n || n->controller != controller || n->devNo != devNo)
        return;
    const int kept = keptLines(*n);
    const int32_t result = kept > 0 ? ZqKeepRecords(devNo, n->store, n->first + kept - 1) : 1;
    // Settled, or meant for a store the controller no longer has.
    if (result == 1 || result == -3)
        dropNote(controller);
}

// The mark of a batch about to be fetched, written in place and handed to the
// disk on a thread of its own while the batch is fetched: it is on disk before
// the first line of the batch is written (finish waits for that), and the
// transfer need not wait for the disk.
class TransferMark {
public:
    ~TransferMark() { finish(nullptr); }

    // Writes where the batch will begin and starts syncing it; false with the reason when it cannot be written.
    bool start(const char* devNo, const QString& controller, qint32 store, qint32 first, const RawJournal& journal,
        qint64 offset, QString* error)
    {
        const qint64 slot = slotOf(controller);
        if (slot < 0) {
            *error = QStringLiteral("控制器編號 %1 不在 0000 至 0254 之間").arg(controller);
            return false;
        }
        m_fd = openNotes(true, error);
        if (m_fd < 0)
            return false;
        const QByteArray line
            = noteLine({ controller, devNo, store, first, QFileInfo(journal.name).fileName(), offset });
        if (::pwrite(m_fd, line.constData(), size_t(line.size()), slot) != ssize_t(line.size())) {
            *error = qt_error_string(errno);
            return false;
        }
        m_sync = std::thread([this] { m_synced = rt::syncFile(m_fd, notesPath(), &m_error); });
        return true;
    }

    // Waits until the mark is on disk; false with the reason when it could not be synced.
    bool finish(QString* error)
    {
        if (m_sync.joinable())
            m_sync.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_synced && error)
            *error = m_error;
        return m_synced;
    }

private:
    int m_fd = -1;
    std::thread m_sync;
    bool m_synced = false;
    QString m_error;
};

} // namespace

QList<RawRecord> BatchFetch::records() const
{
    QList<RawRecord> out;
    out.reserve(written);
    const qsizetype start = lines.indexOf('\n') + 1; // after the controller line
    for (qsizetype at = start; at + kRecordLength <= lines.size(); at += kRecordLength + 2)
        out << lines.mid(at, kRecordLength);
    return out;
}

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
    TransferMark mark;
    // Without the mark a stopped run could not tell the controller what it kept: nothing is taken.
    const auto markFailed = [&](const QString& why) {
        journal.error = QStringLiteral("無法寫入 %1﹕%2").arg(QDir::toNativeSeparators(notesPath()), why);
        batch.writeFailed = true;
        return batch;
    };
    if (held) {
        const qint64 end = rawJournalEnd(journal);
        QString why;
        if (end < 0)
            return markFailed(journal.error);
        if (!mark.start(devNo, controller, store, first, journal, end + controllerLine.size(), &why))
            return markFailed(why);
    }
    if (started)
        started(batch.announced);
    QByteArray lines = controllerLine;
    lines.reserve(controllerLine.size() + qsizetype(std::min(batch.announced, 65536)) * (kRecordLength + 2));
    int received = 0;
    int reported = 0;
    // A bar shows hundredths: a large batch is reported each hundredth of the way, and where it ended.
    const int step = std::max(1, batch.announced / 100);
    // Without a held transfer nothing is fetched: the library would take each
    // record as kept the moment the next one is asked for.
    while (held && received < batch.announced) {
        // The record goes straight into its line; the library's NUL after it is where the CR goes.
        const qsizetype at = lines.size();
        lines.resize(at + kRecordLength + 2);
        char* line = lines.data() + at;
        if (ZqReadRecord(line) != 1) {
            lines.resize(at);
            break;
        }
        line[kRecordLength] = '\r';
        line[kRecordLength + 1] = '\n';
        if (++received - reported >= step && progress)
            progress(reported = received);
    }
    if (progress && received != reported)
        progress(received);
    batch.interrupted = received < batch.announced;
    QString why;
    if (held && !mark.finish(&why))
        return markFailed(why); // none of it is written, all of it still in the controller
    // One write and one sync for the whole batch, then the confirmation.
    if (!putrawbatch(journal, lines)) {
        batch.writeFailed = true; // none of it is in the journal, all of it still in the controller
        return batch;
    }
    batch.lines = std::move(lines);
    batch.written = received;
    if (held && received > 0 && ZqKeepRecords(devNo, store, first + received - 1) == 1)
        dropNote(controller);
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
            const BatchFetch batch = fetchRecords(
                exchange.devNo(), number, journal,
                [&](int count) {
                    if (run.progressStart)
                        run.progressStart(QStringLiteral("[%1]號機正在讀取中...").arg(number), count);
                },
                run.progressUpdate);
            result.records += batch.written;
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
