#include "monitor/journalimport.h"

#include "monitor/journal.h"
#include "monitor/recordview.h"
#include "platform/runtime/database.h"

#include <QFile>
#include <QHash>
#include <QSqlQuery>

namespace monitor {

namespace {

const QString kTable = QStringLiteral("comeinfo");

// Every card's order that it leads to, read once for the whole import.
QHash<QString, CardOwner> cardOwners(QString* error)
{
    QHash<QString, CardOwner> owners;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    const QString sql = QString(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY ") + cardOrderPrecedence())
                            .arg(rt::q(QStringLiteral("卡编号")), rt::q(QStringLiteral("序号")),
                                rt::q(QStringLiteral("用户编号")), rt::q(QStringLiteral("用户姓名")),
                                rt::q(QStringLiteral("用户工号")), rt::Database::qualified(QStringLiteral("orders")));
    if (!query.exec(sql)) {
        *error = query.lastError().text();
        return owners;
    }
    while (query.next()) {
        const QString card = query.value(0).toString();
        if (!owners.contains(card)) {
            owners.insert(card,
                CardOwner { query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                    query.value(4).toString() });
        }
    }
    return owners;
}

} // namespace

ImportResult importJournal(const ImportOptions& options)
{
    ImportResult result;
    QString why;
    const QHash<QString, CardOwner> owners = cardOwners(&why);
    if (!why.isEmpty()) {
        result.error = why;
        return result;
    }

    rt::Transaction tx;
    rt::EngineError err;
    if (!tx.active() || !rt::Database::zap(kTable, &err)) {
        result.error = err.text.isEmpty() ? QStringLiteral("cannot empty %1").arg(kTable) : err.text;
        return result;
    }
    static const char* const fields[] = { "序号", "卡编号", "用户编号", "用户姓名", "用户工号", "门编号", "控制器编号",
        "进出标记", "日期", "时间", "日期时间", "日期时", "打卡进出", "事件类型" };
    QStringList names, marks;
    for (const char* f : fields) {
        names << rt::q(QString::fromUtf8(f));
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(rt::Database::db());
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(rt::Database::qualified(kTable), names.join(QStringLiteral(", ")),
                                marks.join(QStringLiteral(", "))))) {
        result.error = insert.lastError().text();
        return result;
    }

    QString controller; // unset until the first controller line of the import
    bool haveController = false;
    const CardOwner nobody;
    for (QDate day = options.from; day.isValid() && day <= options.to; day = day.addDays(1)) {
        QFile file(rawJournalPath(day));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
            return result;
        }
        int lineNo = 0;
        while (!file.atEnd()) {
            QByteArray bytes = file.readLine();
            ++lineNo;
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            const QString line = QString::fromLatin1(bytes);
            if (line.size() < kControllerLineLength || line.trimmed().isEmpty())
                continue;
            if (line.size() == kControllerLineLength) {
                controller = line;
                haveController = true;
                continue;
            }
            const QChar type = line.at(0);
            if ((type >= QLatin1Char('0') && type <= QLatin1Char('7') && !options.cards)
                || (type == QLatin1Char('9') && !options.events))
                continue;
            const std::optional<DecodedRecord> d = haveController ? decoderawrecord(controller, line) : std::nullopt;
            if (!d) {
                if (result.invalid++ == 0)
                    result.firstInvalid = QStringLiteral("raw\\%1 第 %2 行").arg(rawJournalFileName(day)).arg(lineNo);
                continue;
            }
            const CardOwner* owner = &nobody;
            if (d->kind == RecordKind::Card) {
                const auto it = owners.constFind(d->cardOrTag);
                if (it != owners.constEnd())
                    owner = &it.value();
            }
            const QString stamp = d->dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QVariantList values { owner->sequence, d->cardOrTag, owner->person, owner->name, owner->jobNumber,
                d->door, controller, d->direction, d->date.toString(Qt::ISODate), d->time, stamp, stamp, d->readerDigit,
                d->eventText };
            // An empty field is stored as empty text, never as NULL.
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values.at(i).toString().isNull() ? QVariant(QStringLiteral("")) : values.at(i));
            if (!insert.exec()) {
                result.error = insert.lastError().text();
                return result;
            }
            ++result.rows;
            if (options.progress)
                options.progress(day, result.rows);
        }
    }
    if (!tx.commit()) {
        result.error = QStringLiteral("the rows could not be stored");
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace monitor
