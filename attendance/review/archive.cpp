#include "attendance/review/archive.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace attendance::review {

namespace {

const QString kPart = QStringLiteral(".part");
const QString kOld = QStringLiteral(".old");

QString fileOf(const QString& folder, const QString& table)
{
    return rt::joinPath(folder, table + QStringLiteral(".db"));
}

QString aliasOf(const QString& table)
{
    return QStringLiteral("kaoqin_") + table;
}

// Writes one table into a new database file at `path`.
bool writeTable(const QString& table, const QString& path, QString* error)
{
    QFile::remove(path);
    const QString alias = aliasOf(table);
    if (!rt::Database::attach(path, alias, error))
        return false;
    bool ok = rt::Database::createTableAs(table, alias, table, error);
    if (ok) {
        rt::Transaction tx;
        rt::EngineError e;
        ok = rt::Database::copyRows(table, rt::Database::schemaOf(table), alias, &e) && tx.commit();
        if (!ok)
            *error = e.text.isEmpty() ? rt::Database::db().lastError().text() : e.text;
    }
    rt::Database::detach(alias);
    return ok;
}

// Writes the six tables into `folder`: each into a file of its own beside its
// final name, then all moved into place together, so that a failure leaves the
// folder's earlier files as they were.
bool writeTables(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        *error = QStringLiteral("無法建立文件夾 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QStringList& tables = archivedTables();
    auto discard = [&] {
        for (const QString& t : tables)
            QFile::remove(fileOf(folder, t) + kPart);
    };
    for (const QString& t : tables) {
        QString why;
        if (!writeTable(t, fileOf(folder, t) + kPart, &why)) {
            *error = QStringLiteral("無法寫入 %1﹕%2").arg(t, why);
            discard();
            return false;
        }
    }
    QStringList kept;
    auto undo = [&] {
        for (const QString& t : tables) {
            if (kept.contains(t)) {
                QFile::remove(fileOf(folder, t));
                QFile::rename(fileOf(folder, t) + kOld, fileOf(folder, t));
            }
        }
        discard();
    };
    for (const QString& t : tables) {
        const QString final = fileOf(folder, t);
        QFile::remove(final + kOld);
        if (QFile::exists(final) && !QFile::rename(final, final + kOld)) {
            *error = QStringLiteral("無法替換 %1").arg(QDir::toNativeSeparators(final));
            undo();
            return false;
        }
        kept << t;
    }
    for (const QString& t : tables) {
        const QString final = fileOf(folder, t);
        if (!QFile::rename(final + kPart, final)) {
            *error = QStringLiteral("無法寫入 %1").arg(QDir::toNativeSeparators(final));
            undo();
            return false;
        }
    }
    for (const QString& t : tables)
        QFile::remove(fileOf(folder, t) + kOld);
    return true;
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

    // The current data goes aside first: a restore never loses it.
    const QString aside
        = folder + QStringLiteral("-before-restore-") + rt::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!writeTables(rt::joinPath(root, aside), &result.error)) {
        QDir(rt::joinPath(root, aside)).removeRecursively();
        return result;
    }
    result.keptAside = rt::joinPath(QStringLiteral("kaoqin"), aside);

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
        if (!tx.commit()) {
            result.error = rt::Database::db().lastError().text();
            detachAll();
            return result;
        }
    }
    detachAll();
    result.ok = true;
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
