#pragma once

// The automatic review: walks the roster `yplanwork` once in stored order,
// keeps the expected punches `paiban` in step with the pointer `lnR`, sorts
// each person's swipes of the period (the view `comeinfo1`) into the punch
// windows of the day's shift and judges every segment through `ccheckin`.

#include "attendance/review/checkin.h"
#include "attendance/rules/roster.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace attendance::review {

// The rules nT1 … nT7 from MENJIN.INI [checking-in] lcValue1 … lcValue7: the
// first six read through 3 characters, the unit through 2; a missing key or a
// text that is not a number reads 0.
ReviewRules readReviewRules();

// The parameters of `comeinfo1`: the period's first day and the day after its
// last, both today when no period is set (missing, "無", or an impossible date).
struct ReviewPeriod {
    QDate dStartDate;
    QDate dEndDate;
};
ReviewPeriod reviewPeriod();

// Declares the view `comeinfo1`: the swipes of `comeinfo` dated from dStartDate
// to dEndDate, both included, each person's rows together.
void declareReviewViews();
// Sets the view's parameters for this connection.
bool setReviewPeriod(const ReviewPeriod& period, QString* error = nullptr);

// Whether the view holds any swipe of the period set for this connection;
// nullopt, with the reason, when it cannot be read.
std::optional<bool> periodHasSwipes(QString* error = nullptr);

// One roster day that the run could not judge.
struct ReviewFailure {
    QString person; // `用户编号`
    QDate day;
    QString reason;
};

struct ReviewResult {
    bool noSwipes = false; // the view was empty: the run refused and changed nothing
    int rosterRows = 0; // roster rows walked
    int rowsStored = 0; // expected-punch rows whose verdict fields changed
    // Days that could not be judged: the first kKeptFailures of them, and how many there were.
    static constexpr int kKeptFailures = 200;
    QList<ReviewFailure> failures;
    int failureCount = 0;
    // The run stopped: a read or a write failed, and nothing of it was stored.
    QString error;
    bool clean() const { return !noSwipes && error.isEmpty() && failureCount == 0; }
    void fail(const ReviewFailure& f);
};

// Runs the review over the swipes of the view, as the period of this connection
// sets it, and the given rules: purges the roster's marked rows and judges
// every roster row, person by person, in one transaction. Days that cannot be
// judged (their shift is missing, or their expected punches do not fit it) are
// passed over with `lnR` moved past that day's expected punches, and named in
// the result. A failed read or write stops the run and takes back all of it,
// the purge included. The caller holds `yplanwork` exclusively.
ReviewResult autoReview(const ReviewRules& rules, const rules::Progress& progress = {});

// The whole automatic review over the database for the configured period and
// rules: sets the view's period and runs autoReview.
ReviewResult runAutomaticReview(const rules::Progress& progress = {});

// The text that ends a run that had failures: what failed, person, day and
// reason, at most `shown` of them.
QString failureMessage(const ReviewResult& result, int shown = 20);

} // namespace attendance::review
