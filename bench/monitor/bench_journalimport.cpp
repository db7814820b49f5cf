// The journal import of 100,000 record lines (ten day files of 10,000 records
// from 20 controllers, 5,000 card orders), replacing an import of the same size.
#include "monitor/journal.h"
#include "monitor/journalimport.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "shell/maintenance.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDays = 10;
constexpr int kPerDay = 10000;
constexpr int kOrders = 5000;

bool writeJournal(const QDate& first)
{
    for (int d = 0; d < kDays; ++d) {
        const QDate day = first.addDays(d);
        QByteArray text;
        for (int i = 0; i < kPerDay; ++i) {
            if (i % 500 == 0)
                text += QByteArray::number(100 + (i / 500)).rightJustified(4, '0') + "\r\n";
            const int card = 100000 + (i * 7919) % (kOrders * 2); // half of them have an order
            const QString record = (i % 50 == 0)
                ? QStringLiteral("9%1!PASSWORD!").arg(i % 4)
                : QStringLiteral("0%1%2").arg(i % 8).arg(card, 10, 10, QLatin1Char('0'));
            text += (record + day.toString(QStringLiteral("yyMMdd"))
                        + QStringLiteral("%1%2")
                              .arg((i / 60) % 24, 2, 10, QLatin1Char('0'))
                              .arg(i % 60, 2, 10, QLatin1Char('0')))
                        .toLatin1()
                + "\r\n";
        }
        QFile f(monitor::rawJournalPath(day));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return false;
    }
    return true;
}

bool addOrders()
{
    rt::Transaction tx;
    for (int i = 0; i < kOrders; ++i) {
        const QString n = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        if (!rt::Database::exec(
                QStringLiteral("INSERT INTO orders (\"卡编号\", \"序号\", \"用户编号\", \"用户姓名\", \"用户工号\") "
                               "VALUES (?, ?, ?, ?, ?)"),
                { QStringLiteral("%1").arg(100000 + 2 * i, 10, 10, QLatin1Char('0')), n, n,
                    QStringLiteral("人員%1").arg(i), QStringLiteral("G%1").arg(i) }))
            return false;
    }
    return tx.commit();
}

void importHundredThousandLines(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    rt::Schema::clear();
    shell::declarePeopleTables();
    shell::declareComeinfo();
    monitor::declareMonitorTables();
    QDir().mkpath(monitor::rawJournalFolder());
    const QDate first(2024, 3, 1);
    if (!rt::Database::open() || !addOrders() || !writeJournal(first)) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    monitor::ImportOptions options;
    options.from = first;
    options.to = first.addDays(kDays - 1);
    int rows = 0;
    for (auto _ : state) {
        const monitor::ImportResult r = monitor::importJournal(options);
        if (!r.ok)
            state.SkipWithError("import failed");
        rows = r.rows;
    }
    state.counters["rows"] = rows;
    state.counters["rows/s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    rt::Database::close();
}
BENCHMARK(importHundredThousandLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same import into an empty table: the cost of reading, resolving and inserting alone.
void importIntoAnEmptyTable(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    rt::Schema::clear();
    shell::declarePeopleTables();
    shell::declareComeinfo();
    monitor::declareMonitorTables();
    QDir().mkpath(monitor::rawJournalFolder());
    const QDate first(2024, 3, 1);
    if (!rt::Database::open() || !addOrders() || !writeJournal(first)) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    monitor::ImportOptions options;
    options.from = first;
    options.to = first.addDays(kDays - 1);
    for (auto _ : state) {
        state.PauseTiming();
        rt::Database::zap(QStringLiteral("comeinfo"));
        state.ResumeTiming();
        if (!monitor::importJournal(options).ok)
            state.SkipWithError("import failed");
    }
    rt::Database::close();
}
BENCHMARK(importIntoAnEmptyTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
