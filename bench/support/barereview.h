#pragma once

// The bare baseline of the automatic review: a C loop of prepared SQLite
// statements on its own connection to the program's files (the same page
// cache, the same indexes) that reads the same roster, expected-punch and
// swipe rows the review reads and writes the verdicts the review wrote into
// the same rows, in one transaction.

#include <sqlite3.h>

#include <QDate>
#include <QString>
#include <string>
#include <vector>

namespace benchsupport {

// The verdicts of the expected punches as the program stored them, every
// value with its own type: the rows that hold any, in stored order.
struct Verdicts {
    std::vector<long long> rowid;
    std::vector<sqlite3_value*> values; // four per row
    Verdicts() = default;
    ~Verdicts();
    Verdicts(const Verdicts&) = delete;
    Verdicts& operator=(const Verdicts&) = delete;
    // The same rows with the same values of the same types.
    bool operator==(const Verdicts& other) const;
};

// The statement that empties every expected punch's verdict, as a review
// finds them after the roster's confirmation. The benchmarks run it on the
// program's connection, so that each side starts from the page cache it had.
inline constexpr const char* kClearVerdicts
    = "UPDATE \"paiban\" SET \"打卡时间\" = NULL, \"审定项\" = '', \"审定值\" = NULL, \"中途加班\" = NULL";

// Reads the verdicts from the container file; false on failure.
bool readVerdicts(const QString& container, Verdicts* verdicts);

class BareReview {
public:
    // The container and the file of the swipe table, attached as the program attaches it.
    BareReview(const QString& container, const QString& swipeFile);
    ~BareReview();
    BareReview(const BareReview&) = delete;
    BareReview& operator=(const BareReview&) = delete;
    bool ok() const { return m_ok; }

    // Reads the roster, the expected punches and the swipes of the period
    // from `from` to `to`, and writes `verdicts` into their rows.
    bool run(const Verdicts& verdicts, const QDate& from, const QDate& to);

private:
    bool exec(const std::string& sql);
    bool prepare(sqlite3_stmt*& s, const char* sql);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_roster = nullptr;
    sqlite3_stmt* m_punches = nullptr;
    sqlite3_stmt* m_swipes = nullptr;
    sqlite3_stmt* m_update = nullptr;
    bool m_ok = false;
};

} // namespace benchsupport
