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

BatchFetch fetchRecords(const char* devNo, const QString& controller, RawJournal& journal,
    const std::function<void(int announced)>& started, const std::function<void(int read)>& progress)
{
    BatchFetch batch;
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
