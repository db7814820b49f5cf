/*
 * Checks, stores and upgrades operator passwords, and decides who may change or delete an
 * operator, from the `employee` and `user_level` tables. A login runs through
 * checkOperatorPassword: matchStoredPassword chooses between hash and older scramble by the form
 * of the stored value, and a scramble match is written back as a hash by storeOperatorPassword.
 * Rights rest on the level's description, looked up from its code on each call, so renaming a
 * level in `user_level` changes what its holders may do. The queries share the connection of
 * rt::Database, which openOperatorDatabase must have opened first.
 */
#include "shell/operators.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "shell/schema_people.h"

#include <QSqlQuery>
#include <sodium.h>

namespace shell {

namespace {

// sodium_init gives 0 the first time and 1 when the library is already set up, so only a negative
// result is a failure. The static keeps the first answer, a failure included, until the program
// ends.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString employeeTable()
{
    return rt::Database::qualified(QStringLiteral("employee"));
}

// Bytes of a stored password value: a blob as it is; text in the single-byte
// range as those bytes (how an older 8-byte value reads back); other text in
// the code page.
QByteArray storedBytes(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    const QString text = stored.toString();
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() <= 0xFF;
    return latin ? text.toLatin1() : rt::encode(text);
}

// Strips byte 0x20 only; QByteArray::trimmed would also take tabs and line breaks, which can be
// real bytes of a scramble.
QByteArray trimBlanks(QByteArray bytes)
{
    while (!bytes.isEmpty() && bytes.front() == ' ')
        bytes.remove(0, 1);
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    return bytes;
}

// Ranks a level so that a larger number means more rights. It goes through the description because
// the codes themselves need not be in order of rights; an unknown code ranks 0, below the three
// named levels.
int levelRank(const QString& code)
{
    const QString text = levelTextOf(code).trimmed();
    if (text == kLevelFirst)
        return 3;
    if (text == kLevelSecond)
        return 2;
    if (text == kLevelThird)
        return 1;
    return 0;
}

} // namespace

QByteArray scrambleKey()
{
    const QString key = rt::iniText(QStringLiteral("Defaults"), QStringLiteral("MiMaKey"), kPasswordBytes);
    if (key.isEmpty())
        return QByteArray(kDefaultScrambleKey);
    return rt::encode(key);
}

QString normalisedPassword(const QString& typed)
{
    return rt::cutBytes(typed.trimmed(), kPasswordBytes);
}

QByteArray legacyScramble(const QString& typed, const QByteArray& key)
{
    QByteArray pw = rt::cutRawBytes(rt::encode(typed.trimmed()), kPasswordBytes);
    pw = pw.leftJustified(kPasswordBytes, ' ');
    // Cutting and padding the key to eight bytes keeps k.at(i) in range for a key of any length,
    // an empty one included.
    const QByteArray k = key.left(kPasswordBytes).leftJustified(kPasswordBytes, ' ');
    QByteArray out(kPasswordBytes, '\0');
    // Key byte 0x4B and password byte 0x61 XOR to 0x2A (42), so 255 - 42 = 213 is stored. Where
    // both are padding blanks the XOR is 0 and the byte is 255.
    for (int i = 0; i < kPasswordBytes; ++i)
        out[i] = char(255 - (quint8(k.at(i)) ^ quint8(pw.at(i))));
    return out;
}

// The salt is random, so hashing one password twice gives different texts: compare with
// matchStoredPassword, never by equality. A blank password is hashed like any other, so a caller
// that refuses blanks must test for them itself.
QString hashPassword(const QString& typed)
{
    if (!sodiumReady())
        return QString();
    // The bytes hashed here must be made exactly as in matchStoredPassword; another encoding or
    // cut in one of them would make stored hashes stop matching.
    const QByteArray pw = normalisedPassword(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

// A blob is never taken for a hash, whatever its bytes, because hashes are stored as text.
bool isPasswordHash(const QVariant& stored)
{
    return stored.typeId() != QMetaType::QByteArray && stored.toString().startsWith(QLatin1String("$argon2"));
}

PasswordMatch matchStoredPassword(const QVariant& stored, const QString& typed)
{
    if (isPasswordHash(stored)) {
        if (!sodiumReady())
            return PasswordMatch::None;
        const QByteArray hash = stored.toString().toLatin1();
        const QByteArray pw = normalisedPassword(typed).toUtf8();
        // The salt and cost settings are read from the hash text itself, so hashes made with other
        // limits can still be checked.
        return crypto_pwhash_str_verify(hash.constData(), pw.constData(), quint64(pw.size())) == 0
            ? PasswordMatch::Hash
            : PasswordMatch::None;
    }
    const QByteArray value = trimBlanks(storedBytes(stored));
    if (value.isEmpty())
        return PasswordMatch::None;
    return value == legacyScramble(typed, scrambleKey()) ? PasswordMatch::Legacy : PasswordMatch::None;
}

// On failure `info` is left as it was; it may be null when only the operator's existence matters.
bool findOperator(const QString& id, OperatorInfo* info)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT \"职员编号\", \"职员姓名\", \"现居职位\", \"操作权限\" FROM %1 WHERE \"职员编号\" = ?")
            .arg(employeeTable()));
    query.addBindValue(id);
    if (id.isEmpty() || !query.exec() || !query.next())
        return false;
    if (info) {
        info->id = query.value(0).toString();
        info->name = query.value(1).toString();
        info->position = query.value(2).toString();
        info->levelCode = query.value(3).toString();
        // The level text comes from a second query, so an operator whose code has no row in
        // `user_level` is still found, with an empty text.
        info->levelText = levelTextOf(info->levelCode);
    }
    return true;
}

