// The automatic review of a month: 5,000 persons x 31 days of a two-period
// shift (155,000 roster rows, 620,000 expected punches) with four swipes a day
// (620,000 swipes), beside a bare read of the same roster, expected-punch and
// swipe rows.
#include "attendance/review/autoreview.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPersons = 5000;
constexpr int kDays = 31;
const QDate kFirst(2026, 12, 1);

struct Site {
    testsupport::TempProgramFolder folder;
    bool ok = false;
};

bool seed()
{
    rt::Schema::clear();
    shell::declarePeopleTables();
    attendance::rules::declareRulesTables();
    attendance::rules::declareRosterTables();
    monitor::declareMonitorTables();
    attendance::review::declareReviewViews();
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
        insert.prepare(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"班别\") VALUES (?, ?, ?)"));
        for (int i = 1; i <= kPersons; ++i) {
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
    for (int i = 1; i <= kPersons; ++i) {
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

std::unique_ptr<Site> g_site;

Site& site()
{
    if (!g_site) {
        g_site = std::make_unique<Site>();
        g_site->ok = seed();
    }
    return *g_site;
}

// Every field the review reads, read once: no review.
qint64 bareRead()
{
    qint64 touched = 0;
    const QStringList queries {
        QStringLiteral("SELECT rowid, \"用户编号\", \"日期\", \"新班别\", \"节假上班\", \"time1\", \"time2\", \"time3\", "
                       "\"time4\", \"time5\", \"time6\", \"time7\", \"time8\" FROM \"yplanwork\" ORDER BY rowid"),
        QStringLiteral("SELECT rowid, \"用户编号\", \"考勤日期\", \"考勤时间\", \"打卡时间\", \"审定项\", \"审定值\", "
                       "\"中途加班\" FROM \"paiban\" ORDER BY rowid"),
        QStringLiteral("SELECT \"用户编号\", \"日期时间\" FROM \"comeinfo1\""),
    };
    for (const QString& sql : queries) {
        QSqlQuery query(rt::Database::db());
        query.setForwardOnly(true);
        query.exec(sql);
        const int fields = query.record().count();
        while (query.next()) {
            for (int i = 0; i < fields; ++i)
                touched += query.value(i).toString().size();
        }
    }
    return touched;
}

void clearVerdicts()
{
    rt::Database::exec(QStringLiteral("UPDATE \"paiban\" SET \"打卡时间\" = NULL, \"审定项\" = '', \"审定值\" = NULL, "
                                      "\"中途加班\" = NULL"));
}

void bareReadMonth(benchmark::State& state)
{
    if (!site().ok) {
        state.SkipWithError("seeding failed");
        return;
    }
    attendance::review::setReviewPeriod(attendance::review::reviewPeriod());
    for (auto _ : state)
        benchmark::DoNotOptimize(bareRead());
}
BENCHMARK(bareReadMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

void reviewMonth(benchmark::State& state)
{
    if (!site().ok) {
        state.SkipWithError("seeding failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        clearVerdicts();
        state.ResumeTiming();
        const attendance::review::ReviewResult r = attendance::review::runAutomaticReview();
        if (!r.clean() || r.rowsStored != kPersons * kDays * 4)
            state.SkipWithError("the review failed");
    }
}
BENCHMARK(reviewMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The database closes before its folder goes.
    rt::Database::close();
    g_site.reset();
    return 0;
}
