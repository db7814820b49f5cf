#include "monitor/comparison.h"

#include "platform/runtime/database.h"
#include "shell/personnel.h"

#include <QSqlQuery>

namespace monitor {

QStringList personSearchFields()
{
    return { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("用户工号"),
        QStringLiteral("部门编号"), QStringLiteral("班别") };
}

QStringList swipeSearchFields()
{
    return { QStringLiteral("日期时间"), QStringLiteral("门编号") };
}

QList<ComparisonPerson> comparisonPersons(int option, const QString& where, const QVariantList& binds)
{
    QList<ComparisonPerson> persons;
    QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 FROM %7")
                      .arg(rt::q(QStringLiteral("用户编号")), rt::q(QStringLiteral("用户姓名")),
                          rt::q(QStringLiteral("用户工号")), rt::q(QStringLiteral("部门编号")),
                          rt::q(QStringLiteral("班别")), rt::q(QStringLiteral("照片目录")),
                          rt::Database::qualified(QStringLiteral("customer")));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE (%1)").arg(where);
    sql += QStringLiteral(" ORDER BY %1, rowid").arg(rt::q(shell::personSortField(option - 1)));
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return persons;
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec())
        return persons;
    while (query.next()) {
        persons << ComparisonPerson { query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(), query.value(5).toString() };
    }
    return persons;
}

QList<PersonSwipe> personSwipes(const QString& person, const QString& where, const QVariantList& binds)
{
    QList<PersonSwipe> swipes;
    if (person.isEmpty())
        return swipes;
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                      .arg(rt::q(QStringLiteral("日期时间")), rt::q(QStringLiteral("门编号")),
                          rt::Database::qualified(QStringLiteral("comeinfo")), rt::q(QStringLiteral("用户编号")));
    if (!where.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(where);
    sql += QStringLiteral(" ORDER BY %1, %2, rowid").arg(rt::q(QStringLiteral("用户编号")), rt::q(QStringLiteral("日期时间")));
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return swipes;
    query.addBindValue(person);
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec())
        return swipes;
    while (query.next()) {
        swipes << PersonSwipe { QDateTime::fromString(query.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            query.value(1).toString() };
    }
    return swipes;
}

} // namespace monitor
