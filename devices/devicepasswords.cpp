/*
 * Keeps the passwords held in `door` and `set` sealed at rest. One list of tables and fields
 * drives the lookups, the sealing of a typed value on its way into a row, the check that a row can
 * be opened, and the pass that seals values still in clear. That pass first collects the clear
 * values of the listed tables, then rewrites them in a single transaction with secure deletion
 * switched on around it. Sealing and opening both trim, so blanks around a password are not kept.
 */
#include "devices/devicepasswords.h"

#include "platform/runtime/database.h"
#include "platform/runtime/protect.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace devices {

namespace {

struct SealedTable {
    QString table;
    QStringList fields;
};

// A table or field added here is taken up by the lookups, by storedForm and by the sealing pass
// alike.
const QList<SealedTable>& sealedTables()
{
    static const QList<SealedTable> tables {
        { QStringLiteral("door"), { QStringLiteral("超级密码"), QStringLiteral("胁迫密码") } },
        { QStringLiteral("set"), { QStringLiteral("菜单密码") } },
    };
    return tables;
}

struct Clear {
    QString table;
    QString field;
    qint64 rowid;
    QString plain;
};

// The passwords of `t` that stand in clear, appended to `clear`.
bool collectClear(const SealedTable& t, QList<Clear>& clear, QString* error)
{
    QStringList columns;
    for (const QString& f : t.fields)
        columns << rt::q(f);
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid, %1 FROM %2")
                        .arg(columns.join(QStringLiteral(", ")), rt::Database::qualified(t.table)))) {
        if (error)
            *error = rt::mapSqlError(query.lastError()).text;
        return false;
    }
    while (query.next()) {
        // Column 0 is the rowid, so field i sits in column i + 1: for `door`, `超级密码` is column 1
        // and `胁迫密码` column 2.
        for (int i = 0; i < t.fields.size(); ++i) {
            // Blank and already sealed values are passed over, so a repeated run picks up only
            // what is still in clear.
            const QString stored = query.value(i + 1).toString().trimmed();
            if (!stored.isEmpty() && !rt::isProtected(stored))
                clear.append({ t.table, t.fields.at(i), query.value(0).toLongLong(), stored });
        }
    }
    return true;
}

// Overwrites freed space in the given schemas while it lives, then restores their setting.
class SecureDelete {
public:
    explicit SecureDelete(const QSet<QString>& schemas)
    {
        // A schema may occur only once: a second visit would record 1 as its old value, and the
        // destructor, going front to back, would leave 1 behind.
        for (const QString& schema : schemas) {
            const QString s = rt::q(schema);
            m_before.append({ s, rt::Database::scalar(QStringLiteral("PRAGMA %1.secure_delete").arg(s)).toInt() });
            rt::Database::exec(QStringLiteral("PRAGMA %1.secure_delete = 1").arg(s));
        }
    }
    ~SecureDelete()
    {
        for (const auto& [schema, value] : m_before)
            rt::Database::exec(QStringLiteral("PRAGMA %1.secure_delete = %2").arg(schema).arg(value));
    }
    // A copy would restore the setting when it dies, while the original may still need it on.
    SecureDelete(const SecureDelete&) = delete;
    SecureDelete& operator=(const SecureDelete&) = delete;

private:
    QList<std::pair<QString, int>> m_before;
};

// The sealed form of a typed password; nullopt when it cannot be sealed.
std::optional<QString> sealPassword(const QString& plain)
{
    const QString typed = plain.trimmed();
    const QString sealed = rt::protectText(typed);
    // An empty result counts as a failure only when there was something to seal.
    if (!typed.isEmpty() && sealed.isEmpty())
        return std::nullopt;
    return sealed;
}

} // namespace

const QStringList& sealedPasswordFields(const QString& table)
{
    // Static because a reference is returned, which must outlive the call.
    static const QStringList none;
    for (const SealedTable& t : sealedTables())
        if (t.table == table)
            return t.fields;
    return none;
}

bool isSealedPasswordField(const QString& table, const QString& field)
{
    return sealedPasswordFields(table).contains(field);
}

QVariant storedForm(const QString& table, const QString& field, const QVariant& value, rt::EngineError* error)
{
    if (!isSealedPasswordField(table, field))
        return value;
    const std::optional<QString> sealed = sealPassword(value.toString());
    if (sealed) // empty, not null: the fields take no NULL
        return sealed->isEmpty() ? QVariant(QStringLiteral("")) : QVariant(*sealed);
    if (error) {
        *error = rt::EngineError();
        error->number = rt::ERR_OTHER;
        error->field = field;
        error->text = QStringLiteral("密碼無法加密保存﹗");
    }
    return {};
}

std::optional<QString> openPassword(const QString& stored)
{
    const std::optional<QString> plain = rt::unprotectText(stored.trimmed());
    if (!plain)
        return std::nullopt;
    return plain->trimmed();
}

bool passwordsOpen(const QString& table, const QSqlRecord& row)
{
    // A table without sealed fields skips the loop and passes.
    for (const QString& field : sealedPasswordFields(table))
        if (!openPassword(row.value(field).toString()))
            return false;
    return true;
}

bool sealClearPasswords(QString* error)
{
    QList<Clear> clear;
    for (const SealedTable& t : sealedTables())
        if (!collectClear(t, clear, error))
            return false;
    // With nothing to seal, the run ends before a setting or row is touched.
    if (clear.isEmpty())
        return true;
    // The clear values must not linger in the file's free space either.
    QSet<QString> schemas;
    for (const SealedTable& t : sealedTables())
        schemas.insert(rt::Database::schemaOf(t.table));
    // Declared before tx and so destroyed after it: the old setting comes back once the
    // transaction object is gone, on the failing returns too.
    const SecureDelete secure(schemas);
    rt::Transaction tx;
    for (const Clear& c : clear) {
        const std::optional<QString> sealed = sealPassword(c.plain);
        if (!sealed) {
            if (error)
                *error = QStringLiteral("the machine key cannot be had");
            return false;
        }
        rt::EngineError e;
        if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                    .arg(rt::Database::qualified(c.table), rt::q(c.field)),
                { *sealed, c.rowid }, &e)) {
            if (error)
                *error = e.text;
            return false;
        }
    }
    return tx.commit(error);
}

} // namespace devices
