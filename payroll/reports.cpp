/*
 * Builds a report by name into one temporary table and reads its rows back, filtered if wanted.
 * buildReport looks up the report's columns and source in listSpec; for the two statistics and the
 * punch list it first rebuilds a stored table from the rows of `paiban`, then copies the sorted
 * selection into the temporary table. reportRows reads that table using the captions and kinds
 * buildReport left in the ReportResult. Since all reports share the one table, a result can be
 * read only until the next build replaces it. The report list and the rebuilt tables are declared
 * here too.
 */
#include "payroll/reports.h"

#include "attendance/review/verdicts.h"
#include "payroll/summary.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <optional>

namespace payroll {

namespace v = attendance::verdict;

namespace {

// Each build drops and creates this table again, and reportRows reads whatever it holds at that
// moment.
const QString kTemp = QStringLiteral("temptable");

// `expr` goes into the SELECT as it stands. `caption` becomes the column's name in the temporary
// table, and reportRows selects by it, so captions must differ within one report.
struct ColumnSpec {
    QString caption;
    QString expr; // SQL over the report's tables, written here
    ColumnKind kind = ColumnKind::Stored;
};

// The three parts are joined into one SELECT. `from` may end in a WHERE clause, so nothing but the
// ORDER BY can follow it. The aliases in `from` must be those used by the column expressions and
// by `order`.
struct ListSpec {
    QList<ColumnSpec> columns;
    QString from;  // FROM clause, with its joins and filter
    QString order; // ORDER BY clause
};

QString t(const QString& table)
{
    return rt::Database::qualified(table);
}

QString f(const QString& alias, const QString& field)
{
    return alias + QLatin1Char('.') + rt::q(field);
}

// The computed text columns.
QString sexText(const QString& field)
{
    // A missing value counts as 0 and so shows as 女; any other number than 0 shows as 男.
    return QStringLiteral("CASE WHEN coalesce(%1, 0) <> 0 THEN '男' ELSE '女' END").arg(field);
}

ColumnSpec col(const QString& caption, const QString& expr, ColumnKind kind = ColumnKind::Stored)
{
    return { caption, expr, kind };
}

// The name must match exactly. An unknown one leaves `columns` empty, which buildReport takes as
// the sign that there is nothing to build. Every order ends in a rowid, so rows that tie on the
// other keys keep their record order and the report comes out the same each time.
ListSpec listSpec(const QString& name)
{
    using K = ColumnKind;
    ListSpec s;
    if (name == QLatin1String("custlist")) {
        s.columns = { col("用戶編號", f("c", "用户编号")), col("用戶姓名", f("c", "用户姓名")),
            col("性別", sexText(f("c", "性别"))), col("用戶工號", f("c", "用户工号")), col("職稱", f("c", "职务")),
            col("學歷", f("c", "学历")), col("人員類別", f("c", "人员类别")), col("入職日期", f("c", "入职日期"), K::Date),
            col("離職日期", f("c", "离职日期"), K::Date), col("班別", f("c", "班别")),
            col("使用標記", f("c", "使用标记"), K::Logical), col("部門名稱", f("c", "部门名称")),
            col("部門編號", f("c", "部门编号")) };
        s.from = t("customer") + QStringLiteral(" c");
        s.order = QStringLiteral("c.\"部门名称\", c.\"用户编号\", c.rowid");
    } else if (name == QLatin1String("empllist")) {
        // The operators' passwords never reach a report.
        s.columns = { col("操作員編號", f("e", "职员编号")), col("操作員姓名", f("e", "职员姓名")),
            col("性別", sexText(f("e", "性别"))), col("出生日期", f("e", "出生日期"), K::Date),
            col("身份證號", f("e", "身份证号")), col("聯絡電話", f("e", "联络电话")),
            col("現居職位", f("e", "现居职位")) };
        s.from = t("employee") + QStringLiteral(" e");
        s.order = QStringLiteral("e.\"职员编号\", e.rowid");
    } else if (name == QLatin1String("cardlist")) {
        s.columns = { col("序號", f("k", "序号")), col("卡號", f("k", "卡编号")),
            col("使用標記", f("k", "使用标记"), K::Logical), col("卡描述", f("k", "卡描述")),
            col("註冊時間", f("k", "注册时间"), K::DateTime), col("註銷時間", f("k", "注销时间"), K::DateTime) };
        s.from = t("card") + QStringLiteral(" k");
        s.order = QStringLiteral("k.\"序号\", k.rowid");
    } else if (name == QLatin1String("doorlist")) {
        // The two CASE columns have a default side: a device type other than F, even a blank or
        // missing one, shows as 四門單向, and a communication mode other than 0 shows as TCP/IP.
        s.columns = { col("門號", f("d", "门编号")), col("門名稱", f("d", "门名")), col("控制器編號", f("d", "控制器编号")),
            col("控制器名稱", f("d", "控制器名称")),
            col("設備類型", QStringLiteral("CASE WHEN trim(coalesce(d.\"设备类型\", '')) = 'F' THEN '兩門雙向' "
                                           "ELSE '四門單向' END")),
            col("通訊端口", f("d", "通讯端口")),
            col("通訊方式", QStringLiteral("CASE WHEN trim(coalesce(d.\"通讯方式\", '')) = '0' THEN 'RS-485' "
                                           "ELSE 'TCP/IP' END")),
            col("IP地址", f("d", "ip地址")), col("使用標記", f("d", "使用标记"), K::Logical),
            col("參與考勤", f("d", "参与考勤"), K::Logical) };
        // The filter sits in the FROM part, so doors not in use, or with no mark at all, never
        // reach the report.
        s.from = t("door") + QStringLiteral(" d WHERE coalesce(d.\"使用标记\", 0) <> 0");
        s.order = QStringLiteral("d.\"门编号\", d.rowid");
    } else if (name == QLatin1String("logincar")) {
        s.columns = { col("用戶編號", f("o", "用户编号")), col("用戶工號", f("o", "用户工号")),
            col("用戶姓名", f("o", "用户姓名")), col("IC卡序號", f("o", "序号")), col("IC卡號", f("o", "卡编号")),
            col("有效期限", f("o", "有效期限"), K::Date), col("職稱", f("o", "职务")), col("部門", f("o", "部门名称")),
            col("狀態", f("o", "状态")), col("制卡人", f("o", "职员姓名")) };
        s.from = t("orders") + QStringLiteral(" o");
        s.order = QStringLiteral("o.\"部门名称\", o.rowid");
    } else if (name == QLatin1String("intoinfo")) {
        s.columns = { col("用戶編號", f("s", "用户编号")), col("用戶工號", f("s", "用户工号")),
            col("用戶姓名", f("s", "用户姓名")), col("IC卡序號", f("s", "序号")), col("IC卡號", f("s", "卡编号")),
            col("日期", f("s", "日期"), K::Date), col("時間", f("s", "时间")),
            col("日期時間", f("s", "日期时间"), K::DateTime), col("控制器編號", f("s", "控制器编号")),
            col("門號", f("s", "门编号")), col("讀頭號", f("s", "打卡进出")), col("狀態", f("s", "进出标记")),
            col("事件", f("s", "事件类型")) };
        s.from = t("comeinfo") + QStringLiteral(" s");
        s.order = QStringLiteral("s.\"用户编号\", s.\"日期时间\", s.rowid");
    } else if (name == QLatin1String("kqmxlist")) {
        s.columns = { col("用戶編號", f("p", "用户编号")), col("用戶工號", f("p", "用户工号")),
            col("用戶姓名", f("p", "用户姓名")), col("考勤日期", f("p", "考勤日期"), K::Date),
            col("考勤時間", f("p", "考勤时间"), K::DateTime), col("星期", f("p", "星期")), col("次數", f("p", "次数")),
            col("打卡時間", f("p", "打卡时间"), K::DateTime), col("審定項", f("p", "审定项")),
            col("審定值", f("p", "审定值")), col("中途加班", f("p", "中途加班")), col("班別", f("p", "新班别")),
            col("部門編號", f("p", "部门编号")), col("部門名稱", f("c", "部门名称")) };
        // The inner join drops rows whose person is no longer in `customer`. The department's name
        // comes from the personnel record as it is now, while its number is the one stored in the
        // row, so the two can differ after a transfer. The other joined reports work in the same
        // way.
        s.from = t("paiban") + QStringLiteral(" p JOIN ") + t("customer")
            + QStringLiteral(" c ON c.\"用户编号\" = p.\"用户编号\"");
        s.order = QStringLiteral("c.\"部门名称\", p.\"用户编号\", p.\"考勤时间\", p.rowid");
    } else if (name == QLatin1String("dengjilt")) {
        s.columns = { col("用戶編號", f("r", "用户编号")), col("用戶姓名", f("r", "用户姓名")),
            col("用戶工號", f("r", "用户工号")), col("開始時間", f("r", "开始时间"), K::DateTime),
            col("結束時間", f("r", "结束时间"), K::DateTime), col("天數", f("r", "天数")), col("時數", f("r", "时数")),
            col("分數", f("r", "分数")), col("類型", f("r", "类型")), col("審核人", f("r", "审核人")),
            col("原因", f("r", "原因")), col("部門編號", f("r", "部门编号")), col("部門名稱", f("c", "部门名称")) };
        s.from = t("dengji") + QStringLiteral(" r JOIN ") + t("customer")
            + QStringLiteral(" c ON c.\"用户编号\" = r.\"用户编号\"");
        s.order = QStringLiteral("c.\"部门名称\", r.rowid");
    } else if (name == QLatin1String("kqhzlb")) {
        s.columns = { col("用戶編號", f("k", "用户编号")), col("用戶工號", f("k", "用户工号")),
            col("用戶姓名", f("k", "用户姓名")), col("類型", f("k", "类型")), col("天數", f("k", "天数")),
            col("時數", f("k", "时数")), col("分數", f("k", "分数")), col("次數", f("k", "次数")),
            col("部門編號", f("k", "部门编号")), col("部門名稱", f("c", "部门名称")) };
        s.from = t("kqhzlb") + QStringLiteral(" k JOIN ") + t("customer")
            + QStringLiteral(" c ON c.\"用户编号\" = k.\"用户编号\"");
        // A person's 17 items stay together in their order.
        s.order = QStringLiteral("c.\"部门名称\", k.\"用户编号\", k.rowid");
    } else if (name == QLatin1String("kqhzlb1")) {
        s.columns = { col("用戶編號", f("k", "用户编号")), col("用戶工號", f("k", "用户工号")),
            col("用戶姓名", f("k", "用户姓名")), col("正常", f("k", "正常")), col("遲到", f("k", "迟到")),
            col("早退", f("k", "早退")), col("遲早", f("k", "迟早")), col("曠職", f("k", "旷工")),
            col("加班", f("k", "加班")), col("休加", f("k", "休加")), col("法加", f("k", "法加")),
            col("病假", f("k", "病假")), col("事假", f("k", "事假")), col("出差", f("k", "出差")),
            col("外出", f("k", "公出")), col("公傷", f("k", "公伤")), col("婚假", f("k", "婚假")),
            col("產假", f("k", "产假")), col("喪假", f("k", "丧假")), col("輪休", f("k", "轮休")),
            col("部門編號", f("k", "部门编号")), col("部門名稱", f("c", "部门名称")) };
        s.from = t("kqhzlb1") + QStringLiteral(" k JOIN ") + t("customer")
            + QStringLiteral(" c ON c.\"用户编号\" = k.\"用户编号\"");
        s.order = QStringLiteral("c.\"部门名称\", k.\"用户编号\", k.rowid");
    } else if (name == QLatin1String("kqmxlit1")) {
        s.columns = { col("用戶編號", f("k", "用户编号")), col("用戶工號", f("k", "用户工号")),
            col("用戶姓名", f("k", "用户姓名")), col("考勤日期", f("k", "考勤日期"), K::Date),
            col("第一次", f("k", "第一次")), col("第二次", f("k", "第二次")), col("第三次", f("k", "第三次")),
            col("第四次", f("k", "第四次")), col("第五次", f("k", "第五次")), col("第六次", f("k", "第六次")),
            col("班別", f("k", "班别")), col("部門編號", f("k", "部门编号")), col("部門名稱", f("c", "部门名称")) };
        // The table's name is not the report's: `paiban1` is what buildPunchList has just refilled
        // when this selection runs.
        s.from = t("paiban1") + QStringLiteral(" k JOIN ") + t("customer")
            + QStringLiteral(" c ON c.\"用户编号\" = k.\"用户编号\"");
        s.order = QStringLiteral("c.\"部门名称\", k.rowid");
    }
    return s;
}

// Takes the first ten characters, so a stored time of day is ignored: "2024/03/05 08:30:00"
// becomes "2024-03-05". Month and day need two digits each; "2024/3/5" gives an invalid date,
// which callers must check for.
QDate storedDate(const QString& text)
{
    QString d = text.left(10);
    d.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDate::fromString(d, Qt::ISODate);
}

// The whole text has to fit one of the formats once T and slashes are replaced. "2024/03/05T08:30"
// fits the second; a date alone fits the third and means midnight. A text with anything extra,
// such as fractions of a second, gives an invalid value.
QDateTime storedDateTime(const QString& text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    for (const char* fmt : { "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd" }) {
        const QDateTime t = QDateTime::fromString(s, QString::fromLatin1(fmt));
        if (t.isValid())
            return t;
    }
    return QDateTime();
}

// Turns a raw cell into the type its column shows. A missing value becomes false in a logical
// column and stays empty in the others. A date that cannot be read also becomes empty, so its raw
// text does not appear in a date column. Stored columns pass through with whatever type the
// database returned.
QVariant typed(const QVariant& v, ColumnKind kind)
{
    if (v.isNull())
        return kind == ColumnKind::Logical ? QVariant(false) : QVariant();
    switch (kind) {
    case ColumnKind::Text:
        return v.toString();
    case ColumnKind::Date: {
        const QDate d = storedDate(v.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnKind::DateTime: {
        const QDateTime t = storedDateTime(v.toString());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case ColumnKind::Logical:
        return QVariant(v.toInt() != 0);
    case ColumnKind::Stored:
        break;
    }
    return v;
}

// The 17 items of the statistics, in their order: the item word, the field of
// `kqhzlb1`, whether it is shown in minutes there.
struct Item {
    QString word;
    QString field;
    bool minutes = false;
};

// The position in this list is the index used everywhere in the statistics: in the `minutes` and
// `counts` of PersonTotals, in the two constants below, and as the order of a person's rows in
// `kqhzlb`. It is not the index in LeaveKinds: kind 2, 轮休, comes last, after kinds 3 to 6. Moving
// an entry means checking all of these.
const std::array<Item, 17>& items()
{
    static const std::array<Item, 17> all { {
        { v::Normal, QStringLiteral("正常") },
        { v::Late, QStringLiteral("迟到"), true },
        { v::Early, QStringLiteral("早退"), true },
        { v::Absent, QStringLiteral("旷工") },
        { v::Overtime, QStringLiteral("加班") },
        { v::RestOvertime, QStringLiteral("休加") },
        { v::LegalOvertime, QStringLiteral("法加") },
        { v::LateAndEarly, QStringLiteral("迟早"), true },
        { v::Trip, QStringLiteral("出差") },
        { v::Outing, QStringLiteral("公出") },
        { v::LeaveKinds[0], QStringLiteral("病假") },
        { v::LeaveKinds[1], QStringLiteral("事假") },
        { v::LeaveKinds[3], QStringLiteral("公伤") },
        { v::LeaveKinds[4], QStringLiteral("婚假") },
        { v::LeaveKinds[5], QStringLiteral("产假") },
        { v::LeaveKinds[6], QStringLiteral("丧假") },
        { v::LeaveKinds[2], QStringLiteral("轮休") },
    } };
    return all;
}

constexpr int kVerdictItems = 8; // items 1-8 come from the verdicts, 9-17 from the registrations
// Zero-based: the entry 加班 of items(), which also receives the mid-shift overtime. It has to move
// with that entry.
constexpr int kOvertimeItem = 4;

// The fields of `kqhzlb1` in table order.
QStringList dayTableFields()
{
    // The order differs from items(): 迟早 stands fourth among the figures here but eighth there, so
    // figures are placed by name and not by position. The writer does rely on the first three
    // fields and on the department being last. The same list declares the table and names the
    // columns of the insert.
    QStringList out { QStringLiteral("用户编号"), QStringLiteral("用户工号"), QStringLiteral("用户姓名") };
    for (const char* name : { "正常", "迟到", "早退", "迟早", "旷工", "加班", "休加", "法加", "病假", "事假", "轮休",
                              "出差", "公出", "公伤", "婚假", "产假", "丧假" })
        out << QString::fromUtf8(name);
    out << QStringLiteral("部门编号");
    return out;
}

// One registered entry, with its days, hours and minutes already added up into minutes.
struct Registration {
    QString kind;
    QDate start;
    double minutes = 0;
};

// What is summed for one person while the rows pass by. Both arrays start at zero and are indexed
// by position in items(); `counts` covers just the verdict items, because registrations are summed
// but not counted.
struct PersonTotals {
    QString id, name, number, department;
    std::array<double, 17> minutes {};
    std::array<int, kVerdictItems> counts {};
};

// Returns false so that a caller can report and leave in a single statement. `error` may be null.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Rebuilds `kqhzlb` (one row per person and item) or `kqhzlb1` (one row per person).
bool buildStatistics(bool perItem, const DatePeriod& period, const attendance::rules::Progress& progress,
                     QString* error)
{
    // Registrations are first gathered in memory by person. Then the rows of `paiban` are read
    // sorted by person, and each change of number writes out the person before. A person is thus
    // written only if `paiban` has a row for them; registrations alone do not produce one.
    // `period` limits the registrations, while the rows of `paiban` are all summed.
    QSqlDatabase db = rt::Database::db();
    QHash<QString, QList<Registration>> registrations;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT \"用户编号\", \"类型\", \"开始时间\", \"天数\", \"时数\", \"分数\" FROM %1 ORDER BY rowid")
                        .arg(t("dengji"))))
            return fail(error, q.lastError().text());
        // Days count as 24 hours: 1 day, 2 hours and 30 minutes give 1440 + 120 + 30 = 1590. Of
        // the start only the date is kept, as the period is compared by day.
        while (q.next())
            registrations[q.value(0).toString()].append({ q.value(1).toString(), storedDate(q.value(2).toString()),
                1440 * q.value(3).toDouble() + 60 * q.value(4).toDouble() + q.value(5).toDouble() });
    }
    // From the item word to its position. A word that is not listed gives -1 in the lookups below
    // and is passed over.
    QHash<QString, int> itemOf;
    for (int i = 0; i < int(items().size()); ++i)
        itemOf.insert(items().at(i).word, i);

