// The month-end archive: six tables out to a month folder and back, row for
// row with their record numbers and deletion marks, and what a failure leaves.
#include "attendance/review/archive.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "reviewfixture.h"
#include "shell/backup.h"
#include "shell/period.h"
#include "tests/support/switchkill.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

using namespace attendance::review;
using attendance::rules::ShiftKind;

namespace {

const QDate kFirst(2026, 12, 1);

// Every live row of the six tables with its record number, then every marked row.
QStringList dump()
{
    QStringList out;
    for (const QString& t : archivedTables()) {
        const QString q = rt::Database::qualified(t);
        out << t + QStringLiteral(":");
        out << testsupport::rowsOf(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(q));
        out << testsupport::rowsOf(QStringLiteral("SELECT * FROM %1.%2 ORDER BY \"_recno\"")
                                       .arg(rt::q(rt::Database::schemaOf(t)), rt::q(t + QStringLiteral("__del"))));
    }
    return out;
}

QString kaoqin(const QString& relative = QString())
{
    return rt::joinPath(rt::progPath(QStringLiteral("kaoqin")), relative);
}

// A month of data in all six tables, with marked rows in several of them.
void fill(ReviewDatabase& db)
{
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.shift("X", ShiftKind::Ordinary, { { "09:00-18:00" } }));
    QVERIFY(attendance::rules::deleteShift(2));
    QVERIFY(db.person("000001", "A") && db.person("000002", "A"));
    QVERIFY(db.roster(kFirst, 3));
    QVERIFY(db.roster(kFirst, 3)); // the first roster's rows stay marked
    QVERIFY(attendance::rules::markHoliday(kFirst));
    QVERIFY(attendance::rules::markHoliday(kFirst.addDays(1)));
    QVERIFY(attendance::rules::markWorkday(kFirst));
    QVERIFY(db.registration("000001", QStringLiteral("病假"), "2026-12-02 08:00", "2026-12-02 12:00"));
    QVERIFY(db.registration("000002", QStringLiteral("事假"), "2026-12-03 08:00", "2026-12-03 12:00"));
    QVERIFY(attendance::rules::deleteRegistration(1));
    QVERIFY(db.swipe("000001", "2026-12-01 07:55") && db.swipe("000001", "2026-12-01 17:05"));
    QVERIFY(db.swipe("000002", "2026-12-02 08:10"));
    QVERIFY(runAutomaticReview().clean());
}

// Changes every table after the archive.
void change(ReviewDatabase& db)
{
    QVERIFY(db.shift("B", ShiftKind::Ordinary, { { "07:00-16:00" } }));
    QVERIFY(db.roster(kFirst, 5));
    QVERIFY(attendance::rules::markHoliday(kFirst.addDays(4)));
    QVERIFY(db.registration("000002", QStringLiteral("婚假"), "2026-12-04 08:00", "2026-12-05 12:00"));
    QVERIFY(db.swipe("000002", "2026-12-04 08:10"));
}

QString period()
{
    return rt::iniText(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), 22);
}

// What an archive folder holds: every table file's rows (live and marked),
// then the kept period; a missing or unreadable file shows as such.
QStringList dumpFolder(const QString& folder)
{
    QStringList out;
    for (const QString& t : archivedTables()) {
        const QString file = rt::joinPath(folder, t + QStringLiteral(".db"));
        if (!QFileInfo(file).isFile())
            return out << QStringLiteral("missing ") + t;
        if (!rt::Database::attach(file, QStringLiteral("dumped")))
            return out << QStringLiteral("unreadable ") + t;
        out << testsupport::rowsOf(QStringLiteral("SELECT rowid, * FROM dumped.%1 ORDER BY rowid").arg(rt::q(t)));
        out << testsupport::rowsOf(
            QStringLiteral("SELECT * FROM dumped.%1 ORDER BY \"_recno\"").arg(rt::q(t + QStringLiteral("__del"))));
        rt::Database::detach(QStringLiteral("dumped"));
    }
    out << QString::fromUtf8(rt::iniText(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), 22,
        rt::joinPath(folder, QStringLiteral("KAOQINRIQI.INI")))
                                 .toUtf8());
    return out;
}

