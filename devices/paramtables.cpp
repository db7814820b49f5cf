/*
 * Builds the definitions of the controller and door tables and hands them to the schema registry.
 * Small helpers turn defaults and rules into column SQL; the declare functions collect columns and
 * indexes in an rt::TableDecl and pass it to rt::Schema::declare. Five tables also carry a fill
 * function, which is given the database later and writes the fixed rows from a recursive number
 * series. These fills set rowid themselves, because the record formulas of the header count on
 * those exact positions.
 */
#include "devices/paramtables.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"

#include <QSqlError>
#include <QSqlQuery>

using rt::q;

namespace devices {

namespace {

// Initial communication fields of every controller: a four-door controller on
// serial port 1, no address. The registry offers exactly these value sets.
const char* const kInitialType = "A";
// The fills leave the communication columns out, so these values enter the rows through the column
// defaults. They must satisfy the rules set in addCommunicationColumns, or the fills of `set` and
// `door` would be refused.
const char* const kInitialMode = "0";
constexpr int kInitialPort = 1;

QString textDefault(const QString& value)
{
    QString v = value;
    // A DEFAULT is part of the table's SQL and takes no bound value, so the text is embedded as a
    // literal: a'b becomes 'a''b'. An undoubled apostrophe would end the literal early.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("TEXT NOT NULL DEFAULT '%1'").arg(v);
}

// A row that omits such a column holds blanks over the full width, as a padded field does, and not
// an empty text; SQLite compares the two as different.
QString blankText(int width)
{
    return textDefault(QString(width, QLatin1Char(' ')));
}

QString numberDefault(int value, const QString& check = QString())
{
    QString def = QStringLiteral("INTEGER NOT NULL DEFAULT %1").arg(value);
    if (!check.isEmpty())
        def += QLatin1Char(' ') + check;
    return def;
}

// A range rule named after its field, so a refusal names the field.
QString rangeRule(const QString& field, int low, int high)
{
    // Both ends belong to the range. A NULL would pass a CHECK, so the rule relies on the NOT NULL
    // that numberDefault puts before it.
    return QStringLiteral("CONSTRAINT %1 CHECK (%1 BETWEEN %2 AND %3)").arg(q(field)).arg(low).arg(high);
}

QString flagRule(const QString& field)
{
    return rangeRule(field, 0, 1);
}

// The template supplies the outer quotes and the join the inner ones: F and A give IN ('F', 'A').
// The values go in unescaped, so they must hold no apostrophe, and the comparison is
// case-sensitive.
QString oneOfRule(const QString& field, const QStringList& values)
{
    return QStringLiteral("CONSTRAINT %1 CHECK (%1 IN ('%2'))").arg(q(field), values.join(QStringLiteral("', '")));
}

// The name suffix that follows the 4-digit number in an initial name, padded so
// that number and suffix fill the name field.
QString nameSuffix(const QString& suffix)
{
    return rt::padBytes(suffix, kNameWidth - kNumberWidth);
}

bool run(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return false;
    // Values go to the question marks by position, so `binds` must follow their order in the SQL
    // text.
    for (const QVariant& b : binds)
        query.addBindValue(b);
    return query.exec();
}

// The controller fields that the registry copies, as columns of `door` and
// `doortree`, with the initial values every controller starts with.
void addCommunicationColumns(rt::TableDecl& t, bool withName)
{
    if (withName)
        t.col(QStringLiteral("控制器名称"), blankText(kNameWidth));
    t.col(QStringLiteral("设备类型"), textDefault(QLatin1String(kInitialType)) + QLatin1Char(' ')
                                          + oneOfRule(QStringLiteral("设备类型"), {QStringLiteral("F"), QStringLiteral("A")}))
        .col(QStringLiteral("通讯方式"), textDefault(QLatin1String(kInitialMode)) + QLatin1Char(' ')
                                             + oneOfRule(QStringLiteral("通讯方式"), {QStringLiteral("0"), QStringLiteral("1")}))
        .col(QStringLiteral("通讯端口"), numberDefault(kInitialPort, rangeRule(QStringLiteral("通讯端口"), 1, 255)))
        .col(QStringLiteral("ip地址"), blankText(kIpWidth));
}

// Index names are shared by a whole SQLite database, and the tag `门编号` recurs in several tables;
// the table name in front keeps them apart, as in door_门编号 and timequ_门编号.
rt::IndexDecl indexOn(const QString& table, const QString& tag, const QStringList& fields, bool unique = false)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << q(f);
    return rt::IndexDecl{table + QLatin1Char('_') + tag, quoted.join(QStringLiteral(", ")), unique};
}

void declareSet()
{
    rt::TableDecl t;
    t.name = QStringLiteral("set");
    t.col(QStringLiteral("控制器编号"), blankText(kNumberWidth));
    addCommunicationColumns(t, true);
    t.col(QStringLiteral("菜单密码"), textDefault(QString()))
        .col(QStringLiteral("背光模式"), textDefault(QStringLiteral("01")))
        .col(QStringLiteral("背光时区"), textDefault(QStringLiteral("17:00-07:00")));
    for (const char* f : {"键盘音", "闹铃音", "提示音", "进门记录", "出门记录", "事件记录", "记满循环"})
        t.col(QString::fromUtf8(f), numberDefault(1, flagRule(QString::fromUtf8(f))));
    t.col(QStringLiteral("禁止相同"), numberDefault(0, flagRule(QStringLiteral("禁止相同"))))
        .col(QStringLiteral("容量预警"), numberDefault(1, flagRule(QStringLiteral("容量预警"))))
        .col(QStringLiteral("报警容限"), numberDefault(95, rangeRule(QStringLiteral("报警容限"), 0, 99)))
        .col(QStringLiteral("五位卡号"), numberDefault(0, flagRule(QStringLiteral("五位卡号"))))
        .col(QStringLiteral("防撬开关"), numberDefault(0, flagRule(QStringLiteral("防撬开关"))))
        .col(QStringLiteral("继电器一"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("继电器二"), textDefault(QStringLiteral("01")))
        .col(QStringLiteral("wg接口一"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("wg接口二"), textDefault(QStringLiteral("02")))
        .col(QStringLiteral("本机接口"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("时钟误差"), numberDefault(0, rangeRule(QStringLiteral("时钟误差"), -99, 99)));
    for (int i = 1; i <= 16; ++i)
        t.col(QStringLiteral("闹铃%1").arg(i, 2, 10, QLatin1Char('0')), textDefault(QStringLiteral("7F000010")));
    t.indexes << indexOn(t.name, QStringLiteral("控制器编号"), {QStringLiteral("控制器编号")}, true);
    // The series runs from 0 to 254 and controller n lands in record n + 1, as setRecord expects.
    // substr with -4 keeps the last four characters: 7 gives '0007', 254 gives '0254'. The name is
    // that number followed by the bound suffix; the other columns take their defaults.
    t.fill = [](QSqlDatabase& db) {
        return run(db,
                   QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
                                  "INSERT INTO \"set\"(rowid, \"控制器编号\", \"控制器名称\") "
                                  "SELECT n + 1, substr('000' || n, -4), substr('000' || n, -4) || ? FROM c ORDER BY n")
                       .arg(kControllers - 1),
                   {nameSuffix(QStringLiteral("#控制器"))});
    };
    rt::Schema::declare(t);
}

void declareDoor()
{
    rt::TableDecl t;
    t.name = QStringLiteral("door");
    t.col(QStringLiteral("门编号"), blankText(kNumberWidth))
        .col(QStringLiteral("门名"), blankText(kNameWidth))
        .col(QStringLiteral("控制器编号"), blankText(kNumberWidth));
    addCommunicationColumns(t, true);
    t.col(QStringLiteral("使用标记"), numberDefault(0, flagRule(QStringLiteral("使用标记"))))
        .col(QStringLiteral("参与考勤"), numberDefault(0, flagRule(QStringLiteral("参与考勤"))))
        .col(QStringLiteral("进入方式"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("门类型"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("门磁"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("出门按钮"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("开门时间"), numberDefault(5, rangeRule(QStringLiteral("开门时间"), 0, 254)))
        .col(QStringLiteral("超时报警"), numberDefault(30, rangeRule(QStringLiteral("超时报警"), 0, 254)))
        .col(QStringLiteral("胁迫密码"), textDefault(QString()))
        .col(QStringLiteral("超级密码"), textDefault(QString()))
        .col(QStringLiteral("首卡常开"), numberDefault(0, flagRule(QStringLiteral("首卡常开"))))
        .col(QStringLiteral("应用群组"), textDefault(QStringLiteral("00")))
        .col(QStringLiteral("卡加标记"), numberDefault(0, flagRule(QStringLiteral("卡加标记"))))
        .col(QStringLiteral("卡加群组"), blankText(2))
        .col(QStringLiteral("密码标记"), numberDefault(0, flagRule(QStringLiteral("密码标记"))))
        .col(QStringLiteral("密码群组"), blankText(2))
        .col(QStringLiteral("进门卡头"), numberDefault(1, flagRule(QStringLiteral("进门卡头"))))
        .col(QStringLiteral("出门卡头"), numberDefault(0, flagRule(QStringLiteral("出门卡头"))));
    // A door number occurs once, but the four doors of a controller share its number, so the
    // second index can't be unique.
    t.indexes << indexOn(t.name, QStringLiteral("门编号"), {QStringLiteral("门编号")}, true)
              << indexOn(t.name, QStringLiteral("控制器编号"), {QStringLiteral("控制器编号")});
    // Door n belongs to controller n / 4, an integer division in SQLite: door 13 gives '0003',
    // door 1019 gives '0254'. The literal 4 must stay equal to kDoorsPerController. The first
    // question mark takes the door suffix, the second the controller suffix.
    t.fill = [](QSqlDatabase& db) {
        return run(db,
                   QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < %1) "
                                  "INSERT INTO \"door\"(rowid, \"门编号\", \"门名\", \"控制器编号\", \"控制器名称\") "
                                  "SELECT n + 1, substr('000' || n, -4), substr('000' || n, -4) || ?, substr('000' || (n / 4), -4), "
                                  "substr('000' || (n / 4), -4) || ? FROM d ORDER BY n")
                       .arg(kDoors - 1),
                   {nameSuffix(QStringLiteral("#门")), nameSuffix(QStringLiteral("#控制器"))});
    };
    rt::Schema::declare(t);
}

void declareDoorTree()
{
    rt::TableDecl t;
    t.name = QStringLiteral("doortree");
    t.col(QStringLiteral("条目编号"), textDefault(QString()))
        .col(QStringLiteral("上级编号"), textDefault(QString()))
        .col(QStringLiteral("条目名称"), textDefault(QString()));
    addCommunicationColumns(t, false);
    // The tree starts empty, as it has no fill. With an empty text as default, two rows stored
    // without a `条目编号` would collide here, so a new row needs a number of its own.
    t.indexes << indexOn(t.name, QStringLiteral("条目编号"), {QStringLiteral("条目编号")}, true);
    rt::Schema::declare(t);
}

// A door block: `per` rows for every door, numbered "00" upwards, at records
// per * n + 1 onwards. `values` gives the block's other columns as SQL
// expressions of the row number k within the block.
bool fillBlocks(QSqlDatabase& db, const QString& table, int per, const QStringList& columns,
                const QStringList& values, const QVariantList& binds)
{
    // `columns` and `values` must match in count and order, because they extend the two lists in
    // parallel after the three fixed columns.
    QStringList cols{QStringLiteral("rowid"), q(QStringLiteral("门编号")), q(QStringLiteral("编号"))};
    for (const QString& c : columns)
        cols << q(c);
    // With 32 rows per door, door 2 takes records 65 to 96 and door 3 starts at 97, which is what
    // timeduanFirstRecord(3) returns. The row number becomes two digits: 7 gives '07', 31 gives
    // '31'.
    QStringList exprs{QStringLiteral("n * %1 + k + 1").arg(per), QStringLiteral("substr('000' || n, -4)"),
                      QStringLiteral("substr('0' || k, -2)")};
    exprs << values;
    // Joining d and b without a condition pairs each door with each k from 0 to per - 1. The three
    // texts go in through one arg call, so a percent sign inside one would not be taken for a
    // placeholder.
    const QString sql = QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < %1), "
                                       "b(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM b WHERE k < %2) "
                                       "INSERT INTO %3(%4) SELECT %5 FROM d, b ORDER BY n, k")
                            .arg(kDoors - 1)
                            .arg(per - 1)
                            .arg(q(table), cols.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")));
    return run(db, sql, binds);
}

void declareTimeduan()
{
    rt::TableDecl t;
    t.name = QStringLiteral("timeduan");
    t.col(QStringLiteral("门编号"), blankText(kNumberWidth))
        .col(QStringLiteral("编号"), blankText(2))
        .col(QStringLiteral("开始时间"), textDefault(QStringLiteral("00:00")))
        .col(QStringLiteral("结束时间"), textDefault(QStringLiteral("00:00")))
        .col(QStringLiteral("说明"), textDefault(QString()));
    t.indexes << indexOn(t.name, QStringLiteral("门编号"), {QStringLiteral("门编号")});
    // Segment 31 differs by its end time alone; its start stays at the default 00:00. Segments 01
    // to 30 begin as 00:00 to 00:00 with an empty description. The literal 31 assumes 32 segments
    // per door.
    t.fill = [](QSqlDatabase& db) {
        // Segment 00 means no passage, segment 31 passage all day.
        return fillBlocks(db, QStringLiteral("timeduan"), kSegmentsPerDoor,
                          {QStringLiteral("结束时间"), QStringLiteral("说明")},
                          {QStringLiteral("CASE k WHEN 31 THEN '23:59' ELSE '00:00' END"),
                           QStringLiteral("CASE k WHEN 0 THEN ? WHEN 31 THEN ? ELSE '' END")},
                          {QStringLiteral("禁止通行"), QStringLiteral("24小时通行")});
    };
    rt::Schema::declare(t);
}

void declareTimequ()
{
    rt::TableDecl t;
    t.name = QStringLiteral("timequ");
    t.col(QStringLiteral("门编号"), blankText(kNumberWidth)).col(QStringLiteral("编号"), blankText(2));
    for (const char* f : {"第一组", "第二组", "第三组", "第四组"})
        t.col(QString::fromUtf8(f), textDefault(QStringLiteral("00")));
    t.col(QStringLiteral("说明"), textDefault(QString()));
    t.indexes << indexOn(t.name, QStringLiteral("门编号"), {QStringLiteral("门编号")});
    // The other three segment columns keep the default '00', the segment without passage, so a
    // zone starts with at most one segment that grants passage.
    t.fill = [](QSqlDatabase& db) {
        // Zones 00 to 62 pass all day through segment 31; zone 63 never passes.
        return fillBlocks(db, QStringLiteral("timequ"), kZonesPerDoor, {QStringLiteral("第一组")},
                          {QStringLiteral("CASE k WHEN 63 THEN '00' ELSE '31' END")}, {});
    };
    rt::Schema::declare(t);
}

// The same list drives the column declaration and the fill, so a field added here appears in both.
const QStringList& usegroupFields()
{
    static const QStringList fields{
        QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("类型一"),
        QStringLiteral("类型二"), QStringLiteral("类型三"), QStringLiteral("类型四"), QStringLiteral("类型五"),
        QStringLiteral("类型六"), QStringLiteral("类型七"), QStringLiteral("类型八"),
    };
    return fields;
}

void declareUsegroup()
{
    rt::TableDecl t;
    t.name = QStringLiteral("usegroup");
    t.col(QStringLiteral("门编号"), blankText(kNumberWidth)).col(QStringLiteral("编号"), blankText(2));
    for (const QString& f : usegroupFields())
        t.col(f, textDefault(QStringLiteral("63")));
    t.indexes << indexOn(t.name, QStringLiteral("门编号"), {QStringLiteral("门编号")});
    t.fill = [](QSqlDatabase& db) {
        // Group 00 passes all day through zone 00; every other group never passes.
        QStringList values;
        // One expression per field keeps columns and values equal in number, which fillBlocks
        // needs. Door 1's group 00 stands at record 17 and gets '00' in its fifteen fields; groups
        // 01 to 15 get '63'.
        for (int i = 0; i < usegroupFields().size(); ++i)
            values << QStringLiteral("CASE k WHEN 0 THEN '00' ELSE '63' END");
        return fillBlocks(db, QStringLiteral("usegroup"), kGroupsPerDoor, usegroupFields(), values, {});
    };
    rt::Schema::declare(t);
}

void declareHoliday1()
{
    rt::TableDecl t;
    t.name = QStringLiteral("holiday1");
    // The date has no default, so an insert must name it. The comparison with date() refuses a
    // date with a time part, and '+0 days' makes SQLite recalculate the day: 2023-02-30 becomes
    // 2023-03-02, differs from the input and is refused.
    t.col(QStringLiteral("门编号"), blankText(kNumberWidth))
        .col(QStringLiteral("日期"), QStringLiteral("TEXT NOT NULL CONSTRAINT \"日期\" CHECK (\"日期\" = date(\"日期\", '+0 days'))"))
        .col(QStringLiteral("类型"),
             textDefault(QStringLiteral("00")) + QLatin1Char(' ')
                 + oneOfRule(QStringLiteral("类型"), {QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"),
                                                      QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"),
                                                      QStringLiteral("06"), QStringLiteral("07")}));
    // At most one row per door and date: the DOORDATE tag is unique, and a date
    // is stored as the date alone, so that one day has exactly one spelling. Rows marked
    // deleted leave the table, so they never block a new mark of their day.
    t.indexes << indexOn(t.name, QStringLiteral("门编号"), {QStringLiteral("门编号")})
              << indexOn(t.name, QStringLiteral("DOORDATE"), {QStringLiteral("门编号"), QStringLiteral("日期")}, true);
    rt::Schema::declare(t);
}

// The fields of the card subsystem's door lines that the registry keeps in
// step with the controllers; the card subsystem declares the rest.
void declareOrderLineCopies()
{
    rt::TableDecl t;
    t.name = QStringLiteral("order_line_items");
    // These columns carry no CHECK: their defaults, a blank type, a blank mode and port 0, would
    // violate the rules that addCommunicationColumns sets for the same fields.
    t.col(QStringLiteral("门编号"), blankText(kNumberWidth))
        .col(QStringLiteral("控制器编号"), blankText(kNumberWidth))
        .col(QStringLiteral("设备类型"), blankText(1))
        .col(QStringLiteral("通讯端口"), numberDefault(0))
        .col(QStringLiteral("通讯方式"), blankText(1))
        .col(QStringLiteral("ip地址"), blankText(kIpWidth));
    rt::Schema::declare(t);
}

} // namespace

// Yields the same key as the substr expressions of the fills: 12 gives "0012". The width is a
// minimum, so a number over 9999 would come out longer than the field instead of being cut.
QString numberKey(int number)
{
    return QStringLiteral("%1").arg(number, kNumberWidth, 10, QLatin1Char('0'));
}

// No rows are written here; the fills run later. No table declares a foreign key and each fill
// computes its rows without reading another table, so the fills don't depend on one another.
void declareParameterTables()
{
    declareSet();
    declareDoor();
    declareDoorTree();
    declareTimeduan();
    declareTimequ();
    declareUsegroup();
    declareHoliday1();
    declareOrderLineCopies();
}

} // namespace devices
