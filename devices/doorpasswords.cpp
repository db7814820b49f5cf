/*
 * Seals and opens the two password fields of `door`, and converts rows that still hold them in
 * clear. The conversion reads the clear values into a list, turns on secure deletion for the
 * table's schema, then updates the rows in one transaction. Sealing and opening both trim blanks
 * around the value.
 */
#include "devices/doorpasswords.h"

#include "platform/runtime/database.h"
#include "platform/runtime/protect.h"

#include <QSqlQuery>

namespace devices {

namespace {

const QString kSuper = QStringLiteral("超级密码");
const QString kDuress = QStringLiteral("胁迫密码");

} // namespace

bool isDoorPasswordField(const QString& field)
{
    return field == kSuper || field == kDuress;
}

QString sealDoorPassword(const QString& plain)
{
    return rt::protectText(plain.trimmed());
}

std::optional<QString> openDoorPassword(const QString& stored)
{
    const std::optional<QString> plain = rt::unprotectText(stored.trimmed());
    if (!plain)
        return std::nullopt;
    return plain->trimmed();
}

bool sealClearDoorPasswords(QString* error)
{
    struct Clear {
        qint64 rowid;
        QString field;
        QString plain;
    };
    QList<Clear> clear;
    {
        // The enclosing block ends the query's life before the updates begin, so this read is no
        // longer open while `door` is rewritten.
        QSqlQuery query(rt::Database::db());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT rowid, %1, %2 FROM %3")
                            .arg(rt::q(kSuper), rt::q(kDuress), rt::Database::qualified(QStringLiteral("door"))))) {
            if (error)
                *error = rt::mapSqlError(query.lastError()).text;
            return false;
        }
        while (query.next()) {
            // Column 0 is the rowid; 1 and 2 follow the order of the SELECT, on which the choice
            // of field name below relies.
            for (int i : { 1, 2 }) {
                const QString stored = query.value(i).toString();
                if (!stored.trimmed().isEmpty() && !rt::isProtected(stored.trimmed()))
                    clear.append({ query.value(0).toLongLong(), i == 1 ? kSuper : kDuress, stored.trimmed() });
            }
        }
    }
    if (clear.isEmpty())
        return true;
    // The clear values must not linger in the file's free space either.
    const QString schema = rt::q(rt::Database::schemaOf(QStringLiteral("door")));
    // Must be read before the next statement overwrites it, since Restore puts this value back.
    const QVariant secure = rt::Database::scalar(QStringLiteral("PRAGMA %1.secure_delete").arg(schema));
    rt::Database::exec(QStringLiteral("PRAGMA %1.secure_delete = 1").arg(schema));
    // Its object is made before tx and so destroyed after it, which puts the setting back once the
    // transaction object is gone, on each return below.
    struct Restore {
        QString schema;
        int value;
        ~Restore() { rt::Database::exec(QStringLiteral("PRAGMA %1.secure_delete = %2").arg(schema).arg(value)); }
    } restore { schema, secure.toInt() };
    rt::Transaction tx;
    for (const Clear& c : clear) {
        const QString sealed = sealDoorPassword(c.plain);
        // The list holds no empty passwords, so an empty result here means that sealing failed.
        if (sealed.isEmpty()) {
            if (error)
                *error = QStringLiteral("the machine key cannot be had");
            return false;
        }
        rt::EngineError e;
        if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                    .arg(rt::Database::qualified(QStringLiteral("door")), rt::q(c.field)),
                { sealed, c.rowid }, &e)) {
            if (error)
                *error = e.text;
            return false;
        }
    }
    return tx.commit(error);
}

} // namespace devices
