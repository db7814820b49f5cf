/*
 * Finds the raw SQLite handle beneath the Qt database and runs prepared statements on it. A
 * statement is prepared in its constructor, takes its values through bind(), then moves row by row
 * through next(), or to its end through run(). A failure in preparing or stepping is kept in
 * m_error and m_failed instead of being thrown. The statement belongs to its object, while the
 * connection is borrowed and must outlive it.
 */
#include "attendance/review/sqlite.h"

#include "platform/runtime/database.h"

#include <QSqlDriver>
#include <utility>

namespace attendance::review::sql {

sqlite3* connection()
{
    const QSqlDatabase db = rt::Database::db();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The handle is a QVariant whose type depends on the driver, so its type name is compared
    // before the cast.
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        ? *static_cast<sqlite3* const*>(handle.constData())
        : nullptr;
}

Statement::Statement(sqlite3* db, const QString& text)
    : m_db(db)
{
    if (!db) {
        m_error = QStringLiteral("the database is not open");
        m_failed = true;
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_s, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        m_failed = true;
        sqlite3_finalize(m_s);
        m_s = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_s);
}

// The source is left with null pointers, so its destructor finalises nothing and the statement has
// one owner.
Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_s(std::exchange(other.m_s, nullptr))
    , m_error(std::move(other.m_error))
    , m_failed(other.m_failed)
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_s);
        m_db = std::exchange(other.m_db, nullptr);
        m_s = std::exchange(other.m_s, nullptr);
        m_error = std::move(other.m_error);
        m_failed = other.m_failed;
    }
    return *this;
}

void Statement::failWith(int rc)
{
    m_failed = true;
    // The connection's message names the step's own failure; the code alone when it has gone.
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

bool Statement::next()
{
    if (!m_s)
        return false;
    const int rc = sqlite3_step(m_s);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failWith(rc);
    // A reset keeps the bound values; a second run needs new binds just for the parameters that
    // change.
    sqlite3_reset(m_s);
    return false;
}

bool Statement::run()
{
    if (!m_s)
        return false;
    while (next()) { }
    return !m_failed;
}

void Statement::bind(int parameter, qint64 value)
{
    sqlite3_bind_int64(m_s, parameter, value);
}

void Statement::bind(int parameter, double value)
{
    sqlite3_bind_double(m_s, parameter, value);
}

void Statement::bind(int parameter, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone when this method returns.
    sqlite3_bind_text(m_s, parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int parameter)
{
    sqlite3_bind_null(m_s, parameter);
}

QString Statement::string(int column) const
{
    if (isNull(column))
        return QString();
    return QString::fromUtf8(text(column), bytes(column));
}

} // namespace attendance::review::sql
