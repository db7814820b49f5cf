#include "monitor/collection.h"

#include "devices/exchange.h"
#include "monitor/journal.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace monitor {

namespace {

void journalFailure(const QString& text)
{
    rt::alert(text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

// Which records of a transfer reached the journal, kept beside it in
// raw/transfers.txt, one line per controller: its number, its DevNo, the
// controller's record store, the serial number of the batch's first record,
// the journal file and the offset where the batch's record lines begin. Should
// the writer be stopped before the controller heard which records it kept, the
// next fetch from that controller counts the whole record lines there and
// tells it (KeepRecords), so that none of them comes again.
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

bool writeNotes(const QList<TransferNote>& notes)
{
    QByteArray out;
    for (const TransferNote& n : notes)
        out += n.controller.toLatin1() + '\t' + n.devNo + '\t' + QByteArray::number(n.store) + '\t'
            + QByteArray::number(n.first) + '\t' + n.journal.toUtf8() + '\t' + QByteArray::number(n.offset) + '\n';
    QSaveFile f(notesPath());
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
}

// The whole record lines of the batch that begins at `offset` of `journal`.
int keptLines(const QString& journal, qint64 offset)
{
    QFile f(QDir(rawJournalFolder()).filePath(journal));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return 0;
    int n = 0;
    for (;;) {
        const QByteArray line = f.readLine(kRecordLength + 3);
        if (!line.endsWith("\r\n") || line.size() != kRecordLength + 2)
            return n; // the end, an unfinished line, or the next batch's controller line
        ++n;
    }
}

// Tells the controller which records of its last noted batch are in the journal.
void settleNote(const char* devNo, const QString& controller)
{
    QList<TransferNote> notes = readNotes();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const TransferNote& n = notes.at(i);
        if (n.controller != controller || n.devNo != devNo)
            continue;
        const int kept = keptLines(n.journal, n.offset);
        const int32_t result = kept > 0 ? ZqKeepRecords(devNo, n.store, n.first + kept - 1) : 1;
        // Settled, or meant for a store the controller no longer has.
        if (result == 1 || result == -3) {
            notes.removeAt(i);
            writeNotes(notes);
        }
        return;
    }
}

// Notes where the batch about to be written begins, before its first record line.
bool noteTransfer(const char* devNo, const QString& controller, const RawJournal& journal)
{
    int32_t store = 0, first = 0;
    if (ZqReadRecordMark(&store, &first) != 1)
        return true; // nothing to note: the library has no transfer open
    QList<TransferNote> notes = readNotes();
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [&](const TransferNote& n) { return n.controller == controller && n.devNo == devNo; }),
                notes.end());
    notes << TransferNote { controller, devNo, store, first, QFileInfo(journal.name).fileName(), journal.file->pos() };
    return writeNotes(notes);
}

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
    if (!putrawline(journal, controller.toLatin1())) {
        batch.writeFailed = true;
        return batch;
    }
    if (!noteTransfer(devNo, controller, journal)) {
        // Without the note a stopped run could not tell the controller what it kept: nothing is taken.
        journal.error = QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(notesPath()));
        batch.writeFailed = true;
        return batch;
    }
    if (started)
        started(batch.announced);
    char buffer[kRecordLength + 1];
    // Asking the library for a record tells it the one before is in the journal.
    auto next = [&] {
        std::fill(buffer, buffer + kRecordLength, ' ');
        buffer[kRecordLength] = '\0';
        return ZqReadRecord(buffer) == 1;
    };
    while (batch.records.size() < batch.announced) {
        if (!next()) {
            batch.interrupted = true;
            return batch;
        }
        const RawRecord record(buffer, kRecordLength);
        if (!putrawline(journal, record)) {
            batch.writeFailed = true; // not confirmed: it stays in the controller
            return batch;
        }
        batch.records << record;
        if (progress)
            progress(int(batch.records.size()));
    }
    next(); // the last one is in the journal too; no record follows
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
                           .arg(QDir::toNativeSeparators(journal.name), journal.error));
        return result;
    }
    result.journalOpened = true;

    for (int i = 0; i < items.size() && !result.writeFailed; ++i) {
        if (run.select)
            run.select(i, true);
        const devices::CommFields fields = devices::fieldsFromControllerItem(items.at(i));
        const QString number = fields.number.trimmed();
        devices::ControllerExchange exchange(fields, run.baudRate);
        bool interrupted = false;
        if (!exchange.open()) {
            devices::openFailureMessage().show(number);
        } else {
            const BatchFetch batch = fetchRecords(
                exchange.devNo(), number, journal,
                [&](int count) {
                    if (run.progressStart)
                        run.progressStart(QStringLiteral("[%1]號機正在讀取中...").arg(number), count);
                },
                run.progressUpdate);
            result.records += int(batch.records.size());
            result.writeFailed = batch.writeFailed;
            interrupted = batch.interrupted;
            if (!batch.answered)
                devices::commandFailureMessage().show(number);
            else if (batch.complete() && batch.announced > 0 && run.progressComplete)
                run.progressComplete();
        }
        // Closing settles the acknowledgement of what is in the journal.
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
        rt::prompter().messageBox(
            result.records != 0 ? QStringLiteral("讀取機內信息完成﹗") : QStringLiteral("機內沒有信息存在﹗"),
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    }
    closerawjournal(journal);
    return result;
}

} // namespace monitor