    const QString table = perItem ? QStringLiteral("kqhzlb") : QStringLiteral("kqhzlb1");
    // Opened before the table is emptied, so that the emptying and the new rows are committed
    // together.
    rt::Transaction tx;
    rt::EngineError zapError;
    if (!rt::Database::zap(table, &zapError))
        return fail(error, zapError.text);
    QSqlQuery insert(db);
    if (perItem) {
        insert.prepare(QStringLiteral("INSERT INTO %1 (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"类型\", "
                                      "\"天数\", \"时数\", \"分数\", \"次数\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(t(table)));
    } else {
        QStringList names, marks;
        for (const QString& n : dayTableFields()) {
            names << rt::q(n);
            marks << QStringLiteral("?");
        }
        insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(t(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    }

    QString why;
    // Writes one finished person through the prepared insert: 17 rows for `kqhzlb`, one row for
    // `kqhzlb1`. Every parameter is bound again for each row because the statement is reused. The
    // database's message goes into `why`, since the result only says whether it worked.
    auto write = [&](const PersonTotals& p) {
        if (perItem) {
            for (int i = 0; i < int(items().size()); ++i) {
                insert.bindValue(0, p.id);
                insert.bindValue(1, p.name);
                insert.bindValue(2, p.number);
                insert.bindValue(3, p.department);
                insert.bindValue(4, items().at(i).word);
                if (i < kVerdictItems) {
                    // Verdict items keep their plain sum of minutes with the count, and leave days
                    // and hours empty. Registered items do the reverse: they are split into days,
                    // hours and minutes and have no count.
                    insert.bindValue(5, QVariant());
                    insert.bindValue(6, QVariant());
                    insert.bindValue(7, p.minutes.at(i));
                    insert.bindValue(8, p.counts.at(i));
                } else {
                    // Whole days and hours are cut from the integer part, and the remainder keeps
                    // any fraction. For 1590.5 minutes: total is 1590, days 1, hours 150 / 60 = 2,
                    // and the rest is 1590.5 - (1440 + 120) = 30.5.
                    const qint64 total = qint64(p.minutes.at(i));
                    const double rest = p.minutes.at(i) - double(total / 1440 * 1440 + (total % 1440) / 60 * 60);
                    insert.bindValue(5, total / 1440);
                    insert.bindValue(6, (total % 1440) / 60);
                    insert.bindValue(7, rest);
                    insert.bindValue(8, QVariant());
                }
                if (!insert.exec()) {
                    why = insert.lastError().text();
                    return false;
                }
            }
            return true;
        }
        insert.bindValue(0, p.id);
        insert.bindValue(1, p.number);
        insert.bindValue(2, p.name);
        const QStringList fields = dayTableFields();
        for (int i = 0; i < int(items().size()); ++i) {
            const Item& item = items().at(i);
            // Found by name because the two lists are ordered differently. Each field in items()
            // must occur in dayTableFields(), otherwise the index is -1 and the value has no
            // column.
            const int at = int(fields.indexOf(item.field));
            // Late, early and late-and-early stay in minutes, the rest become hours: 45 minutes
            // late is stored as 45, but 450 normal minutes as 7.5.
            insert.bindValue(at, item.minutes ? p.minutes.at(i) : p.minutes.at(i) / 60.0);
        }
        insert.bindValue(int(fields.size()) - 1, p.department);
        if (!insert.exec()) {
            why = insert.lastError().text();
            return false;
        }
        return true;
    };

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Sorting by person number is what makes the grouping work. Without it, a person whose rows
    // lie apart would be written several times, each time with part of the sums and with the
    // registrations added again.
    if (!q.exec(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"审定项\", \"审定值\", "
                               "\"中途加班\" FROM %1 ORDER BY \"用户编号\", rowid")
                    .arg(t("paiban"))))
        return fail(error, q.lastError().text());
    std::optional<PersonTotals> person;
    int done = 0;
    while (q.next()) {
        const QString id = q.value(0).toString();
        if (!person || person->id != id) {
            // On the very first row there is nobody to write yet.
            if (person && !write(*person))
                return fail(error, why);
            person.emplace();
            person->id = id;
            person->name = q.value(1).toString();
            person->number = q.value(2).toString();
            person->department = q.value(3).toString();
            // Added once, when the person's group begins; inside the row sums they would be added
            // again for each row. The start date decides alone, both ends of the period included,
            // and the full length counts even if it runs past the end. Registrations with a
            // verdict word, such as 加班, are skipped, since those items are summed from the rows.
            for (const Registration& r : registrations.value(id)) {
                const int i = itemOf.value(r.kind, -1);
                if (i >= kVerdictItems && r.start.isValid() && r.start >= period.start && r.start <= period.end)
                    person->minutes[i] += r.minutes;
            }
        }
        // Words of the registered kinds are ignored here, because their minutes already came from
        // the registrations and would be counted twice.
        const int i = itemOf.value(q.value(4).toString(), -1);
        if (i >= 0 && i < kVerdictItems) {
            const double minutes = q.value(5).toDouble();
            person->minutes[i] += minutes;
            // "正常" and "曠職" count only the rows that carry minutes.
            const bool onlyPositive = i == 0 || i == 3;
            // A late row with 0 minutes still adds one to its count; a normal or absent row with 0
            // minutes does not.
            if (!onlyPositive || minutes > 0)
                person->counts[i] += 1;
        }
        // Comes on top of the row's own verdict, whatever that is. A row judged 加班 with 120
        // minutes and 30 minutes here adds 150 minutes and a count of 2 to overtime.
        const double mid = q.value(6).toDouble();
        if (mid != 0) {
            person->minutes[kOvertimeItem] += mid;
            person->counts[kOvertimeItem] += 1;
        }
        if (progress.update)
            progress.update(++done);
    }
    // The loop writes a person when the next one begins, so the last is still waiting here. If
    // `paiban` had no rows, nobody is set and the table is committed empty.
    if (person && !write(*person))
        return fail(error, why);
    q.finish();
    if (!tx.commit())
        return fail(error, db.lastError().text());
    return true;
}

// Rebuilds `paiban1`: a row per person and day with the time of day of each check's punch.
bool buildPunchList(const attendance::rules::Progress& progress, QString* error)
{
    // A row of `paiban` for the first check opens a new line, and the rows for checks 2 to 6 fill
    // in that same line. This depends on the reading order: by person, then by rowid, with the
    // first check of a day ahead of its others.
    QSqlDatabase db = rt::Database::db();
    rt::Transaction tx;
    rt::EngineError zapError;
    if (!rt::Database::zap(QStringLiteral("paiban1"), &zapError))
        return fail(error, zapError.text);
    QSqlQuery append(db);
    append.prepare(QStringLiteral("INSERT INTO %1 (\"用户编号\", \"用户工号\", \"用户姓名\", \"考勤日期\", \"部门编号\", "
                                  "\"班别\", \"第一次\") VALUES (?, ?, ?, ?, ?, ?, ?)")
                       .arg(t("paiban1")));
    // One prepared update for each later column, since a column name cannot be a parameter. Entry
    // 0 belongs to 第二次, so check n uses entry n - 2.
    static const QStringList later { QStringLiteral("第二次"), QStringLiteral("第三次"), QStringLiteral("第四次"),
        QStringLiteral("第五次"), QStringLiteral("第六次") };
    QSqlQuery fill[5];
    for (int i = 0; i < 5; ++i) {
        fill[i] = QSqlQuery(db);
        fill[i].prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(t("paiban1"), rt::q(later.at(i))));
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT \"用户编号\", \"用户工号\", \"用户姓名\", \"考勤日期\", \"部门编号\", \"新班别\", "
                               "\"次数\", \"打卡时间\" FROM %1 ORDER BY \"用户编号\", rowid")
                    .arg(t("paiban"))))
        return fail(error, q.lastError().text());
    // The rowid of the line opened last. While it is 0 there is no line to fill, and later checks
    // are passed over.
    qint64 last = 0;
    int done = 0;
    while (q.next()) {
        const QString punch = q.value(7).toString();
        // Cuts hours and minutes out by position: "2024-03-05 08:30:00" gives "08:30". Anything
        // shorter than 16 characters counts as no punch. The literal "" matters: a null string
        // would be bound as NULL, which the column 第一次 does not accept.
        const QString time = punch.size() >= 16 ? punch.mid(11, 5) : QStringLiteral("");
        // Text that is not a number gives 0, which neither branch below takes.
        const int ordinal = q.value(6).toString().trimmed().toInt();
        if (ordinal == 1) {
            // The first six selected columns stand in the order of the insert's first six
            // parameters, so both lists must be changed together. The line is added even when the
            // first check has no punch.
            for (int i = 0; i < 6; ++i)
                append.bindValue(i, q.value(i));
            append.bindValue(6, time);
            if (!append.exec())
                return fail(error, append.lastError().text());
            last = append.lastInsertId().toLongLong();
        } else if (ordinal >= 2 && ordinal <= 6 && last > 0 && !time.isEmpty()) {
            // Checks without a punch never get here, so their columns keep the empty text the
            // table gives them by default.
            QSqlQuery& u = fill[ordinal - 2];
            u.bindValue(0, time);
            u.bindValue(1, last);
            if (!u.exec())
                return fail(error, u.lastError().text());
        }
        if (progress.update)
            progress.update(++done);
    }
    q.finish();
    if (!tx.commit())
        return fail(error, db.lastError().text());
    return true;
}

} // namespace

