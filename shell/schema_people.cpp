/*
 * Describes the tables behind the operator and personnel screens as rt::TableDecl values and hands
 * each one to rt::Schema::declare. declarePeopleTables() runs the four groups in turn. Links
 * between tables are kept by triggers and insert checks written as SQL text, which refuse an
 * operator without a known level, a person with an unknown department or shift, and the deletion
 * of anyone still named in `orders`. Two tables also carry a fill function that inserts their
 * starting rows through insertRows(). Table and field names are repeated inside the SQL, so a
 * renamed field has to be changed there too.
 */
#include "shell/schema_people.h"

#include "platform/runtime/database.h"

#include <QSqlQuery>

namespace shell {

namespace {

using rt::kDateColumn;
using rt::kLogicalColumn;
using rt::kTextColumn;
using rt::refusalStatement;
using rt::TableDecl;
using rt::tagIndex;

// SQLite's date('now') is in UTC, hence 'localtime': at 07:00 on 5 March in a UTC+8 zone, the
// plain form would still give 4 March. The default applies only when an insert leaves the column
// out; an explicit NULL is stored as NULL.
const QString kToday = QStringLiteral("TEXT DEFAULT (date('now', 'localtime'))");

// A text that must not be empty; the rule carries the field's name, so that a
// refusal (1582) names the field.
QString nonEmpty(const QString& field)
{
    // The default '' breaks the CHECK on purpose of the rule: an insert that leaves the field out
    // is refused just like one that gives only spaces. Both %1 marks are replaced by the same
    // quoted field, once as the constraint's name and once in the test.
    return QStringLiteral("TEXT NOT NULL DEFAULT '' CONSTRAINT %1 CHECK (trim(%1) <> '')").arg(rt::q(field));
}

// Prepares the statement once and runs it for each row. Values are bound by position, so each
// inner list must follow the order of the placeholders. It stops at the first failure and opens no
// transaction, so it does not itself undo the rows inserted before that.
bool insertRows(QSqlDatabase& db, const QString& sql, const QList<QVariantList>& rows)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return false;
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row.at(i));
        if (!query.exec())
            return false;
    }
    return true;
}

// `employee` depends on two other tables. An insert looks up the level in `user_level`, and a
// delete looks for the operator in `orders`. The orders hold only the operator's name, so the
// delete trigger compares trimmed names and also holds back a second operator of the same name.
void declareOperators()
{
    // Access levels come with the database. A new operator is given the lowest
    // code, so the lowest code is the level with the fewest rights.
    TableDecl level;
    level.name = QStringLiteral("user_level");
    level.col(QStringLiteral("操作权限"), kTextColumn).col(QStringLiteral("描述"), kTextColumn);
    level.indexes << tagIndex(level.name, QStringLiteral("操作权限"), true);
    // The pairs follow the column list of the INSERT, code first and level text second. The texts
    // are the shared constants that the menus compare, so they must not be typed out separately
    // here.
    level.fill = [](QSqlDatabase& db) {
        return insertRows(db, QStringLiteral("INSERT INTO \"user_level\"(\"操作权限\", \"描述\") VALUES (?, ?)"),
            { { QStringLiteral("1"), kLevelThird }, { QStringLiteral("2"), kLevelSecond },
                { QStringLiteral("3"), kLevelFirst } });
    };
    rt::Schema::declare(level);

    TableDecl t;
    t.name = QStringLiteral("employee");
    t.col(QStringLiteral("职员编号"), kTextColumn)
        .col(QStringLiteral("职员姓名"), nonEmpty(QStringLiteral("职员姓名")))
        .col(QStringLiteral("性别"), QStringLiteral("INTEGER NOT NULL DEFAULT 1"))
        .col(QStringLiteral("籍贯"), kTextColumn)
        .col(QStringLiteral("出生日期"), kDateColumn)
        .col(QStringLiteral("身份证号"), kTextColumn)
        .col(QStringLiteral("受雇日期"), kDateColumn)
        .col(QStringLiteral("现居职位"), kTextColumn)
        .col(QStringLiteral("邮政编码"), kTextColumn)
        .col(QStringLiteral("联络电话"), kTextColumn)
        .col(QStringLiteral("联络地址"), kTextColumn)
        .col(QStringLiteral("照片目录"), kTextColumn)
        .col(QStringLiteral("建档日期"), kToday)
        .col(QStringLiteral("备注说明"), kTextColumn)
        .col(QStringLiteral("操作权限"), kTextColumn)
        // A salted slow hash; a value from an older database may still hold the
        // 8-byte scramble until its operator next logs in.
        .col(QStringLiteral("操作密码"), kTextColumn);
    t.indexes << tagIndex(t.name, QStringLiteral("职员编号"), true);
    t.autoKeyField = QStringLiteral("职员编号");
    t.autoKeyWidth = 4;
    // Both codes are trimmed before comparison, so ' 1 ' matches level '1', and a NULL code is
    // treated as blank. The last condition keeps a blank code from matching a blank row in
    // `user_level`; without it such a row would admit operators with no level.
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"employee_insert_check\" BEFORE INSERT ON \"employee\" "
        "WHEN NOT EXISTS (SELECT 1 FROM \"user_level\" WHERE trim(\"操作权限\") = "
        "trim(coalesce(NEW.\"操作权限\", '')) AND trim(\"操作权限\") <> '') BEGIN %1 END")
                      .arg(refusalStatement(QStringLiteral("employee: the operator has no access level")));
    // An operator who has issued cards is named in those orders.
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"employee_delete_check\" BEFORE DELETE ON \"employee\" "
        "WHEN trim(OLD.\"职员姓名\") <> '' AND EXISTS (SELECT 1 FROM \"orders\" WHERE "
        "trim(\"职员姓名\") = trim(OLD.\"职员姓名\")) BEGIN %1 END")
                      .arg(refusalStatement(QStringLiteral("employee: the operator has issued cards")));
    rt::Schema::declare(t);
}