bool openOperatorDatabase(QString* why)
{
    return rt::Database::isOpen() || rt::Database::open(why);
}

bool hasOperators()
{
    return rt::Database::liveCount(QStringLiteral("employee")) > 0;
}

QList<NamedCode> operatorChoices()
{
    QList<NamedCode> out;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"职员姓名\", \"职员编号\" FROM %1 ORDER BY \"职员姓名\", \"职员编号\"")
                   .arg(employeeTable()));
    // After a failed query next() gives false, so the list is empty just as for an empty table.
    while (query.next())
        out << NamedCode { query.value(0).toString(), query.value(1).toString() };
    return out;
}

QList<NamedCode> operatorLevels()
{
    QList<NamedCode> out;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"描述\", \"操作权限\" FROM %1 ORDER BY \"操作权限\"")
                   .arg(rt::Database::qualified(QStringLiteral("user_level"))));
    while (query.next())
        out << NamedCode { query.value(0).toString(), query.value(1).toString() };
    return out;
}

bool storedOperatorPassword(const QString& id, QString* name, QVariant* stored)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT \"职员姓名\", \"操作密码\" FROM %1 WHERE \"职员编号\" = ?").arg(employeeTable()));
    query.addBindValue(id);
    if (id.isEmpty() || !query.exec() || !query.next())
        return false;
    if (name)
        *name = query.value(0).toString();
    // Handed on as a QVariant because matchStoredPassword needs to know whether the value was a
    // blob or text.
    if (stored)
        *stored = query.value(1);
    return true;
}

// Blanks around either text are ignored, and of several levels with the same description the
// lowest code wins. addFirstOperator takes an empty result to mean that there is no such level.
QString levelCodeOf(const QString& levelText)
{
    return rt::Database::scalar(
        QStringLiteral("SELECT \"操作权限\" FROM %1 WHERE trim(\"描述\") = ? ORDER BY \"操作权限\" LIMIT 1")
            .arg(rt::Database::qualified(QStringLiteral("user_level"))),
        { levelText.trimmed() })
        .toString();
}

// The description comes back untrimmed, so callers trim it before comparing it with a level name.
QString levelTextOf(const QString& levelCode)
{
    return rt::Database::scalar(QStringLiteral("SELECT \"描述\" FROM %1 WHERE \"操作权限\" = ? LIMIT 1")
                                    .arg(rt::Database::qualified(QStringLiteral("user_level"))),
        { levelCode })
        .toString();
}

bool isFirstLevelOperator(const QString& id)
{
    OperatorInfo info;
    return findOperator(id, &info) && info.levelText.trimmed() == kLevelFirst;
}