void declareReportTables()
{
    const QString text = QStringLiteral("TEXT NOT NULL DEFAULT ''");
    rt::TableDecl list;
    list.name = QStringLiteral("repolist");
    list.file = QStringLiteral("repolist");
    list.col(QStringLiteral("填充名"), text).col(QStringLiteral("操作名"), text);
    // Fills the list with pairs of the title shown and the report's name. The names must be
    // spelled as in listSpec, or choosing the entry builds nothing. Their order here is the order
    // in which reportList returns them. A failed insert ends the fill with false.
    list.fill = [](QSqlDatabase& db) {
        static const QList<QPair<const char*, const char*>> rows {
            { "人員資料表", "custlist" }, { "操作員資料表", "empllist" }, { "IC卡資料表", "cardlist" },
            { "門資料表", "doorlist" }, { "IC卡發放記錄表", "logincar" }, { "刷卡記錄表", "intoinfo" },
            { "考勤明細表", "kqmxlist" }, { "請假加班出差外出登記表", "dengjilt" }, { "考勤統計表", "kqhzlb" },
            { "考勤匯總表", "kqhzlb1" }, { "打卡時間明細表", "kqmxlit1" },
        };
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO \"repolist\".\"repolist\" (\"填充名\", \"操作名\") VALUES (?, ?)"));
        for (const auto& r : rows) {
            q.addBindValue(QString::fromUtf8(r.first));
            q.addBindValue(QString::fromUtf8(r.second));
            if (!q.exec())
                return false;
        }
        return true;
    };
    rt::Schema::declare(list);

    const QString number = QStringLiteral("NUMERIC");
    rt::TableDecl items;
    items.name = QStringLiteral("kqhzlb");
    items.col(QStringLiteral("用户编号"), text)
        .col(QStringLiteral("用户姓名"), text)
        .col(QStringLiteral("用户工号"), text)
        .col(QStringLiteral("部门编号"), text)
        .col(QStringLiteral("类型"), text)
        .col(QStringLiteral("天数"), number)
        .col(QStringLiteral("时数"), number)
        .col(QStringLiteral("分数"), number)
        .col(QStringLiteral("次数"), number);
    items.markDeleted = false;
    rt::Schema::declare(items);

    rt::TableDecl perPerson;
    perPerson.name = QStringLiteral("kqhzlb1");
    // Takes the fields from the list the insert uses, so the table and the statement cannot drift
    // apart.
    for (const QString& field : dayTableFields()) {
        const bool isText = field == QStringLiteral("用户编号") || field == QStringLiteral("用户工号")
            || field == QStringLiteral("用户姓名") || field == QStringLiteral("部门编号");
        // Hours need their fractions.
        perPerson.col(field, isText ? text : QStringLiteral("REAL NOT NULL DEFAULT 0"));
    }
    perPerson.markDeleted = false;
    rt::Schema::declare(perPerson);

    rt::TableDecl punches;
    punches.name = QStringLiteral("paiban1");
    punches.col(QStringLiteral("用户编号"), text)
        .col(QStringLiteral("用户工号"), text)
        .col(QStringLiteral("用户姓名"), text)
        .col(QStringLiteral("考勤日期"), QStringLiteral("TEXT"))
        .col(QStringLiteral("部门编号"), text)
        .col(QStringLiteral("班别"), text);
    for (const char* n : { "第一次", "第二次", "第三次", "第四次", "第五次", "第六次" })
        punches.col(QString::fromUtf8(n), text);
    punches.markDeleted = false;
    rt::Schema::declare(punches);
}