// The insert check on `customer` is written as the condition for refusal. With department and
// shift both blank or NULL, each half is false and the person is accepted. A known department with
// an unknown shift makes the second half true, and the insert is refused.
void declarePersonnel()
{
    TableDecl t;
    t.name = QStringLiteral("customer");
    t.col(QStringLiteral("用户编号"), kTextColumn)
        .col(QStringLiteral("用户姓名"), nonEmpty(QStringLiteral("用户姓名")))
        .col(QStringLiteral("用户工号"), kTextColumn)
        .col(QStringLiteral("性别"), QStringLiteral("INTEGER NOT NULL DEFAULT 1"))
        .col(QStringLiteral("籍贯"), kTextColumn)
        .col(QStringLiteral("出生日期"), kDateColumn)
        .col(QStringLiteral("出生月份"), kTextColumn)
        .col(QStringLiteral("身份证号"), kTextColumn)
        .col(QStringLiteral("邮政编码"), kTextColumn)
        .col(QStringLiteral("联络电话"), kTextColumn)
        .col(QStringLiteral("联络地址"), kTextColumn)
        .col(QStringLiteral("建档日期"), kToday)
        .col(QStringLiteral("备注说明"), kTextColumn)
        .col(QStringLiteral("部门编号"), kTextColumn)
        .col(QStringLiteral("部门名称"), kTextColumn)
        .col(QStringLiteral("职务"), kTextColumn)
        .col(QStringLiteral("人员类别"), kTextColumn)
        .col(QStringLiteral("学历"), kTextColumn)
        .col(QStringLiteral("专业"), kTextColumn)
        .col(QStringLiteral("毕业学校"), kTextColumn)
        .col(QStringLiteral("入职日期"), kDateColumn)
        .col(QStringLiteral("离职日期"), kDateColumn)
        .col(QStringLiteral("离职标记"), kLogicalColumn)
        .col(QStringLiteral("班别"), kTextColumn)
        .col(QStringLiteral("停发工资"), kLogicalColumn)
        .col(QStringLiteral("外籍人员"), kLogicalColumn)
        .col(QStringLiteral("使用标记"), kLogicalColumn)
        .col(QStringLiteral("不用考勤"), kLogicalColumn)
        .col(QStringLiteral("照片目录"), kTextColumn)
        .col(QStringLiteral("照片"), QStringLiteral("BLOB"));
    t.indexes << tagIndex(t.name, QStringLiteral("用户编号"), true) << tagIndex(t.name, QStringLiteral("用户工号"))
              << tagIndex(t.name, QStringLiteral("部门编号")) << tagIndex(t.name, QStringLiteral("班别"));
    t.autoKeyField = QStringLiteral("用户编号");
    t.autoKeyWidth = 6;
    // A person may come without department and shift (the import and the card
    // desk add such persons); what is refused is a department or shift that does
    // not exist.
    t.insertChecks << rt::InsertCheckDecl { QStringLiteral("customer_insert_check"),
        QStringLiteral(
            "(trim(coalesce(NEW.\"部门编号\", '')) <> '' AND NOT EXISTS (SELECT 1 FROM \"department\" WHERE "
            "trim(\"部门编号\") = trim(NEW.\"部门编号\"))) OR (trim(coalesce(NEW.\"班别\", '')) <> '' AND NOT "
            "EXISTS (SELECT 1 FROM \"planwork\" WHERE trim(\"班别\") = trim(NEW.\"班别\")))"),
        QStringLiteral("customer: unknown department or shift") };
    // The number is compared exactly here, without the trimming used for department and shift, so
    // an order counts only if it holds the person's number in the same form.
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"customer_delete_check\" BEFORE DELETE ON \"customer\" "
        "WHEN EXISTS (SELECT 1 FROM \"orders\" WHERE \"用户编号\" = OLD.\"用户编号\") BEGIN %1 END")
                      .arg(refusalStatement(QStringLiteral("customer: the person has card records")));
    rt::Schema::declare(t);

    TableDecl dept;
    dept.name = QStringLiteral("department");
    dept.col(QStringLiteral("部门编号"), kTextColumn)
        .col(QStringLiteral("上级编号"), QStringLiteral("TEXT NOT NULL DEFAULT '0_'"))
        .col(QStringLiteral("部门名称"), kTextColumn);
    dept.indexes << tagIndex(dept.name, QStringLiteral("部门编号"), true);
    rt::Schema::declare(dept);

    // Each pair gives a table and its single column. The column has the same name as the
    // `customer` field it belongs to, but nothing declared here ties the two, so a person may hold
    // a value that is not in the list.
    const QList<QPair<QString, QString>> lists { { QStringLiteral("xueli"), QStringLiteral("学历") },
        { QStringLiteral("zhiwu"), QStringLiteral("职务") }, { QStringLiteral("rylb"), QStringLiteral("人员类别") } };
    for (const auto& [name, field] : lists) {
        TableDecl list;
        list.name = name;
        list.col(field, kTextColumn);
        list.indexes << tagIndex(name, field, true);
        rt::Schema::declare(list);
    }
}

