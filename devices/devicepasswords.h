#pragma once

#include "platform/runtime/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlRecord;

// The passwords that the controllers and doors hold (a door's opening and
// duress passwords, a controller's options password) are kept sealed like the
// communication password (rt::protectText), so that neither the database nor a
// backup of it shows them; the controllers still receive them as typed.
// Databases of earlier versions hold them in clear: such a value reads as it
// stands until the start-up maintenance seals it.
namespace devices {

// The sealed password fields of `table`: `超级密码` and `胁迫密码` of `door`,
// `菜单密码` of `set`; none for any other table.
const QStringList& sealedPasswordFields(const QString& table);
bool isSealedPasswordField(const QString& table, const QString& field);

// The form in which `value` is stored in `field` of `table`: a password as
// typed is sealed (empty stays empty), any other value stays as it is. Invalid,
// with the reason in `error`, when a password cannot be sealed (the machine key
// cannot be had): a password is never stored in clear.
QVariant storedForm(const QString& table, const QString& field, const QVariant& value, rt::EngineError* error);

// The password as typed, from its stored form (sealed or clear); nullopt when
// a sealed value cannot be opened (another machine's key, damaged text).
std::optional<QString> openPassword(const QString& stored);
// True when every sealed password field of `row`, a row of `table`, can be opened here.
bool passwordsOpen(const QString& table, const QSqlRecord& row);

// Seals every password of the tables above that stands in clear, in one
// transaction. False, with the reason and nothing changed, when that fails.
bool sealClearPasswords(QString* error = nullptr);

} // namespace devices
