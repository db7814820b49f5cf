// The month-end archive: six tables out to a month folder and back, row for
// row with their record numbers and deletion marks, and what a failure leaves.
#include "attendance/review/archive.h"
#include "platform/runtime/progfolder.h"
#include "reviewfixture.h"

#include <QDir>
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
    QVERIFY(restoreMonth(QStringLiteral("202612-before-restore-20270105-093000")).ok);
    QCOMPARE(dump(), changed);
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
    const QByteArray earlier = db.folder.read(QStringLiteral("kaoqin/202612/comeinfo.db"));
    change(db);
    // Something in the way of the expected punches' file, halfway through the six.
    QVERIFY(QDir().mkpath(db.folder.file(QStringLiteral("kaoqin/202612/paiban.db.part/x"))));
    ArchiveResult r = archiveMonth(QStringLiteral("202612"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("paiban")), qPrintable(r.error));
    QCOMPARE(db.folder.read(QStringLiteral("kaoqin/202612/comeinfo.db")), earlier);
    QVERIFY(!QFile::exists(db.folder.file(QStringLiteral("kaoqin/202612/comeinfo.db.part"))));
    // A month folder that cannot be made.
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/202701"), "a file"));
    r = archiveMonth(QStringLiteral("202701"));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("202701")));
}

void TstArchive::monthsListed()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(archivedMonths().isEmpty());
    QVERIFY(!archiveFolder(true).isEmpty());
    for (const char* name :
        { "202612", "200503", "202613", "abcdef", "2026121", "202612-before-restore-20270105-093000" })
        QVERIFY(QDir().mkpath(kaoqin(QString::fromLatin1(name))));
    QVERIFY(folder.write(QStringLiteral("kaoqin/202611"), "a file, not a month"));
    QCOMPARE(archivedMonths(), QStringList({ "200503", "202612" }));
    QCOMPARE(monthItem(QStringLiteral("200503")), QStringLiteral("2005/03"));
    QCOMPARE(folderOfItem(QStringLiteral("2005/03")), QStringLiteral("200503"));
}

void TstArchive::deleteMonth()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(folder.write(QStringLiteral("kaoqin/202612/paiban.db"), "x"));
    QVERIFY(attendance::review::deleteMonth(QStringLiteral("202612")));
    QVERIFY(!QFileInfo::exists(kaoqin(QStringLiteral("202612"))));
    QVERIFY(attendance::review::deleteMonth(QStringLiteral("202612"))); // already gone
}

QTEST_MAIN(TstArchive)
#include "tst_archive.moc"