void declareNumbering()
{
    TableDecl t;
    t.name = QStringLiteral("setup");
    t.col(QStringLiteral("key_name"), kTextColumn)
        .col(QStringLiteral("id_name"), kTextColumn)
        .col(QStringLiteral("value"), kTextColumn)
        .col(QStringLiteral("value1"), kTextColumn);
    t.indexes << tagIndex(t.name, QStringLiteral("key_name"), true);
    // Each starting value has as many digits as the automatic key of its table is wide: six for
    // `customer` and `card`, eight for `orders`. If a key width changes, this row has to be looked
    // at with it. `value1` is not in the INSERT and takes its column default.
    t.fill = [](QSqlDatabase& db) {
        return insertRows(db,
            QStringLiteral("INSERT INTO \"setup\"(\"key_name\", \"id_name\", \"value\") VALUES (?, ?, ?)"),
            { { QStringLiteral("CUSTOMER"), QStringLiteral("用户编号"), QStringLiteral("999999") },
                { QStringLiteral("CARD"), QStringLiteral("序号"), QStringLiteral("999999") },
                { QStringLiteral("ORDERS"), QStringLiteral("分配编号"), QStringLiteral("99999999") } });
    };
    rt::Schema::declare(t);
}

// The fields of tables of other subsystems that these screens read and write.
void declareNeighbours()
{
    TableDecl card;
    card.name = QStringLiteral("card");
    card.col(QStringLiteral("序号"), kTextColumn);
    card.indexes << tagIndex(card.name, QStringLiteral("序号"), true);
    card.autoKeyField = QStringLiteral("序号");
    card.autoKeyWidth = 6;
    rt::Schema::declare(card);

    TableDecl orders;
    // The person's number and the operator's name in this table are what the delete triggers of
    // `customer` and `employee` search, so these two fields cannot be dropped or renamed alone.
    orders.name = QStringLiteral("orders");
    orders.col(QStringLiteral("分配编号"), kTextColumn)
        .col(QStringLiteral("用户编号"), kTextColumn)
        .col(QStringLiteral("用户姓名"), kTextColumn)
        .col(QStringLiteral("用户工号"), kTextColumn)
        .col(QStringLiteral("部门名称"), kTextColumn)
        .col(QStringLiteral("职务"), kTextColumn)
        .col(QStringLiteral("备注"), kTextColumn)
        .col(QStringLiteral("职员姓名"), kTextColumn);
    orders.indexes << tagIndex(orders.name, QStringLiteral("分配编号"), true)
                   << tagIndex(orders.name, QStringLiteral("用户编号"));
    orders.autoKeyField = QStringLiteral("分配编号");
    orders.autoKeyWidth = 8;
    rt::Schema::declare(orders);

    // The insert check of `customer` looks up `班别` here, so a person can be given a shift only
    // after it has a row in this table.
    TableDecl planwork;
    planwork.name = QStringLiteral("planwork");
    planwork.col(QStringLiteral("班别"), kTextColumn).col(QStringLiteral("班别说明"), kTextColumn);
    rt::Schema::declare(planwork);
}

} // namespace

// The groups refer to each other: triggers from the first two read `orders`, and the check on
// `customer` reads `planwork`, both declared last. SQLite looks up such tables when a statement
// that fires the trigger is prepared, so all four groups must be in place before rows are inserted
// or deleted.
void declarePeopleTables()
{
    declareOperators();
    declarePersonnel();
    declareNumbering();
    declareNeighbours();
}

} // namespace shell
