#include "payroll/snapshots.h"

#include "payroll/salary.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace payroll {

namespace {

bool isMonth(const QString& month)
{
    static const QRegularExpression six(QStringLiteral("^[0-9]{6}$"));
    return six.match(month).hasMatch();
}

QString aliasOf(const QString& table)
{
    return QStringLiteral("snapshot_") + table;
}

// The columns of a table with their declared types, in table order.
QList<QPair<QString, QString>> columnsOf(const QString& schema, const QString& table)
{
    QList<QPair<QString, QString>> cols;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?) ORDER BY cid"));
    query.addBindValue(table);
    query.addBindValue(schema);
    if (query.exec()) {
        while (query.next())
            cols.append({ query.value(0).toString(), query.value(1).toString() });
    }
    return cols;
}

QStringList namesOf(const QList<QPair<QString, QString>>& cols)
{
    QStringList out;
    for (const auto& c : cols)
        out << c.first;
    return out;
}

bool tableIn(const QString& schema, const QString& table)
{
    return rt::Database::scalar(
               QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ?")
                   .arg(rt::q(schema)),
               { table })
               .toInt()
        > 0;
}

// INSERT INTO to.table (shared columns) SELECT the same FROM from.table in record order.
bool copyColumns(const QString& fromSchema, const QString& fromTable, const QString& toSchema, const QString& toTable,
    QString* error)
{
    const QStringList have = namesOf(columnsOf(toSchema, toTable));
    QStringList quoted;
    for (const QString& c : namesOf(columnsOf(fromSchema, fromTable))) {
        if (have.contains(c))
            quoted << rt::q(c);
    }
    if (quoted.isEmpty()) {
        *error = QStringLiteral("%1 中没有可用的列").arg(fromTable);
        return false;
    }
    const QString cols = quoted.join(QStringLiteral(", "));
    rt::EngineError e;
    if (!rt::Database::exec(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %3 FROM %4.%5 ORDER BY rowid")
                                .arg(rt::q(toSchema), rt::q(toTable), cols, rt::q(fromSchema), rt::q(fromTable)),
            {}, &e)) {
        *error = e.number == rt::ERR_DUPLICATE_KEY ? QStringLiteral("%1 中有重复的名称").arg(fromTable) : e.text;
        return false;
    }
    return true;
}

// Writes one live table as the snapshot table `name` into a new file at `path`.
// The file's table, indexes, columns and rows are written in one transaction:
// a commit of each statement would sync the file some forty times for a
// sheet of thirty items. The file is new, in a folder of its own until the
// switch, and is thrown away on a failure or when a stopped run left it, so
// its journal is kept in memory: a failed statement is still taken back, and
// the commit syncs the file alone. A failure (a full disk among them) comes
// with the engine's reason.
bool writeTable(const QString& live, const QString& name, const QString& path, QString* error)
{
    // A journal left beside the name would be played into the new file.
    for (const QString& file : QStringList { path, path + QStringLiteral("-journal") }) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            *error = QStringLiteral("无法替换文件");
            return false;
        }
    }
    const QString alias = aliasOf(name);
    if (!rt::Database::attach(path, alias, error))
        return false;
    rt::EngineError journal;
    bool ok = rt::Database::exec(QStringLiteral("PRAGMA %1.journal_mode = MEMORY").arg(rt::q(alias)), {}, &journal);
    if (!ok) {
        *error = journal.text;
    } else {
        ok = false;
        rt::Transaction tx;
        if (!tx.active())
            *error = tx.beginError();
        else
            ok = rt::Database::createTableAs(live, alias, name, error);
        // The sheet's item columns are the operator's: they follow the live table.
        const QStringList declared = ok ? namesOf(columnsOf(alias, name)) : QStringList();
        for (const auto& [column, type] : columnsOf(rt::Database::schemaOf(live), live)) {
            if (!ok || declared.contains(column))
                continue;
            rt::EngineError e;
            ok = rt::Database::exec(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4")
                                        .arg(rt::q(alias), rt::q(name), rt::q(column), type),
                {}, &e);
            if (!ok)
                *error = e.text;
        }
        if (ok)
            ok = copyColumns(rt::Database::schemaOf(live), live, alias, name, error);
        if (ok)
            ok = tx.commit(error);
    }
    rt::Database::detach(alias);
    if (!ok && error->isEmpty())
        *error = QStringLiteral("数据库没有给出原因");
    return ok;
}

// Checks the items a snapshot brought back: they must be able to stand as the
// sheet's columns and in formulas as the dialog would have stored them.
QString unusableItems(const QList<SalaryItem>& items)
{
    if (items.size() < 3 || items.at(0).name != kGross || items.at(1).name != kDeductions || items.at(2).name != kNet)
        return QStringLiteral("前三个工资项目不是应发合计、扣款合计和实发合计");
    for (const SalaryItem& i : items) {
        if (!isItemNameAllowed(i.name))
            return QStringLiteral("工资项目名称“%1”不正确").arg(i.name.left(40));
        if ((i.type != kNumberType && i.type != kTextType) || (isTotal(i.name) && i.type != kNumberType))
            return QStringLiteral("工资项目“%1”的类型不正确").arg(i.name);
        if (i.width < 1 || i.width > 12 || i.decimals < 0 || i.decimals > 6)
            return QStringLiteral("工资项目“%1”的长度或小数不正确").arg(i.name);
        if (i.role != kAddition && i.role != kDeduction && i.role != kOtherRole)
            return QStringLiteral("工资项目“%1”的增减项不正确").arg(i.name);
    }
    return QString();
}

} // namespace

