// The journal import of 100,000 and of 1,000,000 record lines (day files of
// 10,000 records from 20 controllers, 5,000 card orders, half of the cards
// with an order) into a `comeinfo` that holds the rows of the same import
// before, each beside its bare baseline: the same rows written into a table
// of the same columns and indexes by a C loop of prepared SQLite inserts in one
// transaction, the best plain way (the table emptied first, as the import
// does, its indexes dropped and built once after the rows). The peak memory
// of each import is measured in a child process running it alone.
#include "bench/support/bare.h"
#include "monitor/journal.h"
#include "monitor/journalimport.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/maintenance.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPerDay = 10000;
constexpr int kOrders = 5000;
const QDate kFirst(2024, 3, 1);

// What line i of a day file holds.
struct Line {
    int controller; // 100 .. 119
    bool event; // "9" + digit + "!PASSWORD!", else a card record of type "0"
    int digit; // reader digit, or the event's door digit
    int card; // the card number
    int hour, minute;
};

Line lineOf(int i)
{
    return Line { 100 + i / 500, i % 50 == 0, i % 50 == 0 ? i % 4 : i % 8, 100000 + (i * 7919) % (kOrders * 2),
        (i / 60) % 24, i % 60 };
}

// The order of a card: every even card below 100000 + 2 * kOrders; 0 for none.
int orderOf(int card)
{
    const int k = card - 100000;
    return (k % 2 == 0 && k / 2 < kOrders) ? k / 2 + 1 : 0;
}

