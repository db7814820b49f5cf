// The automatic review of a month: 1,000 and 5,000 persons x 31 days of a
// two-period shift (31,000 and 155,000 roster rows, four expected punches a
// day) with four swipes a day, beside its bare baseline: a C loop of prepared
// SQLite statements on its own connection to the same files (the same page
// cache, the same indexes) that reads the same roster, expected-punch and
// swipe rows and writes the same verdicts into the same rows in one
// transaction. The peak memory of each review is measured in a child process
// running it alone: it should not grow with the number of persons.
#include "attendance/review/autoreview.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "bench/support/bare.h"
#include "bench/support/barereview.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kDays = 31;
const QDate kFirst(2026, 12, 1);

void declareTables()
{
    rt::Schema::clear();
    shell::declarePeopleTables();
    attendance::rules::declareRulesTables();
    attendance::rules::declareRosterTables();
    monitor::declareMonitorTables();
    attendance::review::declareReviewViews();
}

bool seed(int persons)
{
    declareTables();
    if (!rt::Database::open())
        return false;
    {
        rt::Transaction tx;
        if (!rt::Database::exec(QStringLiteral(
                "INSERT INTO \"planwork\"(\"班别\", \"类型\", \"时间段一\", \"时间段二\", \"中途休息\", \"中途加班\", "
                "\"加班标记\", \"下班免打卡\", \"直落加班\") VALUES ('D   ', '20', '08:00-12:00', '13:00-17:00', "
                "'0-0-0', '0-0-0', '0-0-0', 'N-N-N', 'N-N-N')")))
            return false;
        QSqlQuery insert(rt::Database::db());
        insert.prepare(
            QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"班别\") VALUES (?, ?, ?)"));
        for (int i = 1; i <= persons; ++i) {
            insert.bindValue(0, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            insert.bindValue(1, QStringLiteral("人員%1").arg(i));
            insert.bindValue(2, QStringLiteral("D   "));
            if (!insert.exec())
                return false;
        }
        if (!tx.commit())
            return false;
    }
    if (!attendance::rules::refillRoster(kFirst, kFirst.addDays(kDays)).ok || !attendance::rules::confirmRoster().ok)
        return false;
    rt::Transaction tx;
    QSqlQuery insert(rt::Database::db());
    insert.prepare(QStringLiteral("INSERT INTO %1(\"用户编号\", \"日期\", \"时间\", \"日期时间\") VALUES (?, ?, ?, ?)")
                       .arg(rt::Database::qualified(QStringLiteral("comeinfo"))));
    // Arrivals and departures around each period, a few minutes apart from person to person.
    const char* const times[4] = { "07:5%1", "12:0%1", "12:5%1", "17:0%1" };
    for (int i = 1; i <= persons; ++i) {
        const QString person = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        for (int d = 0; d < kDays; ++d) {
            const QString day = kFirst.addDays(d).toString(Qt::ISODate);
            for (const char* t : times) {
                const QString time = QString::fromLatin1(t).arg(i % 10);
                insert.bindValue(0, person);
                insert.bindValue(1, day);
                insert.bindValue(2, time);
                insert.bindValue(3, QString(day + QLatin1Char(' ') + time + QStringLiteral(":00")));
                if (!insert.exec())
                    return false;
            }
        }
    }
    return tx.commit();
}

bool clearVerdicts()
{
    return rt::Database::exec(QString::fromUtf8(benchsupport::kClearVerdicts));
}

// Every expected punch with its verdict fields, to compare two runs.
QStringList verdictRows()
{
    return testsupport::rowsOf(QStringLiteral("SELECT rowid, \"打卡时间\", \"审定项\", typeof(\"审定值\"), \"审定值\", "
                                              "typeof(\"中途加班\"), \"中途加班\" FROM \"paiban\" ORDER BY rowid"));
}

void reviewMonth(benchmark::State& state)
{
    const int persons = int(state.range(0));
    testsupport::TempProgramFolder folder;
    if (!seed(persons)) {
        state.SkipWithError("seeding failed");
        return;
    }
    const attendance::review::ReviewPeriod period = attendance::review::reviewPeriod();
    // The program's verdicts, which the bare loop writes again.
    const attendance::review::ReviewResult first = attendance::review::runAutomaticReview();
    benchsupport::Verdicts verdicts;
    if (!first.clean() || first.rowsStored != persons * kDays * 4
        || !benchsupport::readVerdicts(rt::Database::containerPath(), &verdicts)) {
        state.SkipWithError("the review failed");
        return;
    }
    const QStringList expected = verdictRows();
    benchsupport::BareReview bare(
        rt::Database::containerPath(), rt::Database::tableFilePath(QStringLiteral("comeinfo")));
    if (!bare.ok()) {
        state.SkipWithError("the bare connection could not be made");
        return;
    }
    benchsupport::Pair pair;
    for (auto _ : state) {
        bool ok = clearVerdicts();
        const double b
            = benchsupport::seconds([&] { ok = ok && bare.run(verdicts, period.dStartDate, period.dEndDate); });
        ok = ok && verdictRows() == expected && clearVerdicts();
        attendance::review::ReviewResult r;
        const double p = benchsupport::seconds([&] { r = attendance::review::runAutomaticReview(); });
        if (!ok || !r.clean() || r.rowsStored != first.rowsStored || verdictRows() != expected)
            state.SkipWithError("the bare loop or the review wrote other verdicts");
        pair.add(p, b);
        state.SetIterationTime(p);
    }
    pair.report(state);
    state.counters["punches"] = first.rowsStored;
    // The child reviews the same month over verdicts cleared again.
    clearVerdicts();
    rt::Database::close();
    state.counters["peak_MB"] = benchsupport::childPeakMegabytes({ QStringLiteral("--review-child"), folder.path() });
}
BENCHMARK(reviewMonth)->Arg(1000)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child of the memory figure: reviews the month of the folder once.
int reviewChild(const QString& folder)
{
    rt::setProgramFolder(folder);
    declareTables();
    if (!rt::Database::open() || !attendance::review::runAutomaticReview().clean())
        return 1;
    rt::Database::close();
    std::printf("%.0f\n", benchsupport::ownPeakKilobytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--review-child") == 0)
        return reviewChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
