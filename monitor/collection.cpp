#include "monitor/collection.h"

#include "devices/exchange.h"
#include "monitor/journal.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <QDir>

namespace monitor {

namespace {

void journalFailure(const QString& text)
{
    rt::alert(text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

} // namespace

Batch fetchBatch(RawJournal& journal, const QByteArray& devNo, const QString& number, const BatchProgress& progress)
{
    Batch batch;
    int32_t count = 0;
    if (ZqReadAllRecord(devNo.constData(), 0, &count) != 1)
        return batch;
    batch.announced = count;
    if (count <= 0) {
        batch.outcome = Batch::Outcome::Empty;
        return batch;
    }
    if (!putrawline(journal, number.toLatin1())) {
        batch.outcome = Batch::Outcome::WriteFailed;
        return batch;
    }
    if (progress.started)
        progress.started(count);
    char buffer[kRecordLength + 1];
    // Asking the library for a record tells it the one before is in the journal.
    auto next = [&] {
        std::fill(buffer, buffer + kRecordLength, ' ');
        buffer[kRecordLength] = '\0';
        return ZqReadRecord(buffer) == 1;
    };
    batch.outcome = Batch::Outcome::Complete;
    while (batch.records.size() < count) {
        if (!next()) {
            batch.outcome = Batch::Outcome::Interrupted;
            return batch;
        }
        const RawRecord record(buffer, kRecordLength);
        if (!putrawline(journal, record)) {
            batch.outcome = Batch::Outcome::WriteFailed; // not confirmed: it stays in the controller
            return batch;
        }
        batch.records << record;
        if (progress.read)
            progress.read(int(batch.records.size()));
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
            BatchProgress progress;
            progress.started = [&](int count) {
                if (run.progressStart)
                    run.progressStart(QStringLiteral("[%1]號機正在讀取中...").arg(number), count);
            };
            progress.read = run.progressUpdate;
            const Batch batch = fetchBatch(journal, exchange.devNo(), number, progress);
            result.records += int(batch.records.size());
            switch (batch.outcome) {
            case Batch::Outcome::Refused:
                devices::commandFailureMessage().show(number);
                break;
            case Batch::Outcome::Complete:
                if (run.progressComplete)
                    run.progressComplete();
                break;
            case Batch::Outcome::Interrupted:
                interrupted = true;
                break;
            case Batch::Outcome::WriteFailed:
                result.writeFailed = true;
                break;
            case Batch::Outcome::Empty:
                break;
            }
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
