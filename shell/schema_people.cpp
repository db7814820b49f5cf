#include "shell/schema_people.h"

#include "platform/runtime/database.h"

#include <QSqlQuery>

namespace shell {

namespace {

using rt::IndexDecl;
using rt::TableDecl;

const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kDate = QStringLiteral("TEXT");
const QString kLogical = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString kToday = QStringLiteral("TEXT DEFAULT (date('now', 'localtime'))");

// A text that must not be empty; the rule carries the field's name, so that a
// refusal (1582) names the field.
QString nonEmpty(const QString& field)
{
    return QStringLiteral("TEXT NOT NULL DEFAULT '' CONSTRAINT %1 CHECK (trim(%1) <> '')").arg(rt::q(field));
}

IndexDecl tag(const QString& table, const QString& field, bool unique = false)
{
    return IndexDecl { table + QLatin1Char('_') + field, rt::q(field), unique };
}

QString refuse(const QString& why)
{
    QString text = rt::refusal(why);
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("SELECT RAISE(ABORT, '%1');").arg(text);
}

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

void declareOperators()
{
    // Access levels come with the database. A new operator is given the lowest
    // code, so the lowest code is the level with the fewest rights.
    TableDecl level;
    level.name = QStringLiteral("user_level");
    level.col(QStringLiteral("操作权限"), kText).col(QStringLiteral("描述"), kText);
    level.indexes << tag(level.name, QStringLiteral("操作权限"), true);
    level.fill = [](QSqlDatabase& db) {
        return insertRows(db, QStringLiteral("INSERT INTO \"user_level\"(\"操作权限\", \"描述\") VALUES (?, ?)"),
            { { QStringLiteral("1"), kLevelThird }, { QStringLiteral("2"), kLevelSecond },
                { QStringLiteral("3"), kLevelFirst } });
    };
    rt::Schema::declare(level);

    TableDecl t;
    t.name = QStringLiteral("employee");
    t.col(QStringLiteral("职员编号"), kText)
        .col(QStringLiteral("职员姓名"), nonEmpty(QStringLiteral("职员姓名")))
        .col(QStringLiteral("性别"), QStringLiteral("INTEGER NOT NULL DEFAULT 1"))
        .col(QStringLiteral("籍贯"), kText)
        .col(QStringLiteral("出生日期"), kDate)
        .col(QStringLiteral("身份证号"), kText)
        .col(QStringLiteral("受雇日期"), kDate)
        .col(QStringLiteral("现居职位"), kText)
        .col(QStringLiteral("邮政编码"), kText)
        .col(QStringLiteral("联络电话"), kText)
        .col(QStringLiteral("联络地址"), kText)
        .col(QStringLiteral("照片目录"), kText)
        .col(QStringLiteral("建档日期"), kToday)
        .col(QStringLiteral("备注说明"), kText)
        .col(QStringLiteral("操作权限"), kText)
        // A salted slow hash; a value from an older database may still hold the
        // 8-byte scramble until its operator next logs in.
        .col(QStringLiteral("操作密码"), kText);
    t.indexes << tag(t.name, QStringLiteral("职员编号"), true);
    t.autoKeyField = QStringLiteral("职员编号");
    t.autoKeyWidth = 4;
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"employee_insert_check\" BEFORE INSERT ON \"employee\" "
        "WHEN NOT EXISTS (SELECT 1 FROM \"user_level\" WHERE trim(\"操作权限\") = "
        "trim(coalesce(NEW.\"操作权限\", '')) AND trim(\"操作权限\") <> '') BEGIN %1 END")
                      .arg(refuse(QStringLiteral("employee: the operator has no access level")));
    // An operator who has issued cards is named in those orders.
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"employee_delete_check\" BEFORE DELETE ON \"employee\" "
        "WHEN trim(OLD.\"职员姓名\") <> '' AND EXISTS (SELECT 1 FROM \"orders\" WHERE "
        "trim(\"职员姓名\") = trim(OLD.\"职员姓名\")) BEGIN %1 END")
                      .arg(refuse(QStringLiteral("employee: the operator has issued cards")));
    rt::Schema::declare(t);
}

