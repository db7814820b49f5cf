/*
 * Turns SQLite's error texts into an EngineError with a number and, where the text gives them, a
 * table and field. Refusals make a round trip: refusalStatement puts a prefixed text into a RAISE,
 * SQLite hands that text back as the error, and mapSqlError knows it by the prefix and strips it.
 */
#include "platform/runtime/database.h"

#include <QRegularExpression>

namespace rt {

namespace {

const QLatin1String kRefusalPrefix("refused: ");

} // namespace

QString refusal(const QString& why)
{
    return kRefusalPrefix + why;
}

QString refusalStatement(const QString& why)
{
    QString text = refusal(why);
    // The text sits inside a single-quoted SQL literal, so a quote is doubled: it's becomes it''s.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("SELECT RAISE(ABORT, '%1');").arg(text);
}

EngineError lastEngineError()
{
    return mapSqlError(Database::db().lastError());
}

EngineError mapSqlError(const QSqlError& error)
{
    EngineError e;
    if (error.type() == QSqlError::NoError)
        return e;
    // The patterns are anchored at the start, so the database's bare message is preferred.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    e.text = text;
    // For "UNIQUE constraint failed: t.a, t.b" this captures table t and only the first column, a.
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: ([^.,]+)\\.([^,]+)"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: ([^.,]+)\\.(.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (.+)$"));
    QRegularExpressionMatch m;
    if ((m = unique.match(text)).hasMatch()) {
        e.number = ERR_DUPLICATE_KEY;
        e.table = m.captured(1);
        e.field = m.captured(2).trimmed();
    } else if ((m = notNull.match(text)).hasMatch()) {
        e.number = ERR_FIELD_RULE;
        e.table = m.captured(1);
        e.field = m.captured(2).trimmed();
    } else if ((m = check.match(text)).hasMatch()) {
        e.number = ERR_FIELD_RULE;
        e.field = m.captured(1).trimmed();
    } else if (text.startsWith(kRefusalPrefix)) {
        e.number = ERR_TRIGGER;
        e.text = text.mid(kRefusalPrefix.size());
    } else {
        e.number = ERR_OTHER;
    }
    return e;
}

} // namespace rt