void copyTree(const QString& from, const QString& to)
{
    QVERIFY(QDir().mkpath(to));
    QVERIFY(shell::copyFolderFiles(from, to, false).ok);
    for (const QString& sub : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copyTree(rt::joinPath(from, sub), rt::joinPath(to, sub));
}

} // namespace

class TstArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2027, 1, 5), QTime(9, 30))); }
    void cleanup() { m_clock.reset(); }
    void archiveThenRestore();
    void strayFilesStayAndAreIgnored();
    void failedRestoreChangesNothing();
    void failedArchiveKeepsTheEarlierOne();
    void restoreSetsThePeriodBack();
    void archiveKilledAtEveryChange();
    void monthsListed();
    void deleteMonth();

private:
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TstArchive::archiveThenRestore()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    fill(db);
    const QStringList archived = dump();
    QVERIFY(archived.filter(QStringLiteral("病假")).size() == 1); // a marked registration is in it
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    for (const QString& t : archivedTables())
        QVERIFY(QFileInfo(kaoqin(QStringLiteral("202612/%1.db").arg(t))).isFile());

    change(db);
    const QStringList changed = dump();
    QVERIFY(changed != archived);
    const ArchiveResult r = restoreMonth(QStringLiteral("202612"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(dump(), archived);

    // The data the restore replaced is kept aside, and comes back from there.
    QCOMPARE(r.keptAside, QStringLiteral("kaoqin/202612-before-restore-20270105-093000"));
    // A second restore within the same second keeps its copy apart from the first one.
    const ArchiveResult again = restoreMonth(QStringLiteral("202612-before-restore-20270105-093000"));
    QVERIFY(again.ok);
    QCOMPARE(again.keptAside, QStringLiteral("kaoqin/202612-before-restore-20270105-093000-2"));
    QCOMPARE(dump(), changed);
    const QString firstCopy = QStringLiteral("kaoqin/202612-before-restore-20270105-093000/dengji.db");
    const QByteArray firstBytes = db.folder.read(firstCopy);
    const ArchiveResult third = restoreMonth(QStringLiteral("202612"));
    QVERIFY(third.ok);
    QCOMPARE(third.keptAside, QStringLiteral("kaoqin/202612-before-restore-20270105-093000-3"));
    QCOMPARE(db.folder.read(firstCopy), firstBytes); // the first restore's copy is left as it was
    // The tables work as before: a review runs over the restored data.
    QVERIFY(restoreMonth(QStringLiteral("202612")).ok);
    QVERIFY(runAutomaticReview().clean());
}

void TstArchive::strayFilesStayAndAreIgnored()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    fill(db);
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/202612/readme.txt"), "kept"));
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/202612/paiban1.db"), "not a table of ours"));
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    QCOMPARE(db.folder.read(QStringLiteral("kaoqin/202612/readme.txt")), QByteArray("kept"));
    QCOMPARE(db.folder.read(QStringLiteral("kaoqin/202612/paiban1.db")), QByteArray("not a table of ours"));
    const QStringList archived = dump();
    change(db);
    QVERIFY(db.folder.write(QStringLiteral("data/stray.db"), "x"));
    QVERIFY(restoreMonth(QStringLiteral("202612")).ok);
    QCOMPARE(dump(), archived);
    QVERIFY(!QFile::exists(db.folder.file(QStringLiteral("data/readme.txt"))));
    QVERIFY(!QFile::exists(db.folder.file(QStringLiteral("data/paiban1.db"))));
    QCOMPARE(db.folder.read(QStringLiteral("data/stray.db")), QByteArray("x"));
}

