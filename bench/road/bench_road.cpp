// The whole road of a month's swipes at scale, in one run: 5,000 persons on a
// two-period shift, 31 days, four swipes a day (620,000 records) held by ten
// network controllers of the simulator. Each step of the program is timed
// beside a bare baseline of the same I/O in the same run:
//
//   collection  the library's record transfer of every controller written to a
//               file, without the journal, its transfer notes and progress
//   import      the rows of the same journal lines (each card's order looked
//               up) inserted by a C loop into a table of the same columns and
//               indexes, built once after the rows, one transaction
//   review      a C loop of prepared statements on a connection of its own
//               reading the roster, expected punches and the period's swipes,
//               and writing the verdicts the program wrote into the same rows
//               (cleared again first), one transaction
//   summary     a C loop on a connection of its own reading the persons,
//               expected punches and registrations, and inserting the
//               summary's rows as the program wrote them into a table of the
//               same columns and indexes, one transaction
//   payroll     a C loop reading the staff columns and inserting a row per
//               person into a sheet of the same columns and indexes, reading
//               the summary, writing the values the program computed into
//               every row, and copying the sheet into a file of its own (the
//               month's snapshot)
//
//   bench_road [persons]   (default 5000; a smaller number for a quick look)
#include "attendance/review/autoreview.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/shifts.h"
#include "bench/support/bare.h"
#include "bench/support/barereview.h"
#include "bench/support/baresummary.h"
#include "devices/exchange.h"
#include "devices/registry.h"
#include "monitor/collection.h"
#include "monitor/journal.h"
#include "monitor/journalimport.h"
#include "monitor/recordview.h"
#include "payroll/payrollsheet.h"
#include "payroll/salarycompute.h"
#include "payroll/snapshots.h"
#include "payroll/summary.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/zq.h"
#include "tests/payroll/salaryfixture.h"
#include "tests/support/simulatedsite.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <unordered_map>

void registerSubsystems(); // generated: every subsystem in build order

using testsupport::SimulatedSite;

