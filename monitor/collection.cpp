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
    while (batch.records.size() < batch.announced) {
        char buffer[kRecordLength + 1];
        std::fill(buffer, buffer + kRecordLength, ' ');
        buffer[kRecordLength] = '\0';
        if (ZqReadRecord(buffer) != 1)
            break;
        const RawRecord record(buffer, kRecordLength);
        if (!putrawline(journal, record)) {
            batch.writeFailed = true;
            break;
        }
        batch.records << record;
        if (progress)
            progress(int(batch.records.size()));
    }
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
            if (!batch.answered)
                devices::commandFailureMessage().show(number);
            else if (!batch.writeFailed && batch.announced > 0 && batch.records.size() == batch.announced
                && run.progressComplete)
                run.progressComplete();
        }
        exchange.close();
        if (run.select)
            run.select(i, false);
        if (result.writeFailed) {
            journalFailure(QStringLiteral("寫入原始數據文件 %1 失敗﹕%2\n[%3]號控制器的記錄未能全部保存﹐讀取已停止。")
                               .arg(QDir::toNativeSeparators(journal.name), journal.error, number));
        }
    }

    if (!result.writeFailed) {
        rt::prompter().messageBox(
            result.records != 0 ? QStringLiteral("讀取機內信息完成﹗") : QStringLiteral("機內沒有信息存在﹗"),
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    }
    closerawjournal(journal);
    return result;
}

} // namespace monitor
