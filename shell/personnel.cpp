/*
 * Adds people to `customer`, lists them, and carries their changed details over into `orders`,
 * with small rules for sorting, job numbers and birth months beside that. copyPersonToOrders works
 * from the stored row and not from values in a dialog, so a changed person must be saved before it
 * is called.
 */
#include "shell/personnel.h"

#include <QSqlQuery>

namespace shell {

QString personSortField(int order)
{
    switch (order) {
    case 1:
        return QStringLiteral("用户工号");
    case 2:
        return QStringLiteral("部门编号");
    case 3:
        return QStringLiteral("班别");
    default:
        return QStringLiteral("用户编号");
    }
}

bool isValidJobNumber(const QString& jobNumber)
{
    for (const QChar c : jobNumber.trimmed()) {
        // The ranges are spelled out because QChar's own letter and digit tests would also accept
        // Chinese characters and full-width digits.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!ok)
            return false;
    }
    return true;
}

QString birthMonth(const QDate& birthDate)
{
    if (!birthDate.isValid())
        return QString();
    // March gives "03": width 2, base 10, filled with zeros.
    return QStringLiteral("%1").arg(birthDate.month(), 2, 10, QLatin1Char('0'));
}

bool addPerson(const NewPerson& p, rt::EngineError* error)
{
    // Text fields are never NULL: an empty box stores empty text.
    auto text = [](const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); };
    // The order of these twelve fields must match that of the values below and the count of
    // placeholders; they are tied together by position only.
    const QString fields
        = QStringLiteral("\"用户编号\", \"用户姓名\", \"性别\", \"籍贯\", \"出生日期\", \"身份证号\", "
                         "\"邮政编码\", \"联络电话\", \"联络地址\", \"备注说明\", \"使用标记\", \"照片\"");
    // The birth date is stored as ISO text, such as "2026-03-09", which sorts by date as plain
    // text. A missing date or photo is bound as a typed null, unlike the texts.
    const QVariantList values { text(p.userId), text(p.name.trimmed()), p.male ? 1 : 0, text(p.nativePlace),
        p.birth.isValid() ? QVariant(p.birth.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString)),
        text(p.idCard), text(p.postcode), text(p.phone), text(p.address), text(p.remarks), p.inUse ? 1 : 0,
        p.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(p.photo) };
    return rt::Database::exec(QStringLiteral("INSERT INTO %1(%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                  .arg(rt::Database::qualified(QStringLiteral("customer")), fields),
        values, error);
}

QList<PersonChoice> personChoices()
{
    QList<PersonChoice> out;
    QSqlQuery q(rt::Database::db());
    // A failed query gives an empty list, the same as a table without people.
    if (!q.exec(QStringLiteral("SELECT \"用户编号\", \"用户工号\", \"用户姓名\" FROM %1 ORDER BY \"用户编号\"")
                    .arg(rt::Database::qualified(QStringLiteral("customer")))))
        return out;
    while (q.next())
        out << PersonChoice { q.value(0).toString(), q.value(1).toString(), q.value(2).toString() };
    return out;
}

bool copyPersonToOrders(const QString& userId, rt::EngineError* error)
{
    QSqlQuery person(rt::Database::db());
    // coalesce turns a NULL into empty text, so the orders get '' in its place. The five columns
    // are in the order of the SET list below, where the photograph path goes into `备注`.
    person.prepare(
        QStringLiteral("SELECT coalesce(\"用户姓名\", ''), coalesce(\"用户工号\", ''), coalesce(\"部门名称\", ''), "
                       "coalesce(\"职务\", ''), coalesce(\"照片目录\", '') FROM %1 "
                       "WHERE \"用户编号\" = ?")
            .arg(rt::Database::qualified(QStringLiteral("customer"))));
    person.addBindValue(userId);
    if (!person.exec()) {
        if (error)
            *error = rt::mapSqlError(person.lastError());
        return false;
    }
    // A query that ran but found nobody is reported apart from an SQL failure, and returns before
    // any order is touched.
    if (!person.next()) {
        if (error)
            *error = rt::EngineError { rt::ERR_OTHER, QStringLiteral("customer"), QString(),
                QStringLiteral("no person %1").arg(userId) };
        return false;
    }
    QVariantList binds;
    for (int i = 0; i < 5; ++i)
        binds << person.value(i).toString();
    // Bound last because the WHERE placeholder follows the five SET ones.
    binds << userId;
    return rt::Database::exec(
        QStringLiteral("UPDATE %1 SET \"用户姓名\" = ?, \"用户工号\" = ?, \"部门名称\" = ?, \"职务\" = ?, "
                       "\"备注\" = ? WHERE \"用户编号\" = ?")
            .arg(rt::Database::qualified(QStringLiteral("orders"))),
        binds, error);
}

} // namespace shell
