/*
 * Copies the stored parameters of one door onto others with SQL statements inside a single
 * transaction. copyParameters() looks up the source and then, for each target, runs the chosen
 * parts through one Copier, which can copy a single row, copy a block of numbered rows or merge
 * holidays. A failing statement is recorded in the shared EngineError and returned as false.
 * copyParameters() then returns at once, and the transaction ends without a commit.
 */
#include "devices/paramcopy.h"

#include "devices/paramtables.h"
#include "platform/runtime/codepage.h"

#include <QSqlQuery>

using rt::q;

namespace devices {

namespace {

// The column names are in Simplified Chinese, unlike the texts on the screen, and must match the
// tables character for character.
QStringList fromUtf8(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromUtf8(n);
    return out;
}

const QStringList& segmentFields()
{
    static const QStringList f = fromUtf8({ "开始时间", "结束时间" });
    return f;
}

const QStringList& zoneFields()
{
    static const QStringList f = fromUtf8({ "第一组", "第二组", "第三组", "第四组" });
    return f;
}

const QStringList& groupFields()
{
    static const QStringList f = fromUtf8({ "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六",
        "类型一", "类型二", "类型三", "类型四", "类型五", "类型六", "类型七", "类型八" });
    return f;
}

QString quotedList(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << q(f);
    return out.join(QStringLiteral(", "));
}

// Must walk the same list in the same order as quotedList(), because the values read from the
// SELECT are bound to these placeholders by position.
QString setList(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << q(f) + QStringLiteral(" = ?");
    return out.join(QStringLiteral(", "));
}

// One copy run: the statements fail as a whole through the caller's transaction.
class Copier {
public:
    // `error` may be null; a failure then shows only in the return value.
    explicit Copier(rt::EngineError* error)
        : m_error(error)
    {
    }

    // Copies `fields` of the one row of `table` whose `key` is `from` onto the row whose key is `to`.
    bool copyRow(
        const QString& table, const QString& key, const QString& from, const QString& to, const QStringList& fields)
    {
        QSqlQuery read(rt::Database::db());
        if (!prepare(read,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY rowid LIMIT 1")
                    .arg(quotedList(fields), q(table), q(key))))
            return false;
        read.addBindValue(from);
        if (!exec(read))
            return false;
        if (!read.next())
            return true; // no source row: this part does nothing
        QSqlQuery write(rt::Database::db());
        if (!prepare(write, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(q(table), setList(fields), q(key))))
            return false;
        for (int i = 0; i < fields.size(); ++i)
            write.addBindValue(read.value(i));
        // The key's placeholder stands after those of the SET list, so it is bound last.
        write.addBindValue(to);
        // An UPDATE that matches no row still succeeds, so a target without a row is passed over
        // and none is created for it.
        return exec(write);
    }

    // Copies `fields` of the source door's block rows onto the target block's
    // rows of the same `编号`. Blocks are `per` rows long at record per * n + 1.
    bool copyBlock(const QString& table, int per, const QString& from, const QString& to, const QStringList& fields)
    {
        // Door numbers start at 0 and rows at 1. With 32 rows per door, door "0003" has the rows
        // 32 * 3 + 1 = 97 to 97 + 31 = 128. The statements also test the door number, so a row in
        // that range which belongs to another door is neither read nor changed.
        const qint64 sourceFirst = qint64(per) * from.toInt() + 1;
        const qint64 targetFirst = qint64(per) * to.toInt() + 1;
        QSqlQuery read(rt::Database::db());
        if (!prepare(read,
                QStringLiteral("SELECT \"编号\", %1 FROM %2 WHERE rowid BETWEEN ? AND ? AND \"门编号\" = ? "
                               "ORDER BY rowid")
                    .arg(quotedList(fields), q(table))))
            return false;
        read.addBindValue(sourceFirst);
        read.addBindValue(sourceFirst + per - 1);
        read.addBindValue(from);
        if (!exec(read))
            return false;
        QSqlQuery write(rt::Database::db());
        if (!prepare(write,
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid BETWEEN ? AND ? AND \"门编号\" = ? AND \"编号\" = ?")
                    .arg(q(table), setList(fields))))
            return false;
        while (read.next()) {
            // Column 0 of the SELECT is the row's number within the block, so the copied fields
            // start at column 1.
            for (int i = 0; i < fields.size(); ++i)
                write.addBindValue(read.value(i + 1));
            write.addBindValue(targetFirst);
            write.addBindValue(targetFirst + per - 1);
            write.addBindValue(to);
            write.addBindValue(read.value(0));
            // After exec() positional binding starts again at the first placeholder, so the one
            // prepared statement serves every row. A number that is missing in the target's block
            // updates nothing and is not an error.
            if (!exec(write))
                return false;
        }
        return true;
    }

