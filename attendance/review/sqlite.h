#pragma once

// The review's own statements straight on the program's SQLite connection: a
// month's review reads and writes hundreds of thousands of rows, and values
// passed through variants would cost more than the engine's own work.

#include <sqlite3.h>

#include <QString>

namespace attendance::review::sql {

// The SQLite connection under the program's database; nullptr when it is not open.
sqlite3* connection();

// One prepared statement of our own SQL, finalised with its owner.
class Statement {
public:
    Statement() = default;
    // `text` is written by our own code, with ? for the values.
    Statement(sqlite3* db, const QString& text);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_s != nullptr; }
    // The engine's reason for the last failure (preparing or stepping).
    const QString& error() const { return m_error; }

    // Steps to the next row: true while there is one. At the end, or on a
    // failure (then error() says why and failed() is true), the statement is
    // reset and ready to run again.
    bool next();
    bool failed() const { return m_failed; }
    // Runs the statement to its end; false, with error(), on a failure.
    bool run();

    void bind(int parameter, qint64 value); // parameters from 1, as SQLite counts them
    void bind(int parameter, double value);
    void bind(int parameter, const QString& value);
    void bindNull(int parameter);

    int type(int column) const { return sqlite3_column_type(m_s, column); } // columns from 0
    bool isNull(int column) const { return type(column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_s, column); }
    double real(int column) const { return sqlite3_column_double(m_s, column); }
    const char* text(int column) const { return reinterpret_cast<const char*>(sqlite3_column_text(m_s, column)); }
    int bytes(int column) const { return sqlite3_column_bytes(m_s, column); }
    QString string(int column) const;

private:
    void failWith(int rc);
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_s = nullptr;
    QString m_error;
    bool m_failed = false;
};

} // namespace attendance::review::sql