void TstArchive::failedRestoreChangesNothing()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    fill(db);
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    change(db);
    const QStringList current = dump();
    // The fifth table's file is damaged: the first four must not change either.
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/202612/dengji.db"), QByteArray(4096, 'x')));
    ArchiveResult r = restoreMonth(QStringLiteral("202612"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("dengji")), qPrintable(r.error));
    QCOMPARE(dump(), current);
    // A month without one of the tables is refused before anything is done.
    QVERIFY(QFile::remove(db.folder.file(QStringLiteral("kaoqin/202612/holiday.db"))));
    r = restoreMonth(QStringLiteral("202612"));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("holiday")));
    QCOMPARE(dump(), current);
}

void TstArchive::failedArchiveKeepsTheEarlierOne()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    fill(db);
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    const QStringList earlier = dumpFolder(kaoqin(QStringLiteral("202612")));
    change(db);
    // The fourth of the six tables cannot be written: the three before it are not kept either.
    QSqlQuery sql(rt::Database::db());
    QVERIFY(sql.exec(QStringLiteral("ALTER TABLE paiban RENAME TO paiban_gone")));
    ArchiveResult r = archiveMonth(QStringLiteral("202612"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("paiban")), qPrintable(r.error));
    QCOMPARE(dumpFolder(kaoqin(QStringLiteral("202612"))), earlier);
    QCOMPARE(QDir(kaoqin()).entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "202612" });
    // A failed archive into a month not kept yet leaves no empty month behind.
    r = archiveMonth(QStringLiteral("202611"));
    QVERIFY(!r.ok);
    QVERIFY(!QFileInfo::exists(kaoqin(QStringLiteral("202611"))));
    QVERIFY(archivedMonths() == QStringList({ "202612" }));
    QVERIFY(sql.exec(QStringLiteral("ALTER TABLE paiban_gone RENAME TO paiban")));
    // A month folder that cannot be made.
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/202701"), "a file"));
    r = archiveMonth(QStringLiteral("202701"));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("202701")));
    // A write refused by the system says why.
    {
        testsupport::FileSizeLimit limit(16 * 1024);
        r = archiveMonth(QStringLiteral("202612"));
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("comeinfo﹕disk")), qPrintable(r.error));
    QCOMPARE(dumpFolder(kaoqin(QStringLiteral("202612"))), earlier);
}

// A restore puts back the review period the month was archived with, and the
// copy it sets aside keeps the period it replaced.
void TstArchive::restoreSetsThePeriodBack()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    fill(db);
    QVERIFY(shell::writeAttendancePeriod(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    QVERIFY(shell::writeAttendancePeriod(QDate(2026, 11, 1), QDate(2026, 11, 30)));

    ArchiveResult r = restoreMonth(QStringLiteral("202612"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.periodKept);
    QCOMPARE(r.period, QStringLiteral("2026/12/01─2026/12/31"));
    QCOMPARE(shell::readAttendancePeriod().first, QDate(2026, 12, 1));
    QCOMPARE(shell::readAttendancePeriod().last, QDate(2026, 12, 31));
    QVERIFY(restoreMonth(r.keptAsideFolder).ok);
    QCOMPARE(period(), QStringLiteral("2026/11/01─2026/11/30"));

    // An archive made before the period was kept leaves the period alone.
    QVERIFY(QFile::remove(kaoqin(QStringLiteral("202612/KAOQINRIQI.INI"))));
    r = restoreMonth(QStringLiteral("202612"));
    QVERIFY(r.ok);
    QVERIFY(!r.periodKept);
    QCOMPARE(period(), QStringLiteral("2026/11/01─2026/11/30"));
}

// Killed before or after any file change of an archive over an existing
// month, the month is found whole at the next start: its earlier copy or the new one.
void TstArchive::archiveKilledAtEveryChange()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    fill(db);
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/202612/readme.txt"), "kept"));
    QVERIFY(archiveMonth(QStringLiteral("202611")).ok);
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    const QStringList before = dumpFolder(kaoqin(QStringLiteral("202612")));
    const QStringList november = dumpFolder(kaoqin(QStringLiteral("202611")));
    copyTree(kaoqin(), db.folder.file(QStringLiteral("pristine")));
    change(db);
    QVERIFY(shell::writeAttendancePeriod(QDate(2026, 12, 1), QDate(2026, 12, 31)));

    const QStringList child { QStringLiteral("--archive-child"), db.folder.path() };
    const int points = testsupport::runSwitchChild(child, 0);
    QVERIFY2(points > 10, qPrintable(QString::number(points)));
    const QStringList after = dumpFolder(kaoqin(QStringLiteral("202612")));
    QVERIFY(after != before);
    QMap<QString, int> seen;
    for (int at = 1; at <= points; ++at) {
        QVERIFY(QDir(kaoqin()).removeRecursively());
        copyTree(db.folder.file(QStringLiteral("pristine")), kaoqin());
        QCOMPARE(testsupport::runSwitchChild(child, at), -1);
        shell::settleAtStart(db.folder.path());
        const QStringList now = dumpFolder(kaoqin(QStringLiteral("202612")));
        QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("killed at %1: %2").arg(at).arg(now.last())));
        ++seen[now == before ? QStringLiteral("before") : QStringLiteral("after")];
        QCOMPARE(dumpFolder(kaoqin(QStringLiteral("202611"))), november);
        QCOMPARE(db.folder.read(QStringLiteral("kaoqin/202612/readme.txt")), QByteArray("kept"));
        QCOMPARE(QDir(kaoqin()).entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { "202611", "202612" }));
    }
    QCOMPARE(seen.size(), 2);
    qInfo("killed at each of %d changes: %d left the earlier month, %d the new one", points, seen.value("before"),
        seen.value("after"));
}

