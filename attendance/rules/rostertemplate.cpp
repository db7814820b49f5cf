/*
 * Keeps one person's roster days as a template in `unityplan` and spreads them over other people's
 * rows in `yplanwork`. fillTemplate copies the days in, templateDays lists them with their rowid,
 * the two setters edit a day by that rowid, and applyTemplate writes the result back by person and
 * date. The shift code sits in `班别` in the template but in `新班别` in the roster, so both copies map
 * one name to the other.
 */
#include "attendance/rules/rostertemplate.h"

#include "attendance/rules/roster.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace attendance::rules {

// Clearing and refilling share one transaction, so a failed insert does not leave an emptied
// template committed. All old rows go, so record numbers taken from templateDays before this call
// may no longer fit and the days should be listed again.
bool fillTemplate(const QString& personId)
{
    rt::Transaction tx;
    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"unityplan\"")))
        return false;
    if (!rt::Database::exec(QStringLiteral("INSERT INTO \"unityplan\"(\"日期\", \"星期\", \"班别\", \"节假上班\") "
                                           "SELECT \"日期\", \"星期\", \"新班别\", \"节假上班\" FROM \"yplanwork\" "
                                           "WHERE \"用户编号\" = ? ORDER BY rowid"),
            { personId }))
        return false;
    return tx.commit();
}

QStringList shiftCodes()
{
    QStringList codes;
    QSqlQuery query(rt::Database::db());
    if (query.exec(QStringLiteral("SELECT DISTINCT \"班别\" FROM \"planwork\" ORDER BY \"班别\""))) {
        while (query.next())
            codes << shiftCode(query.value(0).toString());
    }
    // DISTINCT compares the stored texts, while shiftCode may turn two of them into the same code.
    // Removing duplicates keeps the first of each, so the order from the query holds.
    codes.removeDuplicates();
    return codes;
}

QList<TemplateDay> templateDays()
{
    QList<TemplateDay> days;
    QSqlQuery query(rt::Database::db());
    // A failed query gives an empty list, which callers cannot tell from an empty template.
    if (!query.exec(QStringLiteral(
            "SELECT rowid, \"日期\", \"星期\", \"班别\", \"节假上班\" FROM \"unityplan\" ORDER BY rowid")))
        return days;
    while (query.next())
        days << TemplateDay { query.value(0).toLongLong(), dateOf(query.value(1)), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toInt() != 0 };
    return days;
}

bool setTemplateShift(qint64 recno, const QString& code)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE \"unityplan\" SET \"班别\" = ? WHERE rowid = ?"), { shiftCode(code), recno });
}

bool setTemplateHolidayWork(qint64 recno, bool works)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE \"unityplan\" SET \"节假上班\" = ? WHERE rowid = ?"), { works ? 1 : 0, recno });
}

QString personItem(const QString& id, const QString& name, const QString& dept)
{
    return id + QLatin1Char(' ') + rt::padBytes(name, 8) + QLatin1Char(' ') + dept;
}

// Undoes personItem for numbers of six characters: "000123 ..." gives "000123". A longer number
// would be cut.
QString personOfItem(const QString& item)
{
    return item.left(6).trimmed();
}

bool applyTemplate(const QStringList& personIds, const std::function<void(int)>& each, QString* error)
{
    QSqlDatabase db = rt::Database::db();
    struct Day {
        QVariant date, code, works;
    };
    // The template is read once, and its values stay QVariants so that the stored date is bound
    // back without a conversion.
    QList<Day> days;
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT \"日期\", \"班别\", \"节假上班\" FROM \"unityplan\" ORDER BY rowid"))) {
        if (error)
            *error = read.lastError().text();
        return false;
    }
    while (read.next())
        days.append({ read.value(0), read.value(1), read.value(2) });

    rt::Transaction tx;
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE \"yplanwork\" SET \"新班别\" = ?, \"节假上班\" = ? "
                                       "WHERE \"用户编号\" = ? AND \"日期\" = ?"))) {
        if (error)
            *error = update.lastError().text();
        return false;
    }
    // Runs one update per person and template day: 3 persons and 31 days make 93. A date missing
    // from a person's roster matches no row and is not an error; no row is added for it.
    for (int i = 0; i < personIds.size(); ++i) {
        if (each)
            each(i);
        for (const Day& d : days) {
            update.bindValue(0, d.code);
            update.bindValue(1, d.works);
            update.bindValue(2, personIds.at(i));
            update.bindValue(3, d.date);
            if (!update.exec()) {
                if (error)
                    *error = update.lastError().text();
                return false;
            }
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace attendance::rules