namespace {

constexpr int kControllers = 10;
constexpr int kDays = 31;
const QDate kFirst(2026, 11, 1);
const QString kShift = QStringLiteral("A1");

int g_persons = 5000;

QString personId(int p)
{
    return QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
}

QString cardOf(int p)
{
    return QStringLiteral("%1").arg(1000000 + p, 10, 10, QLatin1Char('0'));
}

// Each controller's records in the order it took them: day by day, swipe by
// swipe, its persons a minute or so apart.
QList<QByteArray> recordsOf(int controller)
{
    QList<QByteArray> records;
    const int per = g_persons / kControllers;
    const int first = controller * per;
    const int last = controller == kControllers - 1 ? g_persons : first + per;
    static const int at[4] = { 7 * 60 + 50, 12 * 60 + 1, 12 * 60 + 50, 17 * 60 + 1 };
    for (int d = 0; d < kDays; ++d) {
        const QByteArray day = kFirst.addDays(d).toString(QStringLiteral("yyMMdd")).toLatin1();
        for (int s = 0; s < 4; ++s) {
            for (int p = first; p < last; ++p) {
                const int minute = at[s] + p % 9;
                records << "0" + QByteArray::number(s % 2) + cardOf(p).toLatin1() + day
                        + QByteArray::number(minute / 60).rightJustified(2, '0')
                        + QByteArray::number(minute % 60).rightJustified(2, '0');
            }
        }
    }
    return records;
}

// The controllers' state files, holding their records, written while the simulator is stopped.
bool writeControllerStates(const QString& stateDir)
{
    QDir().mkpath(stateDir);
    for (int c = 0; c < kControllers; ++c) {
        QJsonArray list;
        for (const QByteArray& r : recordsOf(c))
            list.append(QString::fromLatin1(r));
        QFile f(QDir(stateDir).filePath(QStringLiteral("%1.json").arg(c + 1, 4, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)
            || f.write(
                   QJsonDocument(QJsonObject { { QStringLiteral("records"), list } }).toJson(QJsonDocument::Compact))
                < 0)
            return false;
    }
    return true;
}

bool fail(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_road: %s %s\n", what, qPrintable(why));
    return false;
}

// Persons, card orders, the shift, the controllers and doors, and the
// roster of the month with its expected punches, through the program's code
// where it has a bulk path and directly where only a screen adds rows.
bool seedProgram(const SimulatedSite& site)
{
    attendance::rules::ShiftInput shift;
    shift.code = kShift;
    shift.description = QStringLiteral("日班");
    shift.periods = 2;
    shift.period[0].start = QTime(8, 0);
    shift.period[0].end = QTime(12, 0);
    shift.period[1].start = QTime(13, 0);
    shift.period[1].end = QTime(17, 0);
    if (!attendance::rules::appendShift(attendance::rules::encodeShift(shift)))
        return fail("the shift");
    {
        rt::Transaction tx;
        QSqlQuery person(rt::Database::db());
        person.prepare(
            QStringLiteral("INSERT INTO \"customer\" (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门名称\", "
                           "\"人员类别\", \"班别\", \"使用标记\") VALUES (?, ?, ?, ?, '正式工', ?, 1)"));
        QSqlQuery order(rt::Database::db());
        order.prepare(QStringLiteral("INSERT INTO %1 (\"卡编号\", \"序号\", \"用户编号\", \"用户姓名\", \"用户工号\", "
                                     "\"状态\") VALUES (?, ?, ?, ?, ?, '註冊')")
                          .arg(rt::Database::qualified(QStringLiteral("orders"))));
        for (int p = 0; p < g_persons; ++p) {
            const QString id = personId(p);
            const QString name = QStringLiteral("人員%1").arg(p + 1);
            const QString job = QStringLiteral("G%1").arg(p + 1);
            person.addBindValue(id);
            person.addBindValue(name);
            person.addBindValue(job);
            person.addBindValue(QStringLiteral("部門%1").arg(p % 20));
            person.addBindValue(attendance::rules::shiftCode(kShift));
            order.addBindValue(cardOf(p));
            order.addBindValue(id);
            order.addBindValue(id);
            order.addBindValue(name);
            order.addBindValue(job);
            if (!person.exec() || !order.exec())
                return fail("a person", person.lastError().text() + order.lastError().text());
        }
        if (!tx.commit())
            return fail("the persons");
    }
    devices::Registry registry;
    QString error;
    if (!registry.load(&error))
        return fail("the register", error);
    for (int c = 1; c <= kControllers; ++c) {
        const QString number = QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0'));
        if (!registry.setControllerMode(c, QStringLiteral("1")) || !registry.setControllerIp(c, site.ip(number))
            || !registry.setDoorInUse(4 * c, true))
            return fail("a controller");
    }
    rt::EngineError e;
    if (!registry.store(&e))
        return fail("the register", e.text);
    const attendance::rules::RefillResult roster = attendance::rules::refillRoster(kFirst, kFirst.addDays(kDays));
    if (!roster.ok)
        return fail("the roster", roster.error);
    const attendance::rules::ConfirmResult confirmed = attendance::rules::confirmRoster();
    if (!confirmed.ok)
        return fail("the roster's confirmation", confirmed.error);
    return true;
}

// Where the baselines leave what they read, so that reading is not skipped.
volatile qint64 g_touched = 0;

// The library's transfer of every controller, each record line written to a
// plain buffered file, synced once per controller as the collection does.
qint64 bareCollection(const QStringList& ips, const QString& path)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return -1;
    qint64 moved = 0;
    bool synced = true;
    char record[monitor::kRecordLength + 1];
    for (const QString& ip : ips) {
        const QByteArray devNo = ip.toLatin1();
        if (ZqOpenCommPort("NET", 1868) <= 0)
            continue;
        int32_t count = 0;
        if (ZqReadAllRecord(devNo.constData(), 0, &count) == 1 && count > 0) {
            std::fwrite(devNo.constData(), 1, 4, out);
            std::fwrite("\r\n", 1, 2, out);
            for (int32_t i = 0; i < count && ZqReadRecord(record) == 1; ++i, ++moved) {
                std::fwrite(record, 1, monitor::kRecordLength, out);
                std::fwrite("\r\n", 1, 2, out);
            }
            synced = synced && std::fflush(out) == 0 && ::fdatasync(::fileno(out)) == 0;
            ZqReadRecord(record);
        }
        ZqCloseCommPort();
    }
    std::fclose(out);
    return synced ? moved : -1;
}

// The journal's card records turned into the rows the import writes, by a C
// loop of prepared SQLite inserts in one transaction into a table of the same
// columns and indexes, the indexes dropped before the rows and built once after
// them: each card's order read first, then every record line sliced into its
// fields. The road's journal holds only normal card records ("0").
qint64 bareImport(const QString& journal, benchsupport::BareDatabase* bare)
{
    struct Owner {
        std::string sequence, person, name, number;
    };
    std::unordered_map<std::string, Owner> owners;
    benchsupport::Rows orders;
    if (!benchsupport::readRows(rt::Database::containerPath(),
            "SELECT \"卡编号\", \"序号\", \"用户编号\", \"用户姓名\", \"用户工号\" FROM \"orders\" ORDER BY "
                + monitor::cardOrderPrecedence().toStdString(),
            &orders))
        return -1;
    for (long i = 0; i < orders.size(); ++i) {
        const std::string* f = &orders.text[size_t(i * orders.columns)];
        owners.emplace(f[0], Owner { f[1], f[2], f[3], f[4] });
    }
    const benchsupport::DeferredIndexes indexes = benchsupport::deferredIndexes(
        rt::Database::tableFilePath(QStringLiteral("comeinfo")), QStringLiteral("comeinfo"));
    FILE* in = std::fopen(QFile::encodeName(journal).constData(), "rb");
    if (!in)
        return -1;
    const std::string sql = "INSERT INTO \"comeinfo\" (\"序号\", \"卡编号\", \"用户编号\", \"用户姓名\", \"用户工号\", "
                            "\"门编号\", \"控制器编号\", \"进出标记\", \"日期\", \"时间\", \"日期时间\", \"日期时\", "
                            "\"打卡进出\", \"事件类型\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    static const std::string in1 = "進門", out1 = "出門", normal = "正常打卡";
    const Owner nobody;
    char line[256], controller[8] = {}, door[8], date[16], time[8], stamp[24];
    qint64 rows = 0;
    bool ok = bare->exec("BEGIN; DELETE FROM \"comeinfo\";" + indexes.drop);
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(bare->handle(), sql.c_str(), -1, &insert, nullptr) == SQLITE_OK;
    while (ok && std::fgets(line, sizeof line, in)) {
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = 0;
        if (n == size_t(monitor::kControllerLineLength)) {
            std::memcpy(controller, line, 5);
            continue;
        }
        if (n < size_t(monitor::kRecordLength))
            continue;
        const int digit = line[1] - '0';
        const std::string card(line + 2, 10);
        const auto found = owners.find(card);
        const Owner& o = found == owners.end() ? nobody : found->second;
        std::snprintf(door, sizeof door, "%04d", 4 * std::atoi(controller) + digit / 2);
        std::snprintf(date, sizeof date, "20%.2s-%.2s-%.2s", line + 12, line + 14, line + 16);
        std::snprintf(time, sizeof time, "%.2s:%.2s", line + 18, line + 20);
        std::snprintf(stamp, sizeof stamp, "%.10s %.5s:00", date, time);
        auto text = [insert](int i, const char* t, int size) { sqlite3_bind_text(insert, i, t, size, SQLITE_STATIC); };
        auto str = [&text](int i, const std::string& t) { text(i, t.data(), int(t.size())); };
        str(1, o.sequence);
        str(2, card);
        str(3, o.person);
        str(4, o.name);
        str(5, o.number);
        text(6, door, 4);
        text(7, controller, 4);
        str(8, digit % 2 == 0 ? in1 : out1);
        text(9, date, 10);
        text(10, time, 5);
        text(11, stamp, 19);
        text(12, stamp, 19);
        text(13, line + 1, 1);
        str(14, normal);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        ++rows;
    }
    sqlite3_finalize(insert);
    std::fclose(in);
    ok = ok && bare->exec(indexes.create + "COMMIT");
    if (!ok)
        bare->exec("ROLLBACK");
    return ok ? rows : -1;
}

// The review's reads of the roster, the expected punches and the period's
// swipes, and `verdicts` written into their rows, on a connection of its own.
qint64 bareReview(const benchsupport::Verdicts& verdicts)
{
    const attendance::review::ReviewPeriod period = attendance::review::reviewPeriod();
    benchsupport::BareReview bare(
        rt::Database::containerPath(), rt::Database::tableFilePath(QStringLiteral("comeinfo")));
    return bare.ok() && bare.run(verdicts, period.dStartDate, period.dEndDate) ? qint64(verdicts.rowid.size()) : -1;
}

// The sheet's I/O without the computation, on connections of its own: the
// staff columns of every person read and inserted into a sheet of the same
// columns and indexes; the summary read; the computed columns of every row
// written with the values the program computed; the sheet copied whole into a
// file of its own.
qint64 barePayroll(benchsupport::BareDatabase* bare, const benchsupport::Rows& computed,
    const std::string& computedColumns, const QString& snapshotPath)
{
    std::string staff, marks;
    for (const QString& c : payroll::staffColumns()) {
        staff += (staff.empty() ? "" : ", ") + rt::q(c).toStdString();
        marks += marks.empty() ? "?" : ", ?";
    }
    std::string update = "UPDATE \"rygztemp\" SET ";
    {
        const QStringList names = QString::fromStdString(computedColumns).split(QStringLiteral(", "));
        for (int i = 0; i < names.size(); ++i)
            update += names.at(i).toStdString() + (i + 1 < names.size() ? " = ?, " : " = ?");
    }
    update += " WHERE rowid = ?";
    sqlite3* source = nullptr;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* insert = nullptr;
    long long touched = 0;
    qint64 rows = 0;
    bool ok = benchsupport::openConnection(rt::Database::containerPath(), &source, true) == SQLITE_OK
        && sqlite3_prepare_v2(
               source, ("SELECT " + staff + " FROM \"customer\" ORDER BY rowid").c_str(), -1, &read, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(bare->handle(),
               ("INSERT INTO \"rygztemp\" (" + staff + ") VALUES (" + marks + ")").c_str(), -1, &insert, nullptr)
            == SQLITE_OK
        && bare->exec("BEGIN; DELETE FROM \"rygztemp\"");
    const int columns = read ? sqlite3_column_count(read) : 0;
    while (ok && sqlite3_step(read) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(insert, c + 1, sqlite3_column_value(read, c));
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        ++rows;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(insert);
    ok = ok && bare->exec("COMMIT")
        && benchsupport::readThrough(source, { "SELECT * FROM \"kqhzlb3\" ORDER BY rowid" }, &touched)
        && bare->exec("BEGIN") && benchsupport::replay(bare->handle(), update, computed) && bare->exec("COMMIT");
    sqlite3_close(source);
    QFile::remove(snapshotPath);
    ok = ok && benchsupport::attach(bare->handle(), snapshotPath, "snap")
        && bare->exec("CREATE TABLE snap.gz AS SELECT * FROM \"rygztemp\"") && bare->exec("DETACH DATABASE snap");
    g_touched = touched;
    return ok ? rows : -1;
}

struct Timed {
    double seconds = 0;
    qint64 count = 0;
};

template <typename F> Timed timed(F&& f)
{
    QElapsedTimer t;
    t.start();
    Timed r;
    r.count = f();
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    return r;
}

struct Line {
    const char* step;
    Timed ours;
    Timed bare;
    const char* goal;
};

void print(const Line& l)
{
    std::printf("%-11s %9.2f s %9.2f s %7.2fx %10lld %10lld  %s\n", l.step, l.ours.seconds, l.bare.seconds,
        l.bare.seconds > 0 ? l.ours.seconds / l.bare.seconds : 0.0, static_cast<long long>(l.ours.count),
        static_cast<long long>(l.bare.count), l.goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_persons = std::max(kControllers, QString::fromLocal8Bit(argv[1]).toInt());
    testsupport::TempProgramFolder folder;
    const QString stateDir = folder.file(QStringLiteral("site"));
    QList<SimulatedSite::Controller> controllers;
    for (int c = 1; c <= kControllers; ++c)
        controllers << SimulatedSite::net(QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0')));
    SimulatedSite site(controllers, { 1000, 200, 2 }, stateDir);

    QElapsedTimer setup;
    setup.start();
    if (!writeControllerStates(stateDir) || !site.start())
        return fail("the simulator", site.error()), 1;
    if (!shell::bindZq(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/libbrellix.so")))
        return fail("the controllers' library"), 1;
    rt::Schema::clear();
    registerSubsystems();
    QString error;
    if (!rt::Database::open(&error))
        return fail("the database", error), 1;
    if (!seedProgram(site))
        return 1;
    const qint64 records = qint64(g_persons) * kDays * 4;
    std::printf("%d persons, %d days, %lld swipes on %d network controllers; set up in %.1f s\n\n", g_persons, kDays,
        static_cast<long long>(records), kControllers, double(setup.elapsed()) / 1000);
    std::printf("%-11s %11s %11s %8s %10s %10s  %s\n", "step", "program", "bare", "ratio", "rows", "bare rows", "goal");

    // Collection: the bare transfer first, then the simulator is given its records again.
    QStringList ips;
    for (const SimulatedSite::Controller& c : controllers)
        ips << site.ip(c.number);
    Line collection { "collection", {}, {}, "-" };
    collection.bare = timed([&] { return bareCollection(ips, folder.file(QStringLiteral("bare-journal.txt"))); });
    site.stop();
    if (!writeControllerStates(stateDir) || !site.start())
        return fail("the simulator's second start", site.error()), 1;
    monitor::CollectionResult collected;
    collection.ours = timed([&] {
        monitor::CollectionRun run;
        run.baudRate = 9600;
        collected = monitor::collectRecords(devices::controllerItemsInUse(), run);
        return qint64(collected.records);
    });
    print(collection);
    if (collected.records != records)
        return fail("the collection", QStringLiteral("%1 of %2 records").arg(collected.records).arg(records)), 1;

    Line importing { "import", {}, {}, "1.5x" };
    benchsupport::BareDatabase bareImportFile(folder.file(QStringLiteral("bare-comeinfo.db")));
    if (!bareImportFile.copySchema(
            rt::Database::tableFilePath(QStringLiteral("comeinfo")), { QStringLiteral("comeinfo") }))
        return fail("the import's baseline"), 1;
    {
        // The best of three turns each, both over the rows of the turn before
        // from the second on: one import takes seconds, and a single one
        // measures the machine's load as much as the import.
        rt::TableUse comeinfo(QStringLiteral("comeinfo"), true);
        monitor::ImportOptions options;
        options.from = options.to = QDate::currentDate();
        for (int turn = 0; turn < 3; ++turn) {
            const Timed bare = timed([&] { return bareImport(collected.journal, &bareImportFile); });
            const Timed ours = timed([&] {
                const monitor::ImportResult r = monitor::importJournal(options);
                return r.ok ? qint64(r.rows) : -1;
            });
            if (turn == 0 || bare.seconds < importing.bare.seconds)
                importing.bare = bare;
            if (turn == 0 || ours.seconds < importing.ours.seconds)
                importing.ours = ours;
        }
    }
    print(importing);
    if (importing.ours.count != records)
        return fail("the import"), 1;
    if (bareImportFile.differences(
            rt::Database::tableFilePath(QStringLiteral("comeinfo")), QStringLiteral("comeinfo"), QStringLiteral("*"))
        != 0)
        return fail("the import's baseline", QStringLiteral("wrote other rows than the import")), 1;

    Line review { "review", {}, {}, "3x" };
    {
        rt::TableUse roster(QStringLiteral("yplanwork"), true);
        review.ours = timed([] {
            const attendance::review::ReviewResult r = attendance::review::runAutomaticReview();
            return r.clean() ? qint64(r.rowsStored) : -1;
        });
    }
    // Every swipe lies on time: two normal periods a day.
    if (review.ours.count <= 0
        || rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"paiban\" WHERE \"审定项\" = '正常'"))
                .toLongLong()
            != records / 2)
        return fail("the review"), 1;
    // The baseline writes the program's verdicts again over verdicts cleared
    // first, and must leave the rows as the program left them.
    const QString container = rt::Database::containerPath();
    benchsupport::Verdicts verdicts;
    if (!benchsupport::readVerdicts(container, &verdicts)
        || !rt::Database::exec(QString::fromUtf8(benchsupport::kClearVerdicts)))
        return fail("the review's verdicts"), 1;
    review.bare = timed([&] { return bareReview(verdicts); });
    print(review);
    benchsupport::Verdicts again;
    if (review.bare.count < 0 || !benchsupport::readVerdicts(container, &again) || !(again == verdicts))
        return fail("the review's baseline"), 1;

    Line summary { "summary", {}, {}, "2x" };
    summary.ours = timed([] {
        const payroll::SummaryResult r
            = payroll::runSummary(payroll::derivedPeriodText(payroll::kSummaryPeriod), payroll::readNightSnack());
        return r.ok ? qint64(r.persons) : -1;
    });
    {
        // The baseline writes the summary's rows as the program wrote them.
        benchsupport::BareSummary bare(container, folder.file(QStringLiteral("bare-summary.db")));
        if (!bare.ok())
            return fail("the summary's baseline"), 1;
        // The best of two runs: the first opens the bare's connection cold,
        // where the program's has read these pages before.
        for (int turn = 0; turn < 2; ++turn) {
            const Timed run = timed([&] {
                long long touched = 0;
                const bool ok = bare.run(&touched);
                g_touched = touched;
                return ok ? qint64(bare.rows()) : qint64(-1);
            });
            if (turn == 0 || run.seconds < summary.bare.seconds)
                summary.bare = run;
        }
    }
    print(summary);
    if (summary.ours.count != g_persons
        || rt::Database::scalar(QStringLiteral("SELECT min(\"正常分数\") FROM \"kqhzlb3\"")).toInt() != kDays * 480)
        return fail("the summary"), 1;

    // Payroll: the month's sheet loaded, computed with the items' formulas over
    // the summary, and saved; the formulas' share of the time printed after it.
    if (!salarytest::defineMonthItems())
        return fail("the salary items"), 1;
    Line payrollLine { "payroll", {}, {}, "formulas < 20%" };
    double load = 0;
    double evaluation = 0;
    double save = 0;
    payrollLine.ours = timed([&] {
        QElapsedTimer t;
        t.start();
        const payroll::LoadResult loaded = payroll::loadPersons();
        load = double(t.nsecsElapsed()) / 1e9;
        if (!loaded.ok)
            return qint64(-1);
        payroll::PayrollComputation computation;
        QList<qint64> recnos;
        QList<payroll::SheetRow> rows;
        QString why;
        if (!computation.readRows(QString(), {}, &recnos, &rows, &why))
            return qint64(-1);
        const payroll::SummaryRows summaryRows = computation.readSummary();
        if (!summaryRows.error.isEmpty())
            return qint64(-1);
        QList<payroll::ComputeFailure> failures;
        t.restart();
        computation.computeRows(rows, summaryRows, false, &failures);
        evaluation = double(t.nsecsElapsed()) / 1e9;
        // Written as the computation writes them: all rows in one transaction.
        rt::Transaction tx;
        if (!failures.isEmpty() || !computation.writeRows(recnos, rows, &why) || !tx.commit())
            return qint64(-1);
        t.restart();
        const bool saved = payroll::saveMonth(payroll::monthOf(kFirst)).ok;
        save = double(t.nsecsElapsed()) / 1e9;
        return saved ? qint64(rows.size()) : qint64(-1);
    });
    {
        // The baseline writes the values the program computed.
        std::string computedColumns;
        {
            QSqlQuery q(rt::Database::db());
            q.exec(QStringLiteral("SELECT name FROM pragma_table_info('rygztemp') ORDER BY cid"));
            for (int i = 0; q.next(); ++i) {
                if (i >= payroll::staffColumns().size())
                    computedColumns
                        += (computedColumns.empty() ? "" : ", ") + rt::q(q.value(0).toString()).toStdString();
            }
        }
        benchsupport::Rows computed;
        benchsupport::BareDatabase bare(folder.file(QStringLiteral("bare-sheet.db")));
        if (computedColumns.empty()
            || !benchsupport::readRows(
                container, "SELECT " + computedColumns + ", rowid FROM \"rygztemp\" ORDER BY rowid", &computed)
            || !bare.copySchema(container, { QStringLiteral("rygztemp") }))
            return fail("the payroll's baseline"), 1;
        payrollLine.bare = timed(
            [&] { return barePayroll(&bare, computed, computedColumns, folder.file(QStringLiteral("bare-gz.db"))); });
    }
    print(payrollLine);
    // A month without a fault: the basic pay and the bonus.
    if (payrollLine.ours.count != g_persons
        || rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"rygztemp\" WHERE \"实发合计\" = 3200")).toInt()
            != g_persons)
        return fail("the payroll"), 1;
    std::printf("%-11s load %.2f s, formulas %.2f s (%.0f%% of the payroll; goal under 20%%), save %.2f s\n", "", load,
        evaluation, 100 * evaluation / payrollLine.ours.seconds, save);

    rt::Database::close();
    shell::releaseZq();
    return 0;
}
