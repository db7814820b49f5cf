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
            int32_t count = 0;
            if (ZqReadAllRecord(exchange.devNo(), 0, &count) != 1) {
                devices::commandFailureMessage().show(number);
            } else if (count > 0) {
                if (!putrawline(journal, number.toLatin1())) {
                    result.writeFailed = true;
                } else {
                    if (run.progressStart)
                        run.progressStart(QStringLiteral("[%1]號機正在讀取中...").arg(number), count);
                    int read = 0;
                    while (read < count) {
                        char buffer[kRecordLength + 1];
                        std::fill(buffer, buffer + kRecordLength, ' ');
                        buffer[kRecordLength] = '\0';
                        if (ZqReadRecord(buffer) != 1)
                            break;
                        if (!putrawline(journal, QByteArray(buffer, kRecordLength))) {
                            result.writeFailed = true;
                            break;
                        }
                        ++read;
                        ++result.records;
                        if (run.progressUpdate)
                            run.progressUpdate(read);
                    }
                    if (read == count && run.progressComplete)
                        run.progressComplete();
                }
            }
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
