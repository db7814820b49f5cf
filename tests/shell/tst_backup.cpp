/*
 * Tests the copying of folders, the backup and restore of the program's data, and what a restore
 * leaves when it is killed part way. Each test builds its own temporary folder or database, so
 * none relies on what another left. The round trip and the failed copy work on a real database,
 * while the kill test uses plain files whose first three bytes tell which set they belong to. For
 * that test the executable has a second role: started with --restore-child it runs one restore and
 * ends, so the test can kill a separate process and live on.
 */
#include "shell/backup.h"
#include "platform/runtime/progfolder.h"
#include "tests/shell/recordsfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>

namespace {

// Snapshot of three tables as text, for comparing before and after. The rowid is selected too, so
// rows that return under other numbers count as a difference, and the "--" entries keep one
// table's rows from passing for another's.
QStringList tables()
{
    QStringList out = rowsOf(QStringLiteral("SELECT rowid, * FROM customer ORDER BY rowid"));
    out << QStringLiteral("--") << rowsOf(QStringLiteral("SELECT rowid, * FROM ygjc ORDER BY rowid"));
    out << QStringLiteral("--") << rowsOf(QStringLiteral("SELECT rowid, * FROM ygjc__del ORDER BY rowid"));
    return out;
}

// A failing QVERIFY in here leaves only this helper: the test is marked as failed, but the caller
// goes on.
void fill()
{
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO customer(\"用户姓名\", \"用户工号\") VALUES ('張三', 'A00001'), ('李四', 'A00002')")));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO ygjc(\"用户编号\", \"用户姓名\", \"赏罚类型\") VALUES "
                                              "('000001', '張三', '獎勵'), ('000002', '李四', '大過')")));
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM ygjc WHERE rowid = 1"))); // a marked row
}

// Sorted by name, so the result can be compared with a literal list. Subfolders are left out, and
// a folder that does not exist gives an empty list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Old and new sets of `data` and `rygztemp`: every file begins with its set's name.
void writeSet(const testsupport::TempProgramFolder& folder, const QString& under, const QByteArray& set)
{
    // At 256 KiB a file, the 36 files make a set of about 9 MiB, which gives a restore enough work
    // for a kill to land inside it.
    const QByteArray body(256 * 1024, 'x');
    // The prefix carries its own slash: "bak/" with i = 7 gives bak/data/t07.db, and an empty
    // prefix writes to the program folder itself.
    for (int i = 0; i < 30; ++i)
        QVERIFY(folder.write(QStringLiteral("%1data/t%2.db").arg(under).arg(i, 2, 10, QLatin1Char('0')), set + body));
    for (int i = 0; i < 6; ++i)
        QVERIFY(folder.write(QStringLiteral("%1rygztemp/gz%2.db").arg(under).arg(i), set + body));
}

// "OLD" or "NEW" when every file of the program's set belongs to one set; "mixed" otherwise.
QString setOf(const testsupport::TempProgramFolder& folder)
{
    QSet<QByteArray> seen;
    int files = 0;
    for (const QString& sub : { QStringLiteral("data"), QStringLiteral("rygztemp") }) {
        for (const QString& name : filesIn(folder.file(sub))) {
            QFile f(folder.file(sub + QLatin1Char('/') + name));
            if (!f.open(QIODevice::ReadOnly))
                return QStringLiteral("unreadable");
            // Three bytes are the whole mark, so a set's name must be exactly that long, as OLD
            // and NEW are.
            seen.insert(f.read(3));
            ++files;
        }
    }
    // 30 files in data and 6 in rygztemp. The count is checked before the marks, so a set with one
    // file missing reports "35 files" even if the rest agree; past this point the set of marks
    // cannot be empty.
    if (files != 36)
        return QStringLiteral("%1 files").arg(files);
    return seen.size() == 1 ? QString::fromLatin1(*seen.begin()) : QStringLiteral("mixed");
}

} // namespace

class TstBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesFilesOnlyAndOverwrites()
    {
        testsupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("from/a.txt"), "new a"));
        QVERIFY(folder.write(QStringLiteral("from/b.txt"), "b"));
        QVERIFY(folder.write(QStringLiteral("from/sub/c.txt"), "c"));
        // The old text is longer on purpose: a copy that wrote over the start without cutting the
        // file would leave a tail and fail the comparison below.
        QVERIFY(folder.write(QStringLiteral("to/a.txt"), "old a, longer than the new one"));
        QVERIFY(folder.write(QStringLiteral("to/kept.txt"), "kept"));
        QStringList heard;
        const shell::CopyResult r = shell::copyFolderFiles(folder.file(QStringLiteral("from")), folder.file(QStringLiteral("to")),
                                                           false, [&](const QString& f) { heard << QFileInfo(f).fileName(); });
        QVERIFY(r.ok);
        QCOMPARE(r.copied, 2);
        // The callback hears of each copied file in name order; c.txt is in a subfolder, so it is
        // neither heard of nor counted.
        QCOMPARE(heard, (QStringList{"a.txt", "b.txt"}));
        QCOMPARE(folder.read(QStringLiteral("to/a.txt")), QByteArray("new a"));
        QCOMPARE(folder.read(QStringLiteral("to/kept.txt")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("to/sub"))));
        // A folder copied onto itself stays as it is.
        QVERIFY(shell::copyFolderFiles(folder.file(QStringLiteral("to")), folder.file(QStringLiteral("to")), true).ok);
        QCOMPARE(folder.read(QStringLiteral("to/kept.txt")), QByteArray("kept"));
    }

    void failureNamesTheFile()
    {
        testsupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("from/a.txt"), "a"));
        QVERIFY(folder.write(QStringLiteral("from/b.txt"), "b"));
        // Writing a file below to/b.txt makes b.txt a folder, which the copy cannot replace with a
        // file.
        QVERIFY(folder.write(QStringLiteral("to/b.txt/inside"), "a folder where the file should go"));
        shell::CopyResult r = shell::copyFolderFiles(folder.file(QStringLiteral("from")), folder.file(QStringLiteral("to")), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.failedFile, folder.file(QStringLiteral("to/b.txt")));
        QVERIFY(!r.reason.isEmpty());
        // a.txt went through before b.txt failed, and the count keeps it.
        QCOMPARE(r.copied, 1);
        // With no source folder there is no file to name, so the result names the folder itself.
        r = shell::copyFolderFiles(folder.file(QStringLiteral("none")), folder.file(QStringLiteral("to")), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.failedFile, folder.file(QStringLiteral("none")));
    }

    // A journal beside a replaced database would be played into the restored
    // data; one that came with the copy belongs to it.
    void restoringDropsStaleJournals()
    {
        testsupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("bak/menjin.db"), "restored"));
        QVERIFY(folder.write(QStringLiteral("bak/comeinfo.db"), "restored"));
        QVERIFY(folder.write(QStringLiteral("bak/comeinfo.db-journal"), "its own journal"));
        QVERIFY(folder.write(QStringLiteral("data/menjin.db"), "old"));
        QVERIFY(folder.write(QStringLiteral("data/menjin.db-journal"), "stale"));
        QVERIFY(folder.write(QStringLiteral("data/menjin.db-wal"), "stale"));
        QVERIFY(folder.write(QStringLiteral("data/comeinfo.db-journal"), "stale"));
        QVERIFY(folder.write(QStringLiteral("data/other.db-journal"), "not beside a copied file"));
        QVERIFY(shell::copyFolderFiles(folder.file(QStringLiteral("bak")), folder.file(QStringLiteral("data")), true).ok);
        // menjin.db came without a journal, so both its -journal and its -wal are gone.
        // comeinfo.db keeps the journal that came with it, and other.db was not in the copy, so
        // the file beside it is left alone.
        QCOMPARE(filesIn(folder.file(QStringLiteral("data"))),
                 (QStringList{"comeinfo.db", "comeinfo.db-journal", "menjin.db", "other.db-journal"}));
        QCOMPARE(folder.read(QStringLiteral("data/comeinfo.db-journal")), QByteArray("its own journal"));
    }

    void flagsAreDecidedFromTheFoldersFiles()
    {
        testsupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("data/menjin.db"), "x"));
        QVERIFY(folder.write(QStringLiteral("raw/sub/20261221.txt"), "a subfolder only"));
        // The call has a side effect besides its answer: it makes the rygztemp folder. A flag is
        // set only by files directly in the folder, so raw, with just a subfolder, stays false.
        const shell::BackupFlags flags = shell::backupFlagsNow();
        QVERIFY(flags.data);
        QVERIFY(!flags.rygztemp);
        QVERIFY(!flags.raw);
        QVERIFY(QFileInfo(folder.file(QStringLiteral("rygztemp"))).isDir()); // created
    }

    // Backup to a new folder and restore from it: the tables come back as they were.
    void backupAndRestoreRoundTrip()
    {
        RecordsDatabase db;
        QVERIFY2(db.opened, qPrintable(db.openError));
        fill();
        QVERIFY(db.folder.write(QStringLiteral("rygztemp/gz202611.db"), "payroll"));
        QVERIFY(db.folder.write(QStringLiteral("raw/20261221.txt"), "0001\r\n"));
        // Taken before the backup; the restore is measured against it at the end.
        const QStringList before = tables();
        const shell::BackupFlags flags = shell::backupFlagsNow();
        const QString bak = db.folder.file(QStringLiteral("Saved/Bak 1")); // as typed, blanks and case kept
        // Covers data and rygztemp only. The raw folder has its own call, which is why it must
        // still be absent from the backup after this one.
        shell::CopyResult r = shell::backupBasic(bak, flags);
        QVERIFY2(r.ok, qPrintable(r.failedFile + r.reason));
        // The queries that follow need the connection, so a backup has to hand it back open.
        QVERIFY(rt::Database::isOpen());
        QVERIFY(filesIn(bak + QStringLiteral("/data")).contains(QStringLiteral("menjin.db")));
        QCOMPARE(filesIn(bak + QStringLiteral("/rygztemp")), QStringList{"gz202611.db"});
        QVERIFY(!QFileInfo::exists(bak + QStringLiteral("/raw")));
        QVERIFY(shell::backupRaw(bak, flags).ok);
        QCOMPARE(filesIn(bak + QStringLiteral("/raw")), QStringList{"20261221.txt"});

        // The data change after the backup ...
        QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM customer")));
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO ygjc(\"用户姓名\") VALUES ('王五')")));
        QVERIFY(db.folder.write(QStringLiteral("raw/20261221.txt"), "changed"));
        // Guards the test itself: if the snapshot did not show the changes, the comparison after
        // the restore would pass without proving anything.
        QVERIFY(tables() != before);
        // ... and come back.
        r = shell::restoreBasic(bak);
        QVERIFY2(r.ok, qPrintable(r.failedFile + r.reason));
        QVERIFY(rt::Database::isOpen());
        QCOMPARE(tables(), before);
        QVERIFY(shell::restoreRaw(bak).ok);
        QCOMPARE(db.folder.read(QStringLiteral("raw/20261221.txt")), QByteArray("0001\r\n"));
    }

    void failedCopyReopensTheDatabase()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        fill();
        const QString bak = db.folder.file(QStringLiteral("bak"));
        // The target name menjin.db is taken by a folder, so the copy of the database fails.
        QVERIFY(db.folder.write(QStringLiteral("bak/data/menjin.db/blocked"), "a folder where the copy should go"));
        const shell::CopyResult r = shell::backupBasic(bak, shell::backupFlagsNow());
        QVERIFY(!r.ok);
        QCOMPARE(r.failedFile, bak + QStringLiteral("/data/menjin.db"));
        // A failed backup must leave the program usable: the database is open again and both rows
        // from fill() can be read.
        QVERIFY(rt::Database::isOpen());
        QCOMPARE(rowsOf(QStringLiteral("SELECT count(*) FROM customer")), QStringList{"2"});
        // A backup folder that cannot be made is named as well.
        QVERIFY(db.folder.write(QStringLiteral("file"), "a file, not a folder"));
        const shell::CopyResult made = shell::backupRaw(db.folder.file(QStringLiteral("file/bak")), shell::backupFlagsNow());
        QVERIFY(!made.ok);
        // Only the start of the path is checked, since the failure may be reported for the backup
        // folder or for one inside it.
        QVERIFY2(made.failedFile.startsWith(db.folder.file(QStringLiteral("file"))), qPrintable(made.failedFile));
        // A file the system lets grow only so far (as a full disk does): the copy says why.
        shell::CopyResult limited;
        {
            // The limit lives in its own block, so it ends before the checks and does not touch
            // later writes.
            testsupport::FileSizeLimit limit(16 * 1024);
            limited = shell::backupBasic(db.folder.file(QStringLiteral("bak2")), shell::backupFlagsNow());
        }
        QVERIFY(!limited.ok);
        // EFBIG is the system's error for a file grown past its size limit; the copy must pass
        // that reason on unchanged.
        QCOMPARE(limited.reason, qt_error_string(EFBIG));
        QVERIFY(rt::Database::isOpen());
        // The part-written file must be gone, so that it cannot be taken for a good backup.
        QVERIFY(!QFileInfo::exists(db.folder.file(QStringLiteral("bak2/data/menjin.db"))));
    }

    // Killed at any moment, a restore leaves the old set or the new one; what
    // it left is settled as the program's start settles it.
    void aRestoreKilledPartWayLeavesOneSet()
    {
        testsupport::TempProgramFolder folder;
        writeSet(folder, QString(), "OLD");
        writeSet(folder, QStringLiteral("bak/"), "NEW");
        const QString bak = folder.file(QStringLiteral("bak"));
        // Runs one restore in a child process. A negative time lets it finish; otherwise it is
        // killed if it is still running after that many milliseconds. The result tells only
        // whether the child started, not whether its restore succeeded, so callers judge by the
        // files.
        auto restoreInChild = [&](int killAfterMs) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        { QStringLiteral("--restore-child"), folder.path(), bak });
            if (!child.waitForStarted(5000))
                return false;
            // QProcess::kill sends SIGKILL here, which the child cannot catch, so none of its own
            // clean-up runs.
            if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs))
                child.kill();
            // The child must be gone before the files are looked at, or it could still be changing
            // them.
            child.waitForFinished(10000);
            return true;
        };
        // How long a whole restore takes, then kills spread over that time.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(restoreInChild(-1));
        // Includes the child's start-up as well as the copying, so the earliest kills may come
        // before the restore has begun.
        const int whole = int(timer.elapsed());
        QCOMPARE(setOf(folder), QStringLiteral("NEW"));
        QSet<QString> outcomes;
        for (int run = 0; run < 8; ++run) {
            // Each run starts from the old set again; without this, NEW could be left over from
            // the run before.
            writeSet(folder, QString(), "OLD");
            QCOMPARE(setOf(folder), QStringLiteral("OLD"));
            // Spreads the kills evenly from zero: if a whole restore takes 400 ms, they come at 0,
            // 50, 100 and so on up to 350 ms.
            QVERIFY(restoreInChild(whole * run / 8));
            // Must come before the set is read, since a kill may leave a switch half done that
            // this call settles.
            QVERIFY(shell::settleSwitches(folder.path()).ok);
            const QString set = setOf(folder);
            QVERIFY2(set == QLatin1String("OLD") || set == QLatin1String("NEW"), qPrintable(set));
            // The outcomes are only reported at the end. Which set survives a given kill depends
            // on timing, so neither is demanded.
            outcomes << set;
            // Nothing of the stopped run is left beside the folders.
            const QStringList hidden = QDir(folder.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& entry : hidden)
                QVERIFY2(!entry.startsWith(QLatin1Char('.')), qPrintable(entry));
            QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral(".switch-pending"))));
        }
        qInfo("a whole restore took %d ms; the killed runs left %s", whole,
              qPrintable(QStringList(outcomes.begin(), outcomes.end()).join(QLatin1String(" and "))));
    }
};

int main(int argc, char** argv)
{
    // The child of aRestoreKilledPartWayLeavesOneSet: a restore of the program folder's set.
    if (argc == 4 && qstrcmp(argv[1], "--restore-child") == 0) {
        // The child shows no windows, so it does with a QCoreApplication and never reaches the
        // test run below.
        QCoreApplication app(argc, argv);
        // Set before the restore, which is given only the backup's path and has to know the
        // program folder to restore into.
        rt::setProgramFolder(QString::fromLocal8Bit(argv[2]));
        return shell::restoreBasic(QString::fromLocal8Bit(argv[3])).ok ? 0 : 1;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstBackup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup.moc"
