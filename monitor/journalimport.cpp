/*
 * Rebuilds a table from the raw text journals of consecutive days, inside one transaction. The
 * card owners are read into memory first, then the table is emptied, then the files are read line
 * by line: a short line names the controller, and each longer line is decoded under it, matched to
 * its owner and bound to a bulk insert. The controller carries over from one file to the next, so
 * the order of days and lines matters. A failure returns with the transaction uncommitted; a
 * broken line is only counted.
 */
#include "monitor/journalimport.h"

#include "monitor/journal.h"
#include "monitor/recordview.h"
#include "platform/runtime/database.h"

#include <QFile>
#include <QHash>
#include <QSqlQuery>

#include <cstring>

namespace monitor {

namespace {

const QString kTable = QStringLiteral("comeinfo");

// The longest line read as a whole: a record is 22 characters, and what
// follows them is ignored; a longer line is broken.
constexpr qint64 kLineLimit = 1024;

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
    // A failed query and an empty order table both give an empty hash; the caller tells them apart
    // by the error text.
    if (!query.exec(sql)) {
        *error = query.lastError().text();
        return owners;
    }
    while (query.next()) {
        const QString card = query.value(0).toString();
        // Rows arrive in the order of cardOrderPrecedence(), so the first row of a card is the one
        // that counts. If a card has a registered order for person 0007 and one in another state
        // for 0003, 0007 comes first and 0003 is skipped here.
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
    // The emptying is part of the transaction, so a later failure does not lose the old rows. When
    // the transaction did not start, zap() is not called and err stays empty, hence the fallback
    // text.
    if (!tx.active() || !rt::Database::zap(kTable, &err)) {
        result.error = err.text.isEmpty() ? QStringLiteral("cannot empty %1").arg(kTable) : err.text;
        return result;
    }
    // The columns in the order of `fields`.
    enum Field { Sequence, Card, Person, Name, JobNumber, Door, Controller, Direction, Date, Time, Stamp, Stamp2, Reader,
        Event };
    // The Field value is the column index given to bind(), so a column added or moved here must be
    // added or moved there too.
    static const char* const fields[] = { "序号", "卡编号", "用户编号", "用户姓名", "用户工号", "门编号", "控制器编号",
        "进出标记", "日期", "时间", "日期时间", "日期时", "打卡进出", "事件类型" };
    QStringList names;
    for (const char* f : fields)
        names << QString::fromUtf8(f);
    rt::BulkInsert insert(kTable, names);
    if (!insert.ok()) {
        result.error = insert.error().text;
        return result;
    }

    QString controller; // unset until the first controller line of the import
    bool haveController = false;
    const CardOwner nobody;
    char line[kLineLimit + 2];
    // Each record overwrites the five digit pairs; century and seconds stay fixed. The digits
    // 2403091405 give "2024-03-09 14:05:00": the first 10 characters are the date, all 19 the full
    // stamp.
    char stamp[] = "20yy-mm-dd hh:mm:00";
    // An invalid or reversed range reads no file; the import then succeeds and leaves the table
    // empty.
    for (QDate day = options.from; day.isValid() && day <= options.to; day = day.addDays(1)) {
        QFile file(rawJournalPath(day));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
            return result;
        }
        auto broken = [&](int lineNo) {
            if (result.invalid++ == 0)
                result.firstInvalid = QStringLiteral("raw\\%1 第 %2 行").arg(rawJournalFileName(day)).arg(lineNo);
        };
        int lineNo = 0;
        while (!file.atEnd()) {
            // readLine() keeps one byte for the closing zero, so at most 1025 arrive: 1024
            // characters and a newline. A length of 1025 without the newline is therefore over the
            // limit.
            qint64 length = file.readLine(line, sizeof line);
            if (length < 0) {
                result.error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
                return result;
            }
            ++lineNo;
            if (length > kLineLimit && line[length - 1] != '\n') {
                // A line longer than any record is broken; the rest of it is
                // passed over piece by piece, so that it costs no memory.
                while (length > 0 && line[length - 1] != '\n')
                    length = file.readLine(line, sizeof line);
                broken(lineNo);
                continue;
            }
            while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
                --length;
            const QString text = QString::fromLatin1(line, length);
            if (text.size() < kControllerLineLength || text.trimmed().isEmpty())
                continue;
            if (text.size() == kControllerLineLength) {
                controller = text;
                haveController = true;
                continue;
            }
            // Types switched off are passed over before decoding, so a damaged line of such a type
            // is not counted as invalid.
            const QChar type = text.at(0);
            if ((type >= QLatin1Char('0') && type <= QLatin1Char('7') && !options.cards)
                || (type == QLatin1Char('9') && !options.events))
                continue;
            // A record line that comes before any controller line has nothing to be decoded under
            // and counts as broken.
            const std::optional<DecodedRecord> d
                = haveController ? decodeRecordWithoutLocalTime(controller, text) : std::nullopt;
            if (!d) {
                broken(lineNo);
                continue;
            }
            // Points into owners, which does not change during the import; events and cards
            // without an order keep the empty fields of nobody.
            const CardOwner* owner = &nobody;
            if (d->kind == RecordKind::Card) {
                const auto it = owners.constFind(d->cardOrTag);
                if (it != owners.constEnd())
                    owner = &it.value();
            }
            // The record's own digits, checked by the decoding: yymmddhhmm at 13-22.
            std::memcpy(stamp + 2, line + 12, 2);
            std::memcpy(stamp + 5, line + 14, 2);
            std::memcpy(stamp + 8, line + 16, 2);
            std::memcpy(stamp + 11, line + 18, 2);
            std::memcpy(stamp + 14, line + 20, 2);
            insert.bind(Sequence, owner->sequence);
            insert.bind(Card, d->cardOrTag);
            insert.bind(Person, owner->person);
            insert.bind(Name, owner->name);
            insert.bind(JobNumber, owner->jobNumber);
            insert.bind(Door, d->door);
            insert.bind(Controller, controller);
            insert.bind(Direction, d->direction);
            insert.bind(Date, QLatin1StringView(stamp, 10));
            insert.bind(Time, d->time);
            insert.bind(Stamp, QLatin1StringView(stamp, 19));
            insert.bind(Stamp2, QLatin1StringView(stamp, 19));
            insert.bind(Reader, d->readerDigit);
            insert.bind(Event, d->eventText);
            rt::EngineError e;
            if (!insert.insert(&e)) {
                result.error = e.text;
                return result;
            }
            ++result.rows;
            if (options.progress)
                options.progress(day, result.rows);
        }
    }
    rt::EngineError e;
    // The bulk insert has to finish before the transaction commits; if it fails, tx.commit() is
    // not called.
    if (!insert.commit(&e) || !tx.commit()) {
        result.error = QStringLiteral("the rows could not be stored");
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace monitor
