#include "attendance/review/archive.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "shell/backup.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace attendance::review {

namespace {

// The review period a month was archived with, beside its tables.
const QString kPeriodFile = QStringLiteral("KAOQINRIQI.INI");
const QString kPeriodSection = QStringLiteral("checking-in");
const QString kPeriodKey = QStringLiteral("KaoQinRiQi");

QString fileOf(const QString& folder, const QString& table)
{
    return rt::joinPath(folder, table + QStringLiteral(".db"));
}

QString aliasOf(const QString& table)
{
    return QStringLiteral("kaoqin_") + table;
}

// A failure of the archive's own writing: its reason names the table and why.
shell::CopyResult failure(const QString& reason)
{
    shell::CopyResult r;
    r.ok = false;
    r.reason = reason;
    return r;
}

// Writes one table into a new database file at `path`. The file is new and is
// thrown away on failure, so its statements need no transaction of their own:
// each one's failure (a full disk among them) comes with the engine's reason.
bool writeTable(const QString& table, const QString& path, QString* error)
{
    // A journal left beside the name would be played into the new file.
    for (const QString& file : QStringList { path, path + QStringLiteral("-journal") }) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            *error = QStringLiteral("無法替換文件");
            return false;
        }
    }
    const QString alias = aliasOf(table);
    if (!rt::Database::attach(path, alias, error))
        return false;
    bool ok = rt::Database::createTableAs(table, alias, table, error);
    if (ok) {
        rt::EngineError e;
        ok = rt::Database::copyRows(table, rt::Database::schemaOf(table), alias, &e);
        if (!ok)
            *error = e.text.isEmpty() ? QStringLiteral("無法寫入數據") : e.text;
    }
    rt::Database::detach(alias);
    return ok;
}

// Writes the six tables and the review period in force into `folder`, which is
// switched in whole once everything is written.
bool writeTables(const QString& folder, QString* error)
{
    const QStringList& tables = archivedTables();
    const QString period = rt::iniText(kPeriodSection, kPeriodKey, 22);
    const shell::CopyResult r = shell::replaceFolder(folder, [&](const QString& staging) {
        for (const QString& t : tables) {
            // A folder under a table file's name would be lost with the switch.
            if (QFileInfo(fileOf(folder, t)).isDir())
                return failure(
                    QStringLiteral("%1 的位置上有一個文件夾").arg(QDir::toNativeSeparators(fileOf(folder, t))));
        }
        for (const QString& t : tables) {
            shell::switchPoint(QStringLiteral("write ") + t);
            QString why;
            if (!writeTable(t, fileOf(staging, t), &why))
                return failure(QStringLiteral("無法寫入 %1﹕%2").arg(t, why));
        }
        shell::switchPoint(QStringLiteral("write ") + kPeriodFile);
        const QString periodFile = rt::joinPath(staging, kPeriodFile);
        QFile::remove(periodFile);
        if (!rt::writePrivStr(kPeriodSection, kPeriodKey, period, periodFile))
            return failure(QStringLiteral("無法寫入考勤期間 %1").arg(kPeriodFile));
        return shell::CopyResult();
    });
    if (!r.ok) {
        *error = r.failedFile.isEmpty()
            ? r.reason
            : QStringLiteral("%1﹕%2").arg(QDir::toNativeSeparators(r.failedFile), r.reason);
    }
    return r.ok;
}

// The set-aside copies' names, and the time each was made (its last stamp).
const QRegularExpression& setAsideName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}(0[1-9]|1[0-2])(-before-restore-\\d{8}-\\d{6}(-\\d+)?)+$"));
    return re;
}

} // namespace

const QStringList& archivedTables()
{
    static const QStringList tables { QStringLiteral("comeinfo"), QStringLiteral("planwork"),
        QStringLiteral("yplanwork"), QStringLiteral("paiban"), QStringLiteral("dengji"), QStringLiteral("holiday") };
    return tables;
}

QString archiveFolder(bool create)
{
    const QString path = rt::resolveNoCase(rt::programFolder(), QStringLiteral("kaoqin"));
    if (QFileInfo(path).isDir())
        return path;
    if (create && QDir().mkpath(path) && QFileInfo(path).isDir())
        return path;
    return QString();
}

QStringList archivedMonths()
{
    const QString root = archiveFolder(false);
    if (root.isEmpty())
        return {};
    static const QRegularExpression month(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    QStringList out;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (month.match(name).hasMatch())
            out << name;
    }
    out.sort();
    return out;
}

QString monthItem(const QString& folder)
{
    return folder.left(4) + QLatin1Char('/') + folder.mid(4, 2);
}