void declarePersonnel()
{
    TableDecl t;
    t.name = QStringLiteral("customer");
    t.col(QStringLiteral("用户编号"), kText)
        .col(QStringLiteral("用户姓名"), nonEmpty(QStringLiteral("用户姓名")))
        .col(QStringLiteral("用户工号"), kText)
        .col(QStringLiteral("性别"), QStringLiteral("INTEGER NOT NULL DEFAULT 1"))
        .col(QStringLiteral("籍贯"), kText)
        .col(QStringLiteral("出生日期"), kDate)
        .col(QStringLiteral("出生月份"), kText)
        .col(QStringLiteral("身份证号"), kText)
        .col(QStringLiteral("邮政编码"), kText)
        .col(QStringLiteral("联络电话"), kText)
        .col(QStringLiteral("联络地址"), kText)
        .col(QStringLiteral("建档日期"), kToday)
        .col(QStringLiteral("备注说明"), kText)
        .col(QStringLiteral("部门编号"), kText)
        .col(QStringLiteral("部门名称"), kText)
        .col(QStringLiteral("职务"), kText)
        .col(QStringLiteral("人员类别"), kText)
        .col(QStringLiteral("学历"), kText)
        .col(QStringLiteral("专业"), kText)
        .col(QStringLiteral("毕业学校"), kText)
        .col(QStringLiteral("入职日期"), kDate)
        .col(QStringLiteral("离职日期"), kDate)
        .col(QStringLiteral("离职标记"), kLogical)
        .col(QStringLiteral("班别"), kText)
        .col(QStringLiteral("停发工资"), kLogical)
        .col(QStringLiteral("外籍人员"), kLogical)
        .col(QStringLiteral("使用标记"), kLogical)
        .col(QStringLiteral("不用考勤"), kLogical)
        .col(QStringLiteral("照片目录"), kText)
        .col(QStringLiteral("照片"), QStringLiteral("BLOB"));
    t.indexes << tag(t.name, QStringLiteral("用户编号"), true) << tag(t.name, QStringLiteral("用户工号"))
              << tag(t.name, QStringLiteral("部门编号")) << tag(t.name, QStringLiteral("班别"));
    t.autoKeyField = QStringLiteral("用户编号");
    t.autoKeyWidth = 6;
    // A person may come without department and shift (the import and the card
    // desk add such persons); what is refused is a department or shift that does
    // not exist.
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"customer_insert_check\" BEFORE INSERT ON \"customer\" WHEN "
        "(trim(coalesce(NEW.\"部门编号\", '')) <> '' AND NOT EXISTS (SELECT 1 FROM \"department\" WHERE "
        "trim(\"部门编号\") = trim(NEW.\"部门编号\"))) OR (trim(coalesce(NEW.\"班别\", '')) <> '' AND NOT EXISTS "
        "(SELECT 1 FROM \"planwork\" WHERE trim(\"班别\") = trim(NEW.\"班别\"))) BEGIN %1 END")
                      .arg(refuse(QStringLiteral("customer: unknown department or shift")));
    t.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"customer_delete_check\" BEFORE DELETE ON \"customer\" "
        "WHEN EXISTS (SELECT 1 FROM \"orders\" WHERE \"用户编号\" = OLD.\"用户编号\") BEGIN %1 END")
                      .arg(refuse(QStringLiteral("customer: the person has card records")));
    rt::Schema::declare(t);

    TableDecl dept;
    dept.name = QStringLiteral("department");
    dept.col(QStringLiteral("部门编号"), kText)
        .col(QStringLiteral("上级编号"), QStringLiteral("TEXT NOT NULL DEFAULT '0_'"))
        .col(QStringLiteral("部门名称"), kText);
    dept.indexes << tag(dept.name, QStringLiteral("部门编号"), true);
    rt::Schema::declare(dept);

    const QList<QPair<QString, QString>> lists { { QStringLiteral("xueli"), QStringLiteral("学历") },
        { QStringLiteral("zhiwu"), QStringLiteral("职务") }, { QStringLiteral("rylb"), QStringLiteral("人员类别") } };
    for (const auto& [name, field] : lists) {
        TableDecl list;
        list.name = name;
        list.col(field, kText);
        list.indexes << tag(name, field, true);
        rt::Schema::declare(list);
    }
}

void declareNumbering()
{
    TableDecl t;
    t.name = QStringLiteral("setup");
    t.col(QStringLiteral("key_name"), kText)
        .col(QStringLiteral("id_name"), kText)
        .col(QStringLiteral("value"), kText)
        .col(QStringLiteral("value1"), kText);
    t.indexes << tag(t.name, QStringLiteral("key_name"), true);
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
    card.col(QStringLiteral("序号"), kText);
    card.indexes << tag(card.name, QStringLiteral("序号"), true);
    card.autoKeyField = QStringLiteral("序号");
    card.autoKeyWidth = 6;
    rt::Schema::declare(card);

    TableDecl orders;
    orders.name = QStringLiteral("orders");
    orders.col(QStringLiteral("分配编号"), kText)
        .col(QStringLiteral("用户编号"), kText)
        .col(QStringLiteral("用户姓名"), kText)
        .col(QStringLiteral("用户工号"), kText)
        .col(QStringLiteral("部门名称"), kText)
        .col(QStringLiteral("职务"), kText)
        .col(QStringLiteral("备注"), kText)
        .col(QStringLiteral("职员姓名"), kText);
    orders.indexes << tag(orders.name, QStringLiteral("分配编号"), true)
                   << tag(orders.name, QStringLiteral("用户编号"));
    orders.autoKeyField = QStringLiteral("分配编号");
    orders.autoKeyWidth = 8;
    rt::Schema::declare(orders);

    TableDecl planwork;
    planwork.name = QStringLiteral("planwork");
    planwork.col(QStringLiteral("班别"), kText).col(QStringLiteral("班别说明"), kText);
    rt::Schema::declare(planwork);
}

} // namespace

void declarePeopleTables()
{
    declareOperators();
    declarePersonnel();
    declareNumbering();
    declareNeighbours();
}

} // namespace shell