    // Merges the source door's holidays into the target's. A target keeps its
    // own mark of a date; the table holds one mark per door and date, so a
    // source mark of such a date is not added.
    bool mergeHolidays(const QString& from, const QString& to)
    {
        QSqlQuery read(rt::Database::db());
        if (!prepare(read,
                QStringLiteral("SELECT \"日期\", \"类型\" FROM \"holiday1\" WHERE \"门编号\" = ? ORDER BY rowid")))
            return false;
        read.addBindValue(from);
        if (!exec(read))
            return false;
        // The marks are collected before any write, because the inserts below go into the table
        // being read. The list also tells whether the source has any marks.
        QList<QPair<QVariant, QVariant>> marks;
        while (read.next())
            marks.append({ read.value(0), read.value(1) });
        // A source without holidays is not merged: all of the target's marks are deleted,
        // including its own.
        if (marks.isEmpty()) {
            QSqlQuery clear(rt::Database::db());
            if (!prepare(clear, QStringLiteral("DELETE FROM \"holiday1\" WHERE \"门编号\" = ?")))
                return false;
            clear.addBindValue(to);
            return exec(clear);
        }
        QSqlQuery add(rt::Database::db());
        if (!prepare(add,
                QStringLiteral("INSERT INTO \"holiday1\"(\"门编号\", \"日期\", \"类型\") SELECT ?, ?, ? "
                               "WHERE NOT EXISTS (SELECT 1 FROM \"holiday1\" WHERE \"门编号\" = ? AND \"日期\" = ?)")))
            return false;
        // Door and date are bound twice, once for the new row and once for the existence test. If
        // the target already has a date as type 1 and the source has it as type 2, the target
        // stays at type 1. A date repeated in the source is added once, with its first type.
        for (const auto& [date, type] : marks) {
            add.addBindValue(to);
            add.addBindValue(date);
            add.addBindValue(type);
            add.addBindValue(to);
            add.addBindValue(date);
            if (!exec(add))
                return false;
        }
        return true;
    }

private:
    bool prepare(QSqlQuery& query, const QString& sql)
    {
        if (query.prepare(sql))
            return true;
        fail(query);
        return false;
    }
    bool exec(QSqlQuery& query)
    {
        if (query.exec())
            return true;
        fail(query);
        return false;
    }
    void fail(const QSqlQuery& query)
    {
        if (m_error)
            *m_error = rt::mapSqlError(query.lastError());
        // A failed statement can still map to an error that counts as ok; the number is then set
        // so that a false result comes with an error.
        if (m_error && m_error->ok())
            m_error->number = rt::ERR_OTHER;
    }
    rt::EngineError* m_error;
};

// Trailing blanks are cut before padding, so the stored width does not matter and the columns of
// the list line up. The width is counted in bytes.
QString nameText(const QVariant& value)
{
    QString t = value.toString();
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return rt::padBytes(t, kNameWidth);
}

CopyDoor doorFromQuery(const QSqlQuery& query)
{
    CopyDoor d;
    d.door = query.value(0).toString().trimmed();
    d.controller = query.value(2).toString().trimmed();
    d.text = d.door + QLatin1Char(' ') + nameText(query.value(1)) + QLatin1Char(' ') + d.controller + QLatin1Char(' ')
        + nameText(query.value(3));
    return d;
}

// doorFromQuery() reads these columns by position, so their order must stay: door number, door
// name, controller number, controller name.
const QString kDoorColumns = QStringLiteral("\"门编号\", \"门名\", \"控制器编号\", \"控制器名称\"");

} // namespace