QString folderOfItem(const QString& item)
{
    return item.left(4) + item.mid(5, 2);
}

ArchiveResult archiveMonth(const QString& folder)
{
    ArchiveResult result;
    const QString root = archiveFolder(true);
    if (root.isEmpty()) {
        result.error = QStringLiteral("無法建立文件夾 kaoqin");
        return result;
    }
    result.ok = writeTables(rt::joinPath(root, folder), &result.error);
    return result;
}

QStringList setAsideCopies()
{
    const QString root = archiveFolder(false);
    if (root.isEmpty())
        return {};
    QStringList out;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (setAsideName().match(name).hasMatch())
            out << name;
    }
    out.sort();
    return out;
}

QString setAsideItem(const QString& folder)
{
    // The copy's time is its last stamp (copies made by restoring a copy carry several).
    static const QRegularExpression stamp(QStringLiteral("-before-restore-(\\d{8}-\\d{6})(?:-(\\d+))?$"));
    const QRegularExpressionMatch m = stamp.match(folder);
    const QDateTime when = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    QString item = QStringLiteral("調用前保存的數據 ")
        + (when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : m.captured(1));
    if (!m.captured(2).isEmpty())
        item += QStringLiteral(" (%1)").arg(m.captured(2));
    return item;
}

ArchiveResult restoreMonth(const QString& folder)
{
    ArchiveResult result;
    const QString root = archiveFolder(false);
    const QString source = root.isEmpty() ? QString() : rt::joinPath(root, folder);
    const QStringList& tables = archivedTables();
    for (const QString& t : tables) {
        if (source.isEmpty() || !QFileInfo(fileOf(source, t)).isFile()) {
            result.error = QStringLiteral("歷史考勤數據不完整﹕缺少 %1").arg(t);
            return result;
        }
    }
    // The period the month was archived with; archives made before it was kept have none.
    const QString periodFile = rt::joinPath(source, kPeriodFile);
    result.periodKept = QFileInfo(periodFile).isFile();
    if (result.periodKept)
        result.period = rt::iniText(kPeriodSection, kPeriodKey, 22, periodFile);

    // The current data goes aside first, under a name no earlier copy holds:
    // a restore never loses it, nor a copy kept by an earlier restore.
    const QString stamp = folder.left(6) + QStringLiteral("-before-restore-")
        + rt::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stamp;
    for (int n = 2; QFileInfo::exists(rt::joinPath(root, aside)); ++n)
        aside = stamp + QLatin1Char('-') + QString::number(n);
    if (!writeTables(rt::joinPath(root, aside), &result.error))
        return result;
    result.keptAside = rt::joinPath(QStringLiteral("kaoqin"), aside);
    result.keptAsideFolder = aside;

    QStringList attached;
    auto detachAll = [&] {
        for (const QString& a : attached)
            rt::Database::detach(a);
    };
    for (const QString& t : tables) {
        QString why;
        if (!rt::Database::attach(fileOf(source, t), aliasOf(t), &why)) {
            result.error = QStringLiteral("無法打開 %1﹕%2").arg(t, why);
            detachAll();
            return result;
        }
        attached << aliasOf(t);
    }
    {
        rt::Transaction tx;
        for (const QString& t : tables) {
            rt::EngineError e;
            if (!rt::Database::zap(t, &e) || !rt::Database::copyRows(t, aliasOf(t), rt::Database::schemaOf(t), &e)) {
                result.error = QStringLiteral("無法調用 %1﹕%2").arg(t, e.text);
                tx.rollback();
                detachAll();
                return result;
            }
        }
        QString why;
        if (!tx.commit(&why)) {
            result.error = QStringLiteral("無法寫入調用的數據﹕%1").arg(why);
            detachAll();
            return result;
        }
    }
    detachAll();
    result.ok = true;
    // The review reads the swipes of the period: it must be the one the tables were judged for.
    if (result.periodKept && !rt::iniWrite(kPeriodSection, kPeriodKey, result.period))
        result.periodError = QStringLiteral("無法寫入 %1").arg(QString::fromLatin1(rt::INIFILE));
    return result;
}

bool deleteMonth(const QString& folder, QString* error)
{
    const QString root = archiveFolder(false);
    if (root.isEmpty() || folder.isEmpty())
        return true;
    QDir dir(rt::joinPath(root, folder));
    if (!dir.exists())
        return true;
    if (dir.removeRecursively())
        return true;
    if (error)
        *error = QStringLiteral("無法刪除文件夾 %1").arg(QDir::toNativeSeparators(dir.path()));
    return false;
}

} // namespace attendance::review