bool checkOperatorPassword(const QString& id, const QString& typed)
{
    if (id.isEmpty())
        return false;
    const QVariant stored = rt::Database::scalar(
        QStringLiteral("SELECT \"操作密码\" FROM %1 WHERE \"职员编号\" = ?").arg(employeeTable()), { id });
    if (!stored.isValid())
        return false;
    const PasswordMatch match = matchStoredPassword(stored, typed);
    if (match == PasswordMatch::Legacy) {
        // The older value is replaced at once; should the write fail, the
        // operator still logs in and the value is upgraded at the next login.
        storeOperatorPassword(id, typed);
    }
    // The answer depends on the match alone, not on whether the upgrade above was stored.
    return match != PasswordMatch::None;
}

bool storeOperatorPassword(const QString& id, const QString& typed, rt::EngineError* error)
{
    const QString hash = hashPassword(typed);
    // An empty number is refused with the same error as a failed hash, before any SQL runs.
    if (hash.isEmpty() || id.isEmpty()) {
        if (error)
            *error = rt::EngineError { rt::ERR_OTHER, QStringLiteral("employee"), QStringLiteral("操作密码"),
                QStringLiteral("the password could not be hashed") };
        return false;
    }
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("UPDATE %1 SET \"操作密码\" = ? WHERE \"职员编号\" = ?").arg(employeeTable()));
    query.addBindValue(hash);
    query.addBindValue(id);
    if (!query.exec()) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return false;
    }
    // An UPDATE that finds no row still succeeds in SQL, so the row count is what reveals an
    // unknown operator.
    if (query.numRowsAffected() != 1) {
        if (error)
            *error = rt::EngineError { rt::ERR_OTHER, QStringLiteral("employee"), QString(),
                QStringLiteral("no operator %1").arg(id) };
        return false;
    }
    return true;
}

QString addFirstOperator(const QString& name, const QString& password, rt::EngineError* error)
{
    const QString hash = hashPassword(password);
    const QString level = levelCodeOf(kLevelFirst);
    // The password is tested separately because blanks alone would still give a valid, non-empty
    // hash.
    if (hash.isEmpty() || level.isEmpty() || normalisedPassword(password).isEmpty()) {
        if (error)
            *error = rt::EngineError { rt::ERR_OTHER, QStringLiteral("employee"), QString(),
                QStringLiteral("the first operator could not be prepared") };
        return QString();
    }
    rt::Transaction tx;
    QSqlQuery query(rt::Database::db());
    // The number is left out of the INSERT for the table to fill in, which is why it has to be
    // read back before the commit.
    query.prepare(QStringLiteral("INSERT INTO %1(\"职员姓名\", \"操作权限\", \"操作密码\") VALUES (?, ?, ?)")
                      .arg(employeeTable()));
    query.addBindValue(name.trimmed());
    query.addBindValue(level);
    query.addBindValue(hash);
    if (!query.exec()) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return QString();
    }
    // A new row always comes last in stored order (its record number may have
    // moved past rows marked deleted).
    const QString id = rt::Database::scalar(
        QStringLiteral("SELECT \"职员编号\" FROM %1 ORDER BY rowid DESC LIMIT 1").arg(employeeTable()))
                           .toString();
    if (id.isEmpty() || !tx.commit()) {
        if (error)
            *error = rt::lastEngineError();
        return QString();
    }
    return id;
}

// Saving an unchanged level needs no rights. Otherwise the actor must be first level, and for
// their own row the new rank may not exceed the old: from 3 down to 2 passes.
bool mayChangeLevel(const QString& actorId, const QString& targetId, const QString& oldCode, const QString& newCode)
{
    if (oldCode == newCode)
        return true;
    if (!isFirstLevelOperator(actorId))
        return false;
    return actorId != targetId || levelRank(newCode) <= levelRank(oldCode);
}

// As the actor is first level and never the target, a permitted deletion leaves at least that one
// first-level operator.
bool mayDeleteOperator(const QString& actorId, const QString& targetId)
{
    return actorId != targetId && isFirstLevelOperator(actorId);
}

} // namespace shell
