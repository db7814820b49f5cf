#pragma once

#include "platform/runtime/database.h"
#include "shell/lookups.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace shell {

// Longest password the dialogs accept, in bytes of the code page.
inline constexpr int kPasswordBytes = 8;
// The key of the older 8-byte scramble, kept only to recognise values stored by
// earlier versions. It is a setting ([Defaults] `MiMaKey`) with this default.
inline constexpr const char* kDefaultScrambleKey = "MJ3K8Q2W";

// The scramble key in force: the setting, or the default when it is missing or empty.
QByteArray scrambleKey();

// The typed password as the dialogs take it: blanks around it removed, cut to 8 bytes.
QString normalisedPassword(const QString& typed);

// The older scramble of a typed password: for each of 8 positions,
// 255 - (key byte XOR password byte), the password trimmed and blank-padded to 8.
QByteArray legacyScramble(const QString& typed, const QByteArray& key);

// A salted slow hash of the normalised password; empty when hashing failed.
QString hashPassword(const QString& typed);

// True when a stored value is one of our hashes.
bool isPasswordHash(const QVariant& stored);

enum class PasswordMatch { None, Hash, Legacy };
// Whether `typed` matches a stored value: our hash, or the older scramble
// (the stored value trimmed equals the scramble exactly). A blank value never matches.
PasswordMatch matchStoredPassword(const QVariant& stored, const QString& typed);

// The operators' table and levels.
struct OperatorInfo {
    QString id; // 职员编号
    QString name; // 职员姓名
    QString position; // 现居职位
    QString levelCode; // 操作权限
    QString levelText; // 描述 of that level, empty when there is none
};
bool findOperator(const QString& id, OperatorInfo* info);
bool hasOperators();
// Opens the database the operators are read from, unless it is open already;
// false (with why) when it cannot be opened.
bool openOperatorDatabase(QString* why);

// Every operator as the login list offers them: name and number, ordered by name, then number.
QList<NamedCode> operatorChoices();
// Every operator level: description and code, ordered by code.
QList<NamedCode> operatorLevels();
// The operator's name and stored password value (our hash or the older
// scramble), for a dialog that compares a typed old password itself. False,
// and nothing filled, for an empty or unknown number.
bool storedOperatorPassword(const QString& id, QString* name, QVariant* stored);
QString levelCodeOf(const QString& levelText);
QString levelTextOf(const QString& levelCode);
// True when the operator holds the level "一級操作".
bool isFirstLevelOperator(const QString& id);

// Checks an operator's password. A matching older scramble is replaced by the
// hash at once. False for an unknown operator or a wrong password.
bool checkOperatorPassword(const QString& id, const QString& typed);

// Stores the hash of a new password for the operator; true only when it is stored.
bool storeOperatorPassword(const QString& id, const QString& typed, rt::EngineError* error = nullptr);

// Adds the first operator (level "一級操作") with the hash of its password;
// gives the new operator's number, empty when nothing was added.
QString addFirstOperator(const QString& name, const QString& password, rt::EngineError* error = nullptr);

// Access rights: only a "一級操作" operator changes an operator's level or
// deletes an operator; nobody raises their own level or deletes themselves.
bool mayChangeLevel(const QString& actorId, const QString& targetId, const QString& oldCode, const QString& newCode);
bool mayDeleteOperator(const QString& actorId, const QString& targetId);

} // namespace shell
