#pragma once

#include <QString>
#include <optional>

// The door's opening and duress passwords (`超级密码`, `胁迫密码` of `door`)
// are kept sealed like the communication password (rt::protectText), so that
// neither the database nor a backup of it shows them; the controllers still
// receive them as typed. Databases of earlier versions hold them in clear:
// such a value reads as it stands until the start-up maintenance seals it.
namespace devices {

// True for the two password fields of `door`.
bool isDoorPasswordField(const QString& field);

// The stored form of a typed password; empty stays empty. Empty too when the
// machine key cannot be had, which the caller must refuse rather than store.
QString sealDoorPassword(const QString& plain);

// The password as typed, from its stored form (sealed or clear); nullopt when
// a sealed value cannot be opened (another machine's key, damaged text).
std::optional<QString> openDoorPassword(const QString& stored);

// Seals every password of `door` that stands in clear, in one transaction.
// False, with the reason and nothing changed, when that fails.
bool sealClearDoorPasswords(QString* error = nullptr);

} // namespace devices
