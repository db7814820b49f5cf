/*
 * Runs the database maintenance in two forms: a quiet one at start-up, which can also swap a
 * damaged swipe-record file for its spare, and one from the menu that shows its progress. Both
 * close and reopen the database, validate it, then open the tables for exclusive use to pack and
 * reindex them, and gather the results in a MaintenanceReport. The start-up form takes its table
 * order partly from the schema declarations, so tables and start-up steps must be registered
 * before it runs. Both try to open the database again before they return.
 */
#include "shell/maintenance.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace shell {

namespace {

// Serves as table name and as file name, so the declaration and the damage test speak of the same
// file.
const QString kComeinfo = QStringLiteral("comeinfo");

// Case is ignored because a spare may be spelled differently from the live file, for example
// COMEINFO.DB.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The validation report goes to a file that nobody reads and is deleted again.
QStringList validateIntoReport()
{
    const QString path = validationReportPath();
    QFile::remove(path);
    const QStringList problems = rt::Database::validate();
    QFile report(path);
    // A report that cannot be written is no failure: the problems are returned from memory either
    // way.
    if (report.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        report.write(problems.join(QLatin1Char('\n')).toUtf8());
        report.close();
    }
    QFile::remove(path);
    return problems;
}

bool comeinfoFileDamaged()
{
    const QString file = QDir::cleanPath(rt::Database::tableFilePath(kComeinfo));
    for (const QString& d : rt::Database::damagedFiles()) {
        if (QDir::cleanPath(d) == file)
            return true;
    }
    return false;
}

// The tables in the order the database lists them; a separate file that could
// not be opened contributes its declared tables at its place, so that the walk
// meets a damaged swipe-record table where it stands.
QStringList walkOrder()
{
    // The main database's tables come first, then those of each separate file in the order the
    // files were declared. With files a, comeinfo and b and a damaged comeinfo, the walk reaches
    // main and a before it stops, and b waits.
    const QStringList listed = rt::Database::tableNames();
    QStringList order;
    for (const QString& t : listed) {
        if (rt::Database::schemaOf(t) == QLatin1String("main"))
            order << t;
    }
    QStringList files;
    // Several tables can share a file, so each file name is taken once; a second entry would put
    // its tables into the walk twice.
    for (const rt::TableDecl& t : rt::Schema::tables()) {
        if (!t.file.isEmpty() && !files.contains(t.file))
            files << t.file;
    }
    const QStringList damaged = rt::Database::damagedFiles();
    for (const QString& f : files) {
        const bool bad = damaged.contains(rt::Database::tableFilePath(f));
        if (bad) {
            for (const rt::TableDecl& t : rt::Schema::tables()) {
                if (t.file == f)
                    order << t.name;
            }
            // The declared names stand for the whole file; going on to the listed ones could add a
            // name twice.
            continue;
        }
        for (const QString& t : listed) {
            if (rt::Database::schemaOf(t) == f)
                order << t;
        }
    }
    return order;
}

// Moves the damaged swipe-record file (and any journal beside it) aside under a
// dated name and copies the spare files from data/data in its place.
void replaceComeinfo(MaintenanceReport& report)
{
    const QString dataDir = rt::progPath(QStringLiteral("data"));
    const QString spareDir = rt::resolveNoCase(dataDir, QStringLiteral("data"));
    const QStringList spares = QDir(spareDir).entryList({ QStringLiteral("comeinfo.*") }, QDir::Files);
    // The spares count only if comeinfo.db itself is among them. A companion file alone leads to
    // the alert and leaves the damaged file where it is.
    QStringList spareDb;
    for (const QString& s : spares) {
        if (sameName(s, QStringLiteral("comeinfo.db")))
            spareDb << s;
    }
    if (spareDb.isEmpty()) {
        rt::alert(QStringLiteral("刷卡記錄表 comeinfo 已損壞，data\\data 中沒有可替換的備份，請從備份中還原。"),
            rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
        return;
    }
    const QString stamp = rt::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The pattern also takes in a journal such as comeinfo.db-journal, which belongs to the old
    // database and must not be left beside the new one.
    const QStringList present = QDir(dataDir).entryList({ QStringLiteral("comeinfo.db*") }, QDir::Files);
    for (const QString& name : present) {
        const QString from = rt::joinPath(dataDir, name);
        const QString to = rt::joinPath(dataDir, QStringLiteral("%1.damaged-%2").arg(name, stamp));
        // All renaming comes before any copying, so a failure here returns before a spare is
        // written and comeinfoReplaced stays false.
        if (!QFile::rename(from, to)) {
            rt::alert(QStringLiteral("刷卡記錄表 comeinfo 已損壞，但無法將文件 %1 改名，未作替換。").arg(name),
                rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
            return;
        }
        if (sameName(name, QStringLiteral("comeinfo.db")))
            report.movedAside = to;
    }
    for (const QString& s : spares) {
        // The target is lower case whatever the spare's spelling: ComeInfo.DB arrives as
        // comeinfo.db.
        const QString to = rt::joinPath(dataDir, s.toLower());
        // QFile::copy does not overwrite, so a file still standing under the target name has to go
        // first.
        QFile::remove(to);
        if (!QFile::copy(rt::joinPath(spareDir, s), to)) {
            rt::alert(
                QStringLiteral("刷卡記錄表 comeinfo 已損壞，從 data\\data 複製備份 %1 失敗；損壞的文件已改名為 %2。")
                    .arg(s, QFileInfo(report.movedAside).fileName()),
                rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
            return;
        }
        // The copy takes over the permissions of its source; a read-only spare would otherwise
        // become a database that cannot be written.
        QFile(to).setPermissions(QFile(to).permissions() | QFileDevice::WriteOwner);
    }
    // Reached only when every spare has been copied, as each failure above returns.
    report.comeinfoReplaced = true;
    rt::alert(QStringLiteral("刷卡記錄表 comeinfo 已損壞，已用 data\\data 中的備份替換；損壞的文件已改名為 %1。")
                  .arg(QFileInfo(report.movedAside).fileName()),
        rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
}

} // namespace

// A damaged file's tables enter walkOrder through their declarations alone, so this must run
// before dataweihu for the replacement to be reached.
void declareComeinfo()
{
    rt::TableDecl t;
    t.name = kComeinfo;
    t.file = kComeinfo;
    t.col(QStringLiteral("卡编号"), QStringLiteral("TEXT NOT NULL DEFAULT ''"))
        .col(QStringLiteral("用户编号"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    t.indexes << rt::IndexDecl { QStringLiteral("用户编号"), rt::q(QStringLiteral("用户编号")), false };
    rt::Schema::declare(t);
}

QString validationReportPath()
{
    return rt::progPath(QStringLiteral("validdbc.txt"));
}

namespace {

// The list is created at the first call, so a step can be added at any time without depending on
// the order in which static objects are set up.
QList<std::function<void()>>& startupSteps()
{
    static QList<std::function<void()>> steps;
    return steps;
}

} // namespace

// Steps run in the order they were added, at each start-up that can open the database, so a step
// must bear being run again on values it has already converted.
void addStartupStep(const std::function<void()>& step)
{
    startupSteps().append(step);
}

MaintenanceReport dataweihu()
{
    MaintenanceReport report;
    rt::Database::close();
    QString why;
    report.opened = rt::Database::open(&why);
    if (!report.opened) {
        // Without its database the program cannot work: say so rather than start silently.
        rt::alert(QStringLiteral("無法打開數據庫 %1﹕%2").arg(rt::Database::containerPath(), why), rt::MB_ICONSTOP,
            QStringLiteral("錯誤"));
    } else {
        report.problems = validateIntoReport();
        report.comeinfoDamaged = comeinfoFileDamaged();
        // Keeps the exclusive use of each finished table until the walk ends. The uses are held by
        // pointer, so they stay in place when the vector grows.
        std::vector<std::unique_ptr<rt::TableUse>> held;
        bool replace = false;
        for (const QString& name : walkOrder()) {
            if (name.isEmpty() || rt::TableUse::inUse(name))
                continue;
            if (sameName(name, kComeinfo) && report.comeinfoDamaged) {
                // Only a damaged file is replaced, never one that is merely in use;
                // the tables after it wait for the next run.
                replace = true;
                break;
            }
            auto use = std::make_unique<rt::TableUse>(name, true);
            if (!use->ok()) {
                report.skipped << name;
                continue;
            }
            rt::Database::pack(name);
            rt::Database::reindex(name);
            report.maintained << name;
            held.push_back(std::move(use));
        }
        // The uses end before the database closes, and the database is closed before its file is
        // renamed and replaced.
        held.clear();
        rt::Database::close();
        if (replace)
            replaceComeinfo(report);
    }
    // The second opening is tried even if the first failed, but the steps need both to succeed. It
    // comes after the replacement, so the steps meet the spare and not the damaged file.
    if (rt::Database::open() && report.opened) {
        for (const auto& step : startupSteps())
            step();
    }
    return report;
}

// Unlike dataweihu this follows the database's own table order, frees each table at the end of its
// turn and runs no start-up steps. Problems found by the validation are shown but do not stop the
// packing.
MaintenanceReport menuMaintenance()
{
    MaintenanceReport report;
    rt::Prompter& p = rt::prompter();
    rt::Database::close();
    QString why;
    report.opened = rt::Database::open(&why);
    if (!report.opened)
        rt::alert(QStringLiteral("無法打開數據庫﹕%1").arg(why), rt::MB_ICONSTOP, QStringLiteral("錯誤"));
    QFile::remove(validationReportPath());
    p.waitWindow(QStringLiteral("正在檢驗數據有效性..."), 2);
    if (report.opened) {
        report.problems = validateIntoReport();
        report.comeinfoDamaged = comeinfoFileDamaged();
    }
    if (report.opened && report.problems.isEmpty()) {
        p.waitWindow(QStringLiteral("數據有效"), 2);
    } else if (report.opened) {
        rt::alert(QStringLiteral("數據檢驗發現問題﹕\n%1").arg(report.problems.join(QLatin1Char('\n'))),
            rt::MB_ICONEXCLAMATION, QStringLiteral("數據維護"));
    }
    QFile::remove(validationReportPath());
    if (report.opened) {
        for (const QString& name : rt::Database::tableNames()) {
            if (name.isEmpty())
                continue;
            rt::TableUse use(name, true);
            if (!use.ok()) {
                report.skipped << name;
                rt::alert(QStringLiteral("數據表 %1 正在使用中，不能獨佔打開，未作維護。").arg(name),
                    rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
                continue;
            }
            p.waitWindow(QStringLiteral("正在維護數據..."), 1);
            rt::EngineError error;
            // A table whose packing fails is not reindexed. After either failure it appears in
            // neither list of the report, and the loop goes on with the next table.
            if (!rt::Database::pack(name, &error) || !rt::Database::reindex(name)) {
                rt::alert(QStringLiteral("數據表 %1 維護失敗﹕%2").arg(name, error.text), rt::MB_ICONEXCLAMATION,
                    QStringLiteral("錯誤"));
                continue;
            }
            report.maintained << name;
        }
    }
    // Done whatever happened above, since the program goes on working with the database after the
    // menu command.
    rt::Database::close();
    rt::Database::open();
    p.waitWindow(QStringLiteral("數據維護完成"), 3);
    return report;
}

} // namespace shell