const QStringList& copiedDoorFields()
{
    static const QStringList f
        = fromUtf8({ "门类型", "进入方式", "门磁", "出门按钮", "开门时间", "超时报警", "胁迫密码", "超级密码",
            "首卡常开", "应用群组", "进门卡头", "出门卡头", "卡加标记", "卡加群组", "密码标记", "密码群组" });
    return f;
}

const QStringList& copiedControllerFields()
{
    static const QStringList f = [] {
        QStringList out = fromUtf8({ "菜单密码", "背光模式", "背光时区", "防撬开关", "键盘音", "闹铃音", "提示音",
            "进门记录", "出门记录", "事件记录", "记满循环", "禁止相同", "容量预警", "五位卡号", "报警容限", "继电器一",
            "继电器二", "wg接口一", "wg接口二", "本机接口", "时钟误差" });
        // Adds the bell columns with two-digit numbers, 闹铃01 to 闹铃16.
        for (int i = 1; i <= 16; ++i)
            out << QStringLiteral("闹铃%1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    }();
    return f;
}

CopyDoor copyDoor(const QString& door)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT %1 FROM \"door\" WHERE \"门编号\" = ? ORDER BY rowid LIMIT 1").arg(kDoorColumns));
    query.addBindValue(door);
    if (query.exec() && query.next())
        return doorFromQuery(query);
    // A failed query and a missing row both end here. The controller stays empty, which
    // copyParameters() uses to skip the controller part.
    CopyDoor none;
    none.door = door;
    return none;
}

QList<CopyDoor> copyTargets()
{
    QList<CopyDoor> out;
    QSqlQuery query(rt::Database::db());
    // Here a failed query looks the same as having no door in use: the list is empty.
    if (!query.exec(QStringLiteral("SELECT %1 FROM \"door\" WHERE \"使用标记\" = 1 ORDER BY \"门编号\", rowid")
                        .arg(kDoorColumns)))
        return out;
    while (query.next())
        out.append(doorFromQuery(query));
    return out;
}

bool copyParameters(const QString& source, const QList<CopyDoor>& targets, const CopyParts& parts,
    const std::function<void(const CopyDoor&)>& progress, rt::EngineError* error)
{
    // Takes the error when the caller passes none, so the code below can write through `err`
    // without testing it.
    rt::EngineError local;
    rt::EngineError* err = error ? error : &local;
    *err = rt::EngineError();
    const CopyDoor from = copyDoor(source);
    rt::Transaction transaction;
    // Without an active transaction a later failure could not undo earlier writes, so nothing is
    // attempted.
    if (!transaction.active()) {
        err->number = rt::ERR_OTHER;
        return false;
    }
    Copier copier(err);
    for (const CopyDoor& target : targets) {
        // Called for the source door too when it is among the targets, so the count of calls
        // matches the list.
        if (progress)
            progress(target);
        const QString to = target.door;
        // Guards only the door's own parts. The controller part stands outside, with its own test
        // on the controller number.
        if (to != from.door) {
            if (parts.door
                && !copier.copyRow(QStringLiteral("door"), QStringLiteral("门编号"), from.door, to, copiedDoorFields()))
                return false;
            if (parts.segments
                && !copier.copyBlock(QStringLiteral("timeduan"), kSegmentsPerDoor, from.door, to, segmentFields()))
                return false;
            if (parts.zones && !copier.copyBlock(QStringLiteral("timequ"), kZonesPerDoor, from.door, to, zoneFields()))
                return false;
            if (parts.holidays && !copier.mergeHolidays(from.door, to))
                return false;
            if (parts.groups
                && !copier.copyBlock(QStringLiteral("usegroup"), kGroupsPerDoor, from.door, to, groupFields()))
                return false;
        }
        // Runs per target and not per controller. With the source on controller 1 and targets on
        // 1, 2 and 2, the first is skipped and the other two write the same settings to controller
        // 2, which does no harm.
        if (parts.controller && !from.controller.isEmpty() && target.controller != from.controller
            && !copier.copyRow(QStringLiteral("set"), QStringLiteral("控制器编号"), from.controller, target.controller,
                copiedControllerFields()))
            return false;
    }
    // No statement has failed at this point, so the error is still clear and has to be set here.
    if (!transaction.commit()) {
        err->number = rt::ERR_OTHER;
        return false;
    }
    return true;
}

} // namespace devices
