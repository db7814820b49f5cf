/*
 * Times work, measures peak memory and runs the plain SQLite jobs that benchmarks are compared
 * with. Rows reach a database by two routes: BareDatabase attaches the source file and copies with
 * a single INSERT ... SELECT, while readRows loads a result into Rows, which bindRow and replay
 * write back through a prepared statement. Schema text comes from sqlite_master through
 * masterRows, which serves both table creation and the scripts that drop and rebuild indexes.
 * Statement finalizes at the end of its scope, so code that detaches or closes a database ends
 * that scope first. replay leaves the transaction to its caller, whereas bareLoop begins and ends
 * its own.
 */
#include "bench/support/bare.h"

#include <QFile>

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace benchsupport {

namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Names cannot be bound as parameters, so they enter the SQL text as quoted identifiers. Inner
// quotes are doubled to keep the name in one piece: a"b becomes "a""b".
std::string quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return utf8(QLatin1Char('"') + n + QLatin1Char('"'));
}

// Finalizing null does nothing, so a failed prepare needs no special case. It has to go out of
// scope before sqlite3_close, which refuses with SQLITE_BUSY while statements remain.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

} // namespace

double seconds(const std::function<void()>& work)
{
    // The steady clock never steps back, so a change of the system time during the work cannot
    // distort the result.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int openConnection(const std::string& path, sqlite3** db, bool readOnly)
{
    // The | binds tighter than ?:, so CREATE goes with READWRITE alone. A read-only open of a
    // missing file therefore fails instead of leaving an empty database behind.
    const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    return sqlite3_open_v2(path.c_str(), db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
}

BareDatabase::BareDatabase(const QString& path)
    : m_path(path)
{
    QFile::remove(path);
    // A rollback journal belongs to the database it was written for; left in place, it could be
    // taken for one of the new file.
    QFile::remove(path + QStringLiteral("-journal"));
    if (openConnection(path, &m_db, false) != SQLITE_OK) {
        // A failed open can still hand back a handle that has to be closed. Null then makes ok()
        // false and turns the destructor's close into a no-op.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

BareDatabase::~BareDatabase()
{
    sqlite3_close(m_db);
}

bool BareDatabase::exec(const std::string& sql)
{
    char* message = nullptr;
    // Several statements in one string run in order and stop at the first that fails; what the
    // earlier ones did stays unless a transaction around them is rolled back.
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "bare: %s [%s]\n", message ? message : "?", sql.c_str());
        sqlite3_free(message);
        return false;
    }
    return true;
}

namespace {

// Runs `sql` (one parameter: a table's name) on a file for each of `tables`,
// handing the first two texts of every row to `row` (the second null when there is none).
void masterRows(const QString& sourceFile, const char* sql, const QStringList& tables,
    const std::function<void(const char* const* texts)>& row)
{
    sqlite3* db = nullptr;
    // A failed open or prepare makes no call to `row`, just like a table without matching entries.
    // Callers see an empty result in both cases, which copySchema reports as false.
    if (openConnection(sourceFile, &db, true) == SQLITE_OK) {
        Statement q;
        if (sqlite3_prepare_v2(db, sql, -1, &q.s, nullptr) == SQLITE_OK) {
            for (const QString& t : tables) {
                const std::string name = utf8(t);
                // SQLite takes its own copy, because `name` dies with this pass of the loop while
                // the binding outlives it.
                sqlite3_bind_text(q.s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(q.s) == SQLITE_ROW) {
                    const char* texts[2] = { reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)),
                        sqlite3_column_count(q.s) > 1 ? reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1))
                                                      : nullptr };
                    // The pointers hold only until the next step or reset, so `row` must copy what
                    // it wants to keep.
                    row(texts);
                }
                // Binding the next table's name to a statement that has been stepped but not reset
                // would fail with SQLITE_MISUSE.
                sqlite3_reset(q.s);
            }
        }
    }
    sqlite3_close(db);
}

} // namespace

bool attach(sqlite3* db, const QString& file, const char* schema)
{
    Statement q;
    // The schema name goes between the quotes unescaped, so it must not contain a quote itself.
    // The caller later detaches it by the same name.
    const std::string sql = std::string("ATTACH DATABASE ? AS \"") + schema + "\"";
    const std::string path = utf8(file);
    return sqlite3_prepare_v2(db, sql.c_str(), -1, &q.s, nullptr) == SQLITE_OK
        && sqlite3_bind_text(q.s, 1, path.c_str(), int(path.size()), SQLITE_STATIC) == SQLITE_OK
        && sqlite3_step(q.s) == SQLITE_DONE;
}

std::vector<std::string> schemaStatements(const QString& sourceFile, const QStringList& tables)
{
    std::vector<std::string> statements;
    masterRows(sourceFile,
        "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('table', 'index') "
        "AND sql IS NOT NULL ORDER BY type = 'index', rowid",
        tables, [&](const char* const* texts) { statements.emplace_back(texts[0]); });
    return statements;
}