SnapshotNames snapshotNames(const QString& month)
{
    return { QStringLiteral("gz") + month, QStringLiteral("xm") + month, QStringLiteral("mc") + month };
}

QString snapshotFolder(bool create)
{
    const QString folder = shell::programDataFolder(shell::DataFolder::Rygztemp);
    if (create)
        QDir().mkpath(folder);
    return folder;
}

QString snapshotFile(const QString& table)
{
    return rt::joinPath(snapshotFolder(), table + QStringLiteral(".db"));
}

bool monthSaved(const QString& month)
{
    if (!isMonth(month))
        return false;
    for (const QString& t : snapshotNames(month).all()) {
        if (!QFileInfo(snapshotFile(t)).isFile())
            return false;
    }
    return true;
}

SnapshotResult saveMonth(const QString& month)
{
    SnapshotResult r;
    if (!isMonth(month)) {
        r.error = QStringLiteral("工资月份“%1”不正确").arg(month);
        return r;
    }
    const SnapshotNames names = snapshotNames(month);
    const QList<QPair<QString, QString>> tables { { kSheetTable, names.sheet }, { kItemTable, names.items },
        { kNameTable, names.names } };
    // The three are written into a new copy of the folder, which then takes the
    // folder's place whole: stopped at any moment, the month keeps the earlier
    // snapshot or has the new one, never a part of either.
    const QString folder = snapshotFolder();
    const shell::CopyResult written = shell::replaceFolder(folder, [&](const QString& staging) {
        shell::CopyResult step;
        for (const auto& [live, name] : tables) {
            const QString file = rt::joinPath(staging, name + QStringLiteral(".db"));
            if (QFileInfo(rt::joinPath(folder, name + QStringLiteral(".db"))).isDir()) {
                step.ok = false;
                step.reason = QStringLiteral("%1 的位置上有一个文件夹").arg(name);
                return step;
            }
            shell::switchPoint(QStringLiteral("write ") + name);
            QString why;
            if (!writeTable(live, name, file, &why)) {
                step.ok = false;
                step.reason = QStringLiteral("无法写入 %1：%2").arg(name, why);
                return step;
            }
        }
        return step;
    });
    if (!written.ok) {
        r.error = written.failedFile.isEmpty()
            ? written.reason
            : QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(written.failedFile), written.reason);
        return r;
    }
    r.ok = true;
    return r;
}

SnapshotResult restoreMonth(const QString& month)
{
    SnapshotResult r;
    if (!monthSaved(month)) {
        r.error = QStringLiteral("工资月份 %1 没有完整的快照").arg(month);
        return r;
    }
    const SnapshotNames names = snapshotNames(month);
    QStringList attached;
    auto detachAll = [&] {
        for (const QString& a : attached)
            rt::Database::detach(a);
    };
    for (const QString& t : names.all()) {
        QString why;
        const bool opened = rt::Database::attach(snapshotFile(t), aliasOf(t), &why);
        if (opened)
            attached << aliasOf(t);
        if (!opened || !tableIn(aliasOf(t), t)) {
            r.error = QStringLiteral("无法读取快照 %1").arg(t);
            detachAll();
            return r;
        }
    }

    QString why;
    bool ok = true;
    {
        rt::Transaction tx;
        rt::EngineError e;
        ok = rt::Database::exec(QStringLiteral("DELETE FROM %1").arg(rt::Database::qualified(kItemTable)), {}, &e)
            && copyColumns(aliasOf(names.items), names.items, rt::Database::schemaOf(kItemTable), kItemTable, &why);
        const QList<SalaryItem> items = ok ? loadSalaryItems() : QList<SalaryItem>();
        if (ok) {
            why = unusableItems(items);
            ok = why.isEmpty();
        }
        ok = ok && rt::Database::exec(QStringLiteral("DELETE FROM %1").arg(rt::Database::qualified(kNameTable)), {}, &e)
            && copyColumns(aliasOf(names.names), names.names, rt::Database::schemaOf(kNameTable), kNameTable, &why);
        if (ok) {
            ok = rt::Database::alterColumns(kSheetTable, sheetColumnsOf(items), &e)
                && rt::Database::zap(kSheetTable, &e)
                && copyColumns(
                    aliasOf(names.sheet), names.sheet, rt::Database::schemaOf(kSheetTable), kSheetTable, &why);
        }
        if (ok)
            ok = tx.commit(&why);
        if (!ok && why.isEmpty())
            why = e.text.isEmpty() ? rt::Database::db().lastError().text() : e.text;
    }
    detachAll();
    if (!ok) {
        r.error = QStringLiteral("工资月份 %1 的快照不能恢复：%2").arg(month, why);
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace payroll
