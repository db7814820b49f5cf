/*
 * Reads stored verdict values with their SQLite types, compares two sets of them and writes a set
 * back with plain SQL. readVerdicts copies the values out on a connection of its own, and Verdicts
 * owns those copies, so they outlive that connection. BareReview prepares its statements once and
 * resets them after use, so run can be repeated on the same object. Each run reads the roster,
 * punches and swipes to the end, then updates rows by rowid, all in one transaction. It needs a
 * construction that succeeded, which ok() tells.
 */
#include "bench/support/barereview.h"

#include "bench/support/bare.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace benchsupport {

namespace {

// Types are compared before values, so integer 1, real 1.0 and text '1' all differ from one
// another. Text and blobs share the default branch, where equal lengths are required before the
// bytes are compared.
bool sameValue(sqlite3_value* a, sqlite3_value* b)
{
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: {
        const int bytes = sqlite3_value_bytes(a);
        return bytes == sqlite3_value_bytes(b)
            && std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(bytes)) == 0;
    }
    }
}

} // namespace

Verdicts::~Verdicts()
{
    for (sqlite3_value* v : values)
        sqlite3_value_free(v);
}

bool Verdicts::operator==(const Verdicts& other) const
{
    // Equal counts make the index loop valid for both sides. Rowids are compared in sequence,
    // which works because readVerdicts sorts by them.
    if (rowid != other.rowid || values.size() != other.values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!sameValue(values[i], other.values[i]))
            return false;
    }
    return true;
}

bool readVerdicts(const QString& container, Verdicts* verdicts)
{
    sqlite3* db = nullptr;
    bool ok = openConnection(container, &db, true) == SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
               "SELECT rowid, \"打卡时间\", \"审定项\", \"审定值\", \"中途加班\" FROM \"paiban\" WHERE \"审定项\" <> "
               "'' OR \"打卡时间\" IS NOT NULL OR \"审定值\" IS NOT NULL OR \"中途加班\" IS NOT NULL ORDER BY rowid",
               -1, &s, nullptr)
            == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        // A column's value is valid only until the next step, so each is duplicated. Four are
        // appended per row, which puts those of row i at 4 * i to 4 * i + 3.
        verdicts->rowid.push_back(sqlite3_column_int64(s, 0));
        for (int f = 1; f <= 4; ++f)
            verdicts->values.push_back(sqlite3_value_dup(sqlite3_column_value(s, f)));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ok && rc == SQLITE_DONE;
}

BareReview::BareReview(const QString& container, const QString& swipeFile)
{
    // The order matters: the swipe query names the attached schema and cannot be prepared before
    // attach. The first failure skips the rest and leaves their pointers null, which the
    // destructor can finalize without harm.
    m_ok = openConnection(container, &m_db, false) == SQLITE_OK && attach(m_db, swipeFile, "comeinfo")
        && prepare(m_roster,
            "SELECT \"用户编号\", \"日期\", \"新班别\", \"节假上班\", \"time1\", \"time2\", \"time3\", \"time4\", "
            "\"time5\", \"time6\", \"time7\", \"time8\" FROM \"yplanwork\" ORDER BY rowid")
        && prepare(m_punches,
            "SELECT rowid, \"用户编号\", \"考勤日期\", \"考勤时间\", \"打卡时间\", \"审定项\", \"审定值\", "
            "\"中途加班\" FROM \"paiban\" ORDER BY rowid")
        // Each person's swipes of the period together, in the order of the swipe index.
        && prepare(m_swipes,
            "SELECT \"用户编号\", \"日期时间\" FROM \"comeinfo\".\"comeinfo\" WHERE \"日期\" BETWEEN ? AND ? "
            "ORDER BY \"用户编号\", \"日期时间\"")
        && prepare(m_update,
            "UPDATE \"paiban\" SET \"打卡时间\" = ?, \"审定项\" = ?, \"审定值\" = ?, \"中途加班\" = ? WHERE rowid = ?");
}

BareReview::~BareReview()
{
    // Statements go before their connection, since sqlite3_close refuses to close while any are
    // left.
    for (sqlite3_stmt* s : { m_roster, m_punches, m_swipes, m_update })
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

bool BareReview::run(const Verdicts& verdicts, const QDate& from, const QDate& to)
{
    // ISO dates are zero-padded with the year first, so BETWEEN on text of this form follows the
    // calendar and includes both ends.
    const std::string first = from.toString(Qt::ISODate).toStdString();
    const std::string last = to.toString(Qt::ISODate).toStdString();
    sqlite3_bind_text(m_swipes, 1, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(m_swipes, 2, last.c_str(), -1, SQLITE_TRANSIENT);
    long long touched = 0;
    bool ok = exec("BEGIN") && readThrough(m_roster, &touched) && readThrough(m_punches, &touched)
        && readThrough(m_swipes, &touched);
    for (size_t i = 0; ok && i < verdicts.rowid.size(); ++i) {
        // Parameters 1 to 4 follow the column order of readVerdicts: for row 2 the third value is
        // at 4 * 2 + 2 = 10 and goes to parameter 3. Parameter 5 is the rowid.
        for (int f = 0; f < 4; ++f)
            sqlite3_bind_value(m_update, f + 1, verdicts.values[4 * i + f]);
        sqlite3_bind_int64(m_update, 5, verdicts.rowid[i]);
        ok = sqlite3_step(m_update) == SQLITE_DONE;
        sqlite3_reset(m_update);
    }
    // The readers are reset after success and failure alike, so the next run can bind the dates
    // and step from the first row.
    for (sqlite3_stmt* s : { m_roster, m_punches, m_swipes })
        sqlite3_reset(s);
    // Uses the total, so that the compiler cannot discard the sums as unused.
    benchmark::DoNotOptimize(touched);
    // The transaction is ended before `ok` is looked at; a failed commit also returns false.
    return exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}

bool BareReview::exec(const std::string& sql)
{
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool BareReview::prepare(sqlite3_stmt*& s, const char* sql)
{
    return sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK;
}

} // namespace benchsupport