DeferredIndexes deferredIndexes(const QString& sourceFile, const QString& table)
{
    DeferredIndexes indexes;
    // Unique indexes are those whose statement says so; automatic ones have none.
    masterRows(sourceFile,
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
        "AND sql IS NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%' ORDER BY rowid",
        { table }, [&](const char* const* texts) {
            indexes.drop += "DROP INDEX " + quoted(QString::fromUtf8(texts[0])) + ";";
            indexes.create += std::string(texts[1]) + ";";
        });
    return indexes;
}

bool BareDatabase::copySchema(const QString& sourceFile, const QStringList& tables)
{
    const std::vector<std::string> statements = schemaStatements(sourceFile, tables);
    // No statements at all counts as a failure, so an unreadable source or a wrong table name does
    // not pass for a copied schema. After the first failing statement the rest are not run.
    bool ok = !statements.empty();
    for (const std::string& s : statements)
        ok = ok && exec(s);
    return ok;
}

bool BareDatabase::copyRows(const QString& sourceFile, const QString& table)
{
    if (!attach(m_db, sourceFile, "src"))
        return false;
    // Without rowid in the list, SQLite would number the rows afresh and rows 1 and 5 could become
    // 1 and 2. For columns a and b the list becomes rowid, "a", "b", used for both the INSERT and
    // the SELECT so that values keep their columns. The table must have a rowid.
    std::string columns = "rowid";
    {
        Statement q;
        const std::string sql = "PRAGMA src.table_info(" + quoted(table) + ")";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &q.s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(q.s) == SQLITE_ROW)
                columns += ", " + quoted(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1))));
        }
    }
    // Ascending rowids let an empty table be filled by appending at its end rather than by
    // inserting between existing rows.
    const bool ok = exec("INSERT INTO main." + quoted(table) + "(" + columns + ") SELECT " + columns + " FROM src."
        + quoted(table) + " ORDER BY rowid");
    // The detach comes first in the expression so that it runs even after a failed insert;
    // otherwise the name src would stay taken for the next copy.
    return exec("DETACH DATABASE src") && ok;
}

long long BareDatabase::differences(const QString& otherFile, const QString& table, const QString& columns)
{
    if (!attach(m_db, otherFile, "other"))
        return -1;
    const std::string t = quoted(table);
    const std::string c = utf8(columns);
    // EXCEPT compares distinct rows, so the gap between the row counts is added for repeats: {1,
    // 1, 2} here against {1, 2} there gives 0 + 0 + 1 = 1. A row that differs in one column counts
    // twice, once from each side. `columns` is inserted as SQL text, so its names must already be
    // quoted where they need it.
    const std::string sql = "SELECT (SELECT count(*) FROM (SELECT " + c + " FROM main." + t + " EXCEPT SELECT " + c
        + " FROM other." + t + ")) + (SELECT count(*) FROM (SELECT " + c + " FROM other." + t + " EXCEPT SELECT " + c
        + " FROM main." + t + ")) + abs((SELECT count(*) FROM main." + t + ") - (SELECT count(*) FROM other." + t
        + "))";
    long long n = -1;
    {
        // The single step leaves the statement active on both databases. It has to be finalized
        // before DETACH, which fails while the attached database is in use.
        Statement q;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &q.s, nullptr) == SQLITE_OK && sqlite3_step(q.s) == SQLITE_ROW)
            n = sqlite3_column_int64(q.s, 0);
    }
    exec("DETACH DATABASE other");
    return n;
}

bool readRows(const QString& file, const std::string& select, Rows* rows)
{
    sqlite3* db = nullptr;
    if (openConnection(file, &db, true) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = false;
    {
        Statement q;
        if (sqlite3_prepare_v2(db, select.c_str(), -1, &q.s, nullptr) == SQLITE_OK) {
            // The column count is set before any step, so an empty result still carries it. Values
            // are appended row by row to what the vectors hold, so `rows` must come in empty for
            // the value of row r and column c to sit at r * columns + c.
            rows->columns = sqlite3_column_count(q.s);
            int rc;
            while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
                for (int c = 0; c < rows->columns; ++c) {
                    // The type is read first because the calls below may convert the value in
                    // place, after which its type is undefined.
                    const int type = sqlite3_column_type(q.s, c);
                    rows->type.push_back(char(type));
                    rows->integer.push_back(sqlite3_column_int64(q.s, c));
                    rows->real.push_back(sqlite3_column_double(q.s, c));
                    // The pointer is fetched before the byte count, so that the count refers to
                    // the same form of the value. NULL and an empty blob both give a null pointer
                    // and are stored as empty text; `type` keeps them apart.
                    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(q.s, c) : sqlite3_column_text(q.s, c);
                    rows->text.emplace_back(
                        bytes ? static_cast<const char*>(bytes) : "", size_t(bytes ? sqlite3_column_bytes(q.s, c) : 0));
                }
            }
            // An error halfway returns false, with the rows read so far still in `rows`.
            ok = rc == SQLITE_DONE;
        }
    }
    sqlite3_close(db);
    return ok;
}