void TstArchive::monthsListed()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(archivedMonths().isEmpty());
    QVERIFY(!archiveFolder(true).isEmpty());
    for (const char* name : { "202612", "200503", "202613", "abcdef", "2026121",
             "202612-before-restore-20270105-093000", "202611-before-restore-20270105-093000-2",
             "202612-before-restore-20270105-093000-before-restore-20270106-101500", "202612-before-restore-x" })
        QVERIFY(QDir().mkpath(kaoqin(QString::fromLatin1(name))));
    QVERIFY(folder.write(QStringLiteral("kaoqin/202611"), "a file, not a month"));
    QCOMPARE(archivedMonths(), QStringList({ "200503", "202612" }));
    QCOMPARE(monthItem(QStringLiteral("200503")), QStringLiteral("2005/03"));
    QCOMPARE(folderOfItem(QStringLiteral("2005/03")), QStringLiteral("200503"));
    // The copies that restores set aside, and how the list marks them.
    const QStringList copies = setAsideCopies();
    QCOMPARE(copies,
        QStringList({ "202611-before-restore-20270105-093000-2", "202612-before-restore-20270105-093000",
            "202612-before-restore-20270105-093000-before-restore-20270106-101500" }));
    QCOMPARE(setAsideItem(copies.at(0)), QStringLiteral("調用前保存的數據 2027/01/05 09:30:00 (2)"));
    QCOMPARE(setAsideItem(copies.at(1)), QStringLiteral("調用前保存的數據 2027/01/05 09:30:00"));
    QCOMPARE(setAsideItem(copies.at(2)), QStringLiteral("調用前保存的數據 2027/01/06 10:15:00"));
}

void TstArchive::deleteMonth()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(folder.write(QStringLiteral("kaoqin/202612/paiban.db"), "x"));
    QVERIFY(attendance::review::deleteMonth(QStringLiteral("202612")));
    QVERIFY(!QFileInfo::exists(kaoqin(QStringLiteral("202612"))));
    QVERIFY(attendance::review::deleteMonth(QStringLiteral("202612"))); // already gone
}

int main(int argc, char** argv)
{
    // The child of archiveKilledAtEveryChange: an archive of the program folder's
    // data over its month 202612, killed at the change named by the last argument.
    if (const auto rc = testsupport::runAsSwitchChild(argc, argv, "--archive-child", declareReviewTables,
            [] { return archiveMonth(QStringLiteral("202612")).ok; }))
        return *rc;
    QCoreApplication app(argc, argv);
    TstArchive test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_archive.moc"
