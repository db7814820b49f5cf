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

const QString kPart = QStringLiteral(".part");
const QString kOld = QStringLiteral(".old");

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
bool writeTable(const QString& live, const QString& name, const QString& path, QString* error)
{
    QFile::remove(path);
    const QString alias = aliasOf(name);
    if (!rt::Database::attach(path, alias, error))
        return false;
    bool ok = rt::Database::createTableAs(live, alias, name, error);
    // The sheet's item columns are the operator's: they follow the live table.
    const QStringList declared = namesOf(columnsOf(alias, name));
    for (const auto& [column, type] : columnsOf(rt::Database::schemaOf(live), live)) {
        if (!ok || declared.contains(column))
            continue;
        rt::EngineError e;
        ok = rt::Database::exec(
            QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4").arg(rt::q(alias), rt::q(name), rt::q(column), type),
            {}, &e);
        if (!ok)
            *error = e.text;
    }
    if (ok) {
        rt::Transaction tx;
        ok = copyColumns(rt::Database::schemaOf(live), live, alias, name, error) && tx.commit();
        if (!ok && error->isEmpty())
            *error = rt::Database::db().lastError().text();
    }
    rt::Database::detach(alias);
    if (!ok)
        QFile::remove(path);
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
    const QString folder = snapshotFolder(true);
    if (!QFileInfo(folder).isDir()) {
        r.error = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return r;
    }
    const SnapshotNames names = snapshotNames(month);
    const QList<QPair<QString, QString>> tables { { kSheetTable, names.sheet }, { kItemTable, names.items },
        { kNameTable, names.names } };
    auto discard = [&] {
        for (const auto& t : tables)
            QFile::remove(snapshotFile(t.second) + kPart);
    };
    // Everything new is written beside the old snapshot first.
    for (const auto& [live, name] : tables) {
        QString why;
        if (!writeTable(live, name, snapshotFile(name) + kPart, &why)) {
            r.error = QStringLiteral("无法写入 %1：%2").arg(name, why);
            discard();
            return r;
        }
    }
    // Then the old files step aside and the new ones take their names.
    QStringList movedAside;
    auto undo = [&] {
        for (const QString& name : movedAside) {
            QFile::remove(snapshotFile(name));
            QFile::rename(snapshotFile(name) + kOld, snapshotFile(name));
        }
        discard();
    };
    for (const auto& t : tables) {
        const QString final = snapshotFile(t.second);
        QFile::remove(final + kOld);
        if (QFile::exists(final)) {
            if (!QFile::rename(final, final + kOld)) {
                r.error = QStringLiteral("无法替换 %1").arg(QDir::toNativeSeparators(final));
                undo();
                return r;
            }
            movedAside << t.second;
        }
    }
    for (const auto& t : tables) {
        const QString final = snapshotFile(t.second);
        if (!QFile::rename(final + kPart, final)) {
            r.error = QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(final));
            undo();
            return r;
        }
    }
    for (const auto& t : tables)
        QFile::remove(snapshotFile(t.second) + kOld);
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
            ok = tx.commit();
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