bool writeJournal(int days)
{
    QDir().mkpath(monitor::rawJournalFolder());
    for (int d = 0; d < days; ++d) {
        const QDate day = kFirst.addDays(d);
        const QByteArray date = day.toString(QStringLiteral("yyMMdd")).toLatin1();
        QByteArray text;
        text.reserve(kPerDay * 24 + 200);
        char buffer[64];
        for (int i = 0; i < kPerDay; ++i) {
            const Line l = lineOf(i);
            if (i % 500 == 0) {
                std::snprintf(buffer, sizeof buffer, "%04d\r\n", l.controller);
                text += buffer;
            }
            if (l.event)
                std::snprintf(
                    buffer, sizeof buffer, "9%d!PASSWORD!%s%02d%02d\r\n", l.digit, date.constData(), l.hour, l.minute);
            else
                std::snprintf(buffer, sizeof buffer, "0%d%010d%s%02d%02d\r\n", l.digit, l.card, date.constData(),
                    l.hour, l.minute);
            text += buffer;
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

void declareTables()
{
    rt::Schema::clear();
    shell::declarePeopleTables();
    shell::declareComeinfo();
    monitor::declareMonitorTables();
}

monitor::ImportOptions optionsFor(int days)
{
    monitor::ImportOptions options;
    options.from = kFirst;
    options.to = kFirst.addDays(days - 1);
    return options;
}

// The bare loop: the same 14 values of every row, made from the line's numbers
// with no more than copying prepared texts.
class BareImport {
public:
    BareImport(int days, const benchsupport::DeferredIndexes& indexes)
        : m_days(days)
        , m_indexes(indexes)
    {
        for (int n = 1; n <= kOrders; ++n) {
            char b[32];
            std::snprintf(b, sizeof b, "%06d", n);
            m_number.emplace_back(b);
            m_name.push_back(QStringLiteral("人員%1").arg(n - 1).toStdString());
            std::snprintf(b, sizeof b, "G%d", n - 1);
            m_job.emplace_back(b);
        }
        for (int d = 0; d < days; ++d)
            m_date.push_back(kFirst.addDays(d).toString(Qt::ISODate).toStdString());
    }

    bool run(sqlite3* db) const
    {
        const std::string sql = "INSERT INTO \"comeinfo\" (\"序号\", \"卡编号\", \"用户编号\", \"用户姓名\", "
                                "\"用户工号\", \"门编号\", \"控制器编号\", \"进出标记\", \"日期\", \"时间\", "
                                "\"日期时间\", \"日期时\", \"打卡进出\", \"事件类型\") "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        static const std::string in = "進門", out = "出門", normal = "正常打卡", password = "密碼開門";
        char card[16], door[8], ctl[8], time[8], stamp[24], digit[2] = { 0, 0 };
        return benchsupport::bareLoop(
            db, "DELETE FROM \"comeinfo\";" + m_indexes.drop, sql, long(m_days) * kPerDay,
            [&](sqlite3_stmt* s, long row) {
                const int d = int(row / kPerDay);
                const Line l = lineOf(int(row % kPerDay));
                const int order = l.event ? 0 : orderOf(l.card);
                auto text = [s](int i, const char* t, int n) { sqlite3_bind_text(s, i, t, n, SQLITE_STATIC); };
                auto str = [&](int i, const std::string& t) { text(i, t.data(), int(t.size())); };
                if (order) {
                    str(1, m_number[order - 1]);
                    str(3, m_number[order - 1]);
                    str(4, m_name[order - 1]);
                    str(5, m_job[order - 1]);
                } else {
                    for (int i : { 1, 3, 4, 5 })
                        text(i, "", 0);
                }
                if (l.event)
                    text(2, "!PASSWORD!", 10);
                else
                    text(2, card, std::snprintf(card, sizeof card, "%010d", l.card));
                text(6, door,
                    std::snprintf(door, sizeof door, "%04d", 4 * l.controller + (l.event ? l.digit : l.digit / 2)));
                text(7, ctl, std::snprintf(ctl, sizeof ctl, "%04d", l.controller));
                if (l.event)
                    text(8, "", 0);
                else
                    str(8, l.digit % 2 == 0 ? in : out);
                str(9, m_date[d]);
                text(10, time, std::snprintf(time, sizeof time, "%02d:%02d", l.hour, l.minute));
                const int n = std::snprintf(stamp, sizeof stamp, "%s %s:00", m_date[d].c_str(), time);
                text(11, stamp, n);
                text(12, stamp, n);
                digit[0] = char('0' + l.digit);
                text(13, l.event ? "" : digit, l.event ? 0 : 1);
                str(14, l.event ? password : normal);
                return true;
            },
            m_indexes.create);
    }

private:
    int m_days;
    benchsupport::DeferredIndexes m_indexes;
    std::vector<std::string> m_number, m_name, m_job, m_date;
};

// One program folder with orders and journal files, and the bare file beside it.
struct Fixture {
    testsupport::TempProgramFolder folder;
    bool ok = false;
    explicit Fixture(int days)
    {
        declareTables();
        ok = rt::Database::open() && addOrders() && writeJournal(days);
    }
    QString bareFile() const { return folder.file(QStringLiteral("bare.db")); }
};

void importJournal(benchmark::State& state)
{
    const int days = int(state.range(0)) / kPerDay;
    Fixture fixture(days);
    if (!fixture.ok) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    const monitor::ImportOptions options = optionsFor(days);
    const QString comeinfo = rt::Database::tableFilePath(QStringLiteral("comeinfo"));
    // The import of the same lines has filled the table once before.
    if (!monitor::importJournal(options).ok) {
        state.SkipWithError("import failed");
        return;
    }
    benchsupport::BareDatabase bare(fixture.bareFile());
    const BareImport loop(days, benchsupport::deferredIndexes(comeinfo, QStringLiteral("comeinfo")));
    if (!bare.copySchema(comeinfo, { QStringLiteral("comeinfo") }) || !loop.run(bare.handle())) {
        state.SkipWithError("bare baseline failed");
        return;
    }
    benchsupport::Pair pair;
    int rows = 0;
    for (auto _ : state) {
        bool ok = true;
        const double b = benchsupport::seconds([&] { ok = loop.run(bare.handle()); });
        const double p = benchsupport::seconds([&] {
            const monitor::ImportResult r = monitor::importJournal(options);
            ok = ok && r.ok;
            rows = r.rows;
        });
        if (!ok)
            state.SkipWithError("import failed");
        pair.add(p, b);
        state.SetIterationTime(p);
    }
    if (bare.differences(comeinfo, QStringLiteral("comeinfo"), QStringLiteral("*")) != 0)
        state.SkipWithError("the bare loop wrote other rows than the import");
    pair.report(state);
    state.counters["rows"] = rows;
    // The child imports the same files over the rows the runs above left.
    rt::Database::close();
    state.counters["peak_MB"] = benchsupport::childPeakMegabytes(
        { QStringLiteral("--import-child"), fixture.folder.path(), QString::number(days) });
}
BENCHMARK(importJournal)->Arg(100000)->Arg(1000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child of the memory figure: imports the day files of the folder once.
int importChild(const QString& folder, int days)
{
    rt::setProgramFolder(folder);
    declareTables();
    if (!rt::Database::open())
        return 1;
    if (!monitor::importJournal(optionsFor(days)).ok)
        return 1;
    rt::Database::close();
    std::printf("%.0f\n", benchsupport::ownPeakKilobytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0)
        return importChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
