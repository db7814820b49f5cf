#include "shell/backup.h"
#include "tests/shell/recordsfixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QStringList tables()
{
    QStringList out = rowsOf(QStringLiteral("SELECT rowid, * FROM customer ORDER BY rowid"));
    out << QStringLiteral("--") << rowsOf(QStringLiteral("SELECT rowid, * FROM ygjc ORDER BY rowid"));
    out << QStringLiteral("--") << rowsOf(QStringLiteral("SELECT rowid, * FROM ygjc__del ORDER BY rowid"));
    return out;
}

void fill()
{
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO customer(\"用户姓名\", \"用户工号\") VALUES ('張三', 'A00001'), ('李四', 'A00002')")));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO ygjc(\"用户编号\", \"用户姓名\", \"赏罚类型\") VALUES "
                                              "('000001', '張三', '獎勵'), ('000002', '李四', '大過')")));
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM ygjc WHERE rowid = 1"))); // a marked row
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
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
        QVERIFY(folder.write(QStringLiteral("to/a.txt"), "old a, longer than the new one"));
        QVERIFY(folder.write(QStringLiteral("to/kept.txt"), "kept"));
        QStringList heard;
        const shell::CopyResult r = shell::copyFolderFiles(folder.file(QStringLiteral("from")), folder.file(QStringLiteral("to")),
                                                           false, [&](const QString& f) { heard << QFileInfo(f).fileName(); });
        QVERIFY(r.ok);
        QCOMPARE(r.copied, 2);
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
        QVERIFY(folder.write(QStringLiteral("to/b.txt/inside"), "a folder where the file should go"));
        shell::CopyResult r = shell::copyFolderFiles(folder.file(QStringLiteral("from")), folder.file(QStringLiteral("to")), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.failedFile, folder.file(QStringLiteral("to/b.txt")));
        QVERIFY(!r.reason.isEmpty());
        QCOMPARE(r.copied, 1);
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
        QCOMPARE(filesIn(folder.file(QStringLiteral("data"))),
                 (QStringList{"comeinfo.db", "comeinfo.db-journal", "menjin.db", "other.db-journal"}));
        QCOMPARE(folder.read(QStringLiteral("data/comeinfo.db-journal")), QByteArray("its own journal"));
    }

    void flagsAreDecidedFromTheFoldersFiles()
    {
        testsupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("data/menjin.db"), "x"));
        QVERIFY(folder.write(QStringLiteral("raw/sub/20261221.txt"), "a subfolder only"));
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
        const QStringList before = tables();
        const shell::BackupFlags flags = shell::backupFlagsNow();
        const QString bak = db.folder.file(QStringLiteral("Saved/Bak 1")); // as typed, blanks and case kept
        shell::CopyResult r = shell::backupBasic(bak, flags);
        QVERIFY2(r.ok, qPrintable(r.failedFile + r.reason));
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
        QVERIFY(db.folder.write(QStringLiteral("bak/data/menjin.db/blocked"), "a folder where the copy should go"));
        const shell::CopyResult r = shell::backupBasic(bak, shell::backupFlagsNow());
        QVERIFY(!r.ok);
        QCOMPARE(r.failedFile, bak + QStringLiteral("/data/menjin.db"));
        QVERIFY(rt::Database::isOpen());
        QCOMPARE(rowsOf(QStringLiteral("SELECT count(*) FROM customer")), QStringList{"2"});
        // A backup folder that cannot be made is named as well.
        QVERIFY(db.folder.write(QStringLiteral("file"), "a file, not a folder"));
        const shell::CopyResult made = shell::backupRaw(db.folder.file(QStringLiteral("file/bak")), shell::backupFlagsNow());
        QVERIFY(!made.ok);
        QVERIFY2(made.failedFile.startsWith(db.folder.file(QStringLiteral("file"))), qPrintable(made.failedFile));
    }
};

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