bool bareLoop(sqlite3* db, const std::string& before, const std::string& sql, long count,
    const std::function<bool(sqlite3_stmt*, long)>& bind, const std::string& after)
{
    if (sqlite3_exec(db, ("BEGIN; " + before).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    Statement q;
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &q.s, nullptr) == SQLITE_OK;
    for (long i = 0; ok && i < count; ++i) {
        // `bind` receives indexes from 0 to count - 1 and can stop the loop by returning false.
        // The statement must finish in one step, so one that returns a row counts as a failure.
        ok = bind(q.s, i) && sqlite3_step(q.s) == SQLITE_DONE;
        sqlite3_reset(q.s);
    }
    // `after` runs before the commit, so work such as rebuilding indexes belongs to the same
    // transaction as the rows.
    ok = ok && sqlite3_exec(db, after.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        // The message is printed before ROLLBACK, because a later call on the connection replaces
        // it.
        std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool readThrough(sqlite3_stmt* s, long long* touched)
{
    const int columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
            // Numbers add at most 1 each: an integer its lowest bit, a float 1 when positive. A
            // row of 7, 2.5 and 'abc' adds 1 + 1 + 3 = 5, and NULL adds nothing.
            case SQLITE_INTEGER:
                *touched += sqlite3_column_int64(s, c) & 1;
                break;
            case SQLITE_FLOAT:
                *touched += sqlite3_column_double(s, c) > 0;
                break;
            case SQLITE_TEXT:
                sqlite3_column_text(s, c);
                *touched += sqlite3_column_bytes(s, c);
                break;
            case SQLITE_BLOB:
                sqlite3_column_blob(s, c);
                *touched += sqlite3_column_bytes(s, c);
                break;
            default:
                break;
            }
        }
    }
    // The statement is not reset here; a caller that keeps it must do so before binding to it
    // again.
    return rc == SQLITE_DONE;
}

bool readThrough(sqlite3* db, const std::vector<std::string>& selects, long long* touched)
{
    for (const std::string& sql : selects) {
        Statement q;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q.s, nullptr) != SQLITE_OK || !readThrough(q.s, touched))
            return false;
    }
    return true;
}

bool bindRow(sqlite3_stmt* statement, const Rows& rows, long i, int first)
{
    // Rows lie end to end while SQLite counts parameters from 1. With 3 columns, row 2 starts at
    // 6, and its column 1 is read from index 7 and bound to parameter 2 when `first` is 1.
    const long base = i * rows.columns;
    for (int c = 0; c < rows.columns; ++c) {
        const long at = base + c;
        int rc;
        switch (rows.type[at]) {
        case SQLITE_INTEGER:
            rc = sqlite3_bind_int64(statement, c + first, rows.integer[at]);
            break;
        case SQLITE_FLOAT:
            rc = sqlite3_bind_double(statement, c + first, rows.real[at]);
            break;
        case SQLITE_TEXT:
            // SQLite keeps only the pointer, so `rows` must stay alive and unchanged until the
            // statement has been stepped.
            rc = sqlite3_bind_text(
                statement, c + first, rows.text[at].data(), int(rows.text[at].size()), SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            // data() is not null even for an empty string, so an empty blob is bound as a blob and
            // does not turn into NULL.
            rc = sqlite3_bind_blob(
                statement, c + first, rows.text[at].data(), int(rows.text[at].size()), SQLITE_STATIC);
            break;
        default:
            rc = sqlite3_bind_null(statement, c + first);
            break;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

bool replay(sqlite3* db, const std::string& sql, const Rows& rows)
{
    Statement q;
    // If `rows` has more columns than the statement has parameters, the surplus bind fails and
    // replay returns false. Empty rows succeed once the statement prepares.
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &q.s, nullptr) == SQLITE_OK;
    for (long i = 0; ok && i < rows.size(); ++i) {
        ok = bindRow(q.s, rows, i) && sqlite3_step(q.s) == SQLITE_DONE;
        sqlite3_reset(q.s);
    }
    return ok;
}

double childPeakMegabytes(const QStringList& arguments)
{
    // The child reports its own high-water mark: the figure of a process is
    // that of its own image, never of the parent it was started from.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // There is no time limit. A child that could not start, crashed or returned a nonzero code
    // gives -1.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    // Trimming first removes the final line break, which would otherwise make the last piece
    // empty. Output ending in "2048\n" gives 2048 kB, returned as 2.0.
    const double kb = child.readAllStandardOutput().trimmed().split('\n').last().toDouble(&ok);
    return ok ? kb / 1024.0 : -1;
}

double ownPeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   2048 kB" loses its six-character label, then its padding, and the
    // part before the next space gives 2048.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
    }
    return -1;
}

// The two minimums are kept apart, so they may come from different runs: adding (0.30, 0.10) and
// (0.20, 0.16) leaves 0.20 and 0.10, which report shows as 200 ms, 100 ms and a ratio of 2. At
// least one add has to precede report, or the starting values are shown.
void Pair::add(double programSeconds, double bareSeconds)
{
    program = std::min(program, programSeconds);
    bare = std::min(bare, bareSeconds);
}

void Pair::report(benchmark::State& state) const
{
    state.counters["program_ms"] = program * 1000.0;
    state.counters["bare_ms"] = bare * 1000.0;
    state.counters["x_bare"] = program / bare;
}

} // namespace benchsupport
