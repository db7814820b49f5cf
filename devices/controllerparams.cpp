/*
 * Provides the label and code lists for controller parameters, filters menu password input, and
 * reads or writes one field of a controller's row in the "set" table. Both database functions find
 * the row through setRecord and build the column name into the statement, because a placeholder
 * can stand only for a value.
 */
#include "devices/controllerparams.h"

#include "devices/paramtables.h"

#include <QSqlQuery>

namespace devices {

const QList<CodeItem>& backlightCodes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<CodeItem> list { { QStringLiteral("常閉"), QStringLiteral("00") },
        { QStringLiteral("常開"), QStringLiteral("01") }, { QStringLiteral("自動"), QStringLiteral("02") },
        { QStringLiteral("時區"), QStringLiteral("03") } };
    return list;
}

const QList<CodeItem>& relayCodes()
{
    // The label 無效 has a different code in each list: 05 here, 07 for Wiegand and 04 for the local
    // port.
    static const QList<CodeItem> list { { QStringLiteral("門鎖1"), QStringLiteral("00") },
        { QStringLiteral("門鎖2"), QStringLiteral("01") }, { QStringLiteral("電鈴"), QStringLiteral("02") },
        { QStringLiteral("報警"), QStringLiteral("03") }, { QStringLiteral("非法卡"), QStringLiteral("04") },
        { QStringLiteral("無效"), QStringLiteral("05") } };
    return list;
}

const QList<CodeItem>& wiegandCodes()
{
    // Codes 00 to 03 agree with localPortCodes, but 04 is an output here and 無效 there, so a code
    // must be looked up in its own list.
    static const QList<CodeItem> list { { QStringLiteral("進門1"), QStringLiteral("00") },
        { QStringLiteral("出門1"), QStringLiteral("01") }, { QStringLiteral("進門2"), QStringLiteral("02") },
        { QStringLiteral("出門2"), QStringLiteral("03") }, { QStringLiteral("W26輸出"), QStringLiteral("04") },
        { QStringLiteral("W34輸出"), QStringLiteral("05") }, { QStringLiteral("W44輸出"), QStringLiteral("06") },
        { QStringLiteral("無效"), QStringLiteral("07") } };
    return list;
}

const QList<CodeItem>& localPortCodes()
{
    static const QList<CodeItem> list { { QStringLiteral("進門1"), QStringLiteral("00") },
        { QStringLiteral("出門1"), QStringLiteral("01") }, { QStringLiteral("進門2"), QStringLiteral("02") },
        { QStringLiteral("出門2"), QStringLiteral("03") }, { QStringLiteral("無效"), QStringLiteral("04") } };
    return list;
}

QString menuPasswordDigits(const QString& box)
{
    // Only ASCII digits count, and those after the sixth are dropped: "12a-345678" gives "123456".
    QString digits;
    for (QChar c : box) {
        if (c >= u'0' && c <= u'9' && digits.size() < 6)
            digits += c;
    }
    return digits;
}

QVariant controllerField(int controller, const QString& field)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1 FROM \"set\" WHERE rowid = ?").arg(rt::q(field)));
    query.addBindValue(setRecord(controller));
    // A failed query and a missing row look alike to the caller: both give an invalid QVariant.
    if (query.exec() && query.next())
        return query.value(0);
    return QVariant();
}

bool storeControllerField(int controller, const QString& field, const QVariant& value, rt::EngineError* error)
{
    QSqlQuery query(rt::Database::db());
    bool ok = query.prepare(QStringLiteral("UPDATE \"set\" SET %1 = ? WHERE rowid = ?").arg(rt::q(field)));
    if (ok) {
        // Bound in placeholder order, the value before the row.
        query.addBindValue(value);
        query.addBindValue(setRecord(controller));
        ok = query.exec();
    }
    if (!ok) {
        if (error) {
            *error = rt::mapSqlError(query.lastError());
            // If the mapping finds no error number, one is set, so a false return does not come
            // with an error that reads as ok.
            if (error->ok())
                error->number = rt::ERR_OTHER;
        }
        return false;
    }
    // An UPDATE that matches no row still executes without error, so the row count is what reveals
    // a controller without a record.
    if (query.numRowsAffected() != 1) {
        if (error) {
            *error = rt::EngineError();
            error->number = rt::ERR_OTHER;
        }
        return false;
    }
    return true;
}

} // namespace devices
