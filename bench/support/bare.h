#pragma once

// The bare baseline of a bulk job: the same rows, columns and indexes written
// by a C loop of prepared SQLite inserts in one transaction, without our code,
// so that each benchmark prints what the job costs beside what SQLite alone
// needs for the same writes, in the same run.

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace benchsupport {

// Wall-clock seconds of one call.
double seconds(const std::function<void()>& work);

// Opens a file as the program's own connections are opened: a connection that
// one thread uses, so without SQLite's mutex around every call (which costs
// two atomic operations a call once the process has threads). Read-only, or
// read, write and create. *db is set even on a failure: close it.
int openConnection(const std::string& path, sqlite3** db, bool readOnly);
inline int openConnection(const QString& path, sqlite3** db, bool readOnly)
{
    return openConnection(path.toStdString(), db, readOnly);
}

// A fresh SQLite file (replacing any file at the path) with SQLite's defaults.
class BareDatabase {
public:
    explicit BareDatabase(const QString& path);
    ~BareDatabase();
    BareDatabase(const BareDatabase&) = delete;
    BareDatabase& operator=(const BareDatabase&) = delete;
    sqlite3* handle() const { return m_db; }
    bool ok() const { return m_db != nullptr; }
    // Runs statements without results; false (and the message on stderr) on failure.
    bool exec(const std::string& sql);
    // Creates the tables and their indexes as another file stores them (the
    // CREATE TABLE and CREATE INDEX statements only: no triggers, no other table).
    bool copySchema(const QString& sourceFile, const QStringList& tables);
    // Copies every row of a table from another file, each at its own rowid.
    bool copyRows(const QString& sourceFile, const QString& table);
    // Rows of `table` here that `other` does not hold, plus the reverse (0: the same rows).
    long long differences(const QString& otherFile, const QString& table, const QString& columns);

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

// Attaches `file` to `db` under the schema name `schema`, the path bound as
// a value; false on failure.
bool attach(sqlite3* db, const QString& file, const char* schema);

// The CREATE TABLE and CREATE INDEX statements of tables as a file stores them.
std::vector<std::string> schemaStatements(const QString& sourceFile, const QStringList& tables);

// The plain (not unique) indexes of a table as a file stores them, as two SQL
// scripts: one that drops them and one that builds them again. A loop that
// fills an empty table drops them before its rows and builds each once after
// them, the best plain way (unique indexes stay: they refuse rows one by one).
struct DeferredIndexes {
    std::string drop;
    std::string create;
};
DeferredIndexes deferredIndexes(const QString& sourceFile, const QString& table);

// Rows read once from a file and replayed: every value kept with the type the
// engine held it in (SQLITE_INTEGER ... SQLITE_NULL), its number, and its text
// (a blob's bytes; empty for NULL).
struct Rows {
    int columns = 0;
    std::vector<std::string> text;
    std::vector<char> type;
    std::vector<sqlite3_int64> integer;
    std::vector<double> real;
    long size() const { return columns ? long(text.size() / columns) : 0; }
};
// Reads the result of a SELECT from a file; false on failure.
bool readRows(const QString& file, const std::string& select, Rows* rows);

// Runs `before`, then `count` executions of one prepared statement whose row i
// `bind` fills, then `after`, in one transaction; false on any failure.
bool bareLoop(sqlite3* db, const std::string& before, const std::string& sql, long count,
    const std::function<bool(sqlite3_stmt*, long)>& bind, const std::string& after = std::string());
// Steps a statement through its rows, reading every column in the type the
// engine holds it in (a number as a number, text as its UTF-8 bytes); the
// bytes of text touched are added to `touched`.
bool readThrough(sqlite3_stmt* s, long long* touched);

// Each SELECT prepared on `db` and read through; false on any failure.
bool readThrough(sqlite3* db, const std::vector<std::string>& selects, long long* touched);

// Binds row i of `rows` to the statement's parameters from `first` on, each
// value in the type it was read in.
bool bindRow(sqlite3_stmt* statement, const Rows& rows, long i, int first = 1);
// Runs one prepared statement once for every row of `rows`, within the
// transaction the caller holds; false on any failure.
bool replay(sqlite3* db, const std::string& sql, const Rows& rows);

// Peak resident memory in megabytes of a child process running this program
// with the given arguments, which prints ownPeakKilobytes() as its last line
// of output; -1 when it failed.
double childPeakMegabytes(const QStringList& arguments);
// This process's peak resident memory so far, in kilobytes.
double ownPeakKilobytes();

// The figures of one job beside its baseline, kept as the benchmark's counters.
struct Pair {
    double program = 1e300; // best seconds of the job
    double bare = 1e300; // best seconds of its baseline
    void add(double programSeconds, double bareSeconds);
    // Counters: program and baseline milliseconds and their ratio, each the best of the runs.
    void report(benchmark::State& state) const;
};

} // namespace benchsupport