// The same names as the branches of listSpec and the rows filled into `repolist`; a new report has
// to be added in all three places.
const QStringList& reportNames()
{
    static const QStringList names { "custlist", "empllist", "cardlist", "doorlist", "logincar", "intoinfo",
        "kqmxlist", "dengjilt", "kqhzlb", "kqhzlb1", "kqmxlit1" };
    return names;
}

// Trimmed because buildReport compares names exactly, and a trailing blank would make a report
// unknown. If the query fails the list is simply empty.
QList<ReportListEntry> reportList()
{
    QList<ReportListEntry> out;
    QSqlQuery q(rt::Database::db());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT \"填充名\", \"操作名\" FROM %1 ORDER BY rowid").arg(t("repolist")))) {
        while (q.next())
            out.append({ q.value(0).toString().trimmed(), q.value(1).toString().trimmed() });
    }
    return out;
}

QString companyTitle()
{
    return rt::iniText(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle1"), 40);
}

// Ended means there was nothing to build: an unknown name, or statistics without a period. Failed
// means the database refused, with the reason in `error` if one was given. `result` is filled only
// after the temporary table exists, so with either of these outcomes it stays as the caller passed
// it.
BuildOutcome buildReport(const QString& name, const QString& kaoqingriqi, const attendance::rules::Progress& progress,
                         ReportResult* result, QString* error)
{
    const ListSpec list = listSpec(name);
    if (list.columns.isEmpty())
        return BuildOutcome::Ended;

    const bool statistics = name == QLatin1String("kqhzlb") || name == QLatin1String("kqhzlb1");
    if (statistics || name == QLatin1String("kqmxlit1")) {
        const DatePeriod period = periodOf(kaoqingriqi);
        // Only the statistics need a period. The punch list takes none and goes on without it.
        if (statistics && !period.isSet())
            return BuildOutcome::Ended;
        // Both builders report one step for each row of `paiban` they read, so the row count is
        // the right total.
        if (progress.reset)
            progress.reset(int(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t("paiban"))).toInt()));
        const bool ok = statistics ? buildStatistics(name == QLatin1String("kqhzlb"), period, progress, error)
                                   : buildPunchList(progress, error);
        if (!ok)
            return BuildOutcome::Failed;
    }

    QStringList select;
    for (const ColumnSpec& c : list.columns)
        select << c.expr + QStringLiteral(" AS ") + rt::q(c.caption);
    QSqlQuery q(rt::Database::db());
    // The table of the previous report has to go first, as creating it again would fail. From here
    // on an earlier ReportResult no longer has its rows.
    q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(rt::q(kTemp)));
    // The rows are inserted already sorted, so their rowids follow the report's order. That is why
    // reportRows can sort by rowid without knowing the original keys.
    if (!q.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 FROM %3 ORDER BY %4")
                    .arg(rt::q(kTemp), select.join(QStringLiteral(", ")), list.from, list.order))) {
        if (error)
            *error = q.lastError().text();
        return BuildOutcome::Failed;
    }
    result->name = name;
    result->captions.clear();
    result->kinds.clear();
    for (const ColumnSpec& c : list.columns) {
        result->captions << c.caption;
        result->kinds << c.kind;
    }
    result->rows = int(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM temp.%1").arg(rt::q(kTemp))).toInt());
    return BuildOutcome::Built;
}

// `where` is SQL over the temporary table, so its column names are the captions, not the fields of
// the source tables; its values come through `binds`, in the order of the markers. If the query
// fails, the data has the captions but no rows, just as when nothing matches.
report::Data reportRows(const ReportResult& result, const QString& where, const QVariantList& binds)
{
    QStringList columns;
    for (const QString& c : result.captions)
        columns << rt::q(c);
    QSqlQuery q(rt::Database::db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM temp.%2%3 ORDER BY rowid")
                  .arg(columns.join(QStringLiteral(", ")), rt::q(kTemp),
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    QList<QVariantList> rows;
    if (q.exec()) {
        while (q.next()) {
            QVariantList row;
            // The columns were selected in caption order, so index i fits the value, its caption
            // and its kind alike.
            for (int i = 0; i < result.captions.size(); ++i)
                row << typed(q.value(i), result.kinds.value(i));
            rows << row;
        }
    }
    return report::Data(result.captions, rows);
}

} // namespace payroll
