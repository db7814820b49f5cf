#include "devices/download.h"

#include "devices/devicepasswords.h"
#include "devices/exchange.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/prompter.h"
#include "shell/conversions.h"
#include "shell/zq.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

using rt::q;

namespace devices {

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Two upper-case hexadecimal digits of the value's low byte, appended.
void appendHex2(QString& out, qint64 value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += QLatin1Char(digits[(value >> 4) & 15]);
    out += QLatin1Char(digits[value & 15]);
}

QString hex2(qint64 value)
{
    QString out;
    out.reserve(2);
    appendHex2(out, value);
    return out;
}

// The value of a decimal text as stored, blanks around it allowed; 0 for anything else.
int decimalValue(const rt::Statement& s, int column)
{
    const QByteArrayView bytes(s.utf8(column), s.bytes(column));
    // Two digits, as the tables keep their numbers, are read at once.
    if (bytes.size() == 2 && isAsciiDigit(bytes[0]) && isAsciiDigit(bytes[1]))
        return (bytes[0] - '0') * 10 + (bytes[1] - '0');
    bool ok = false;
    const int value = bytes.trimmed().toInt(&ok);
    if (ok || std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return value;
    return s.text(column).trimmed().toInt(); // blanks beyond ASCII around it
}

// A time as hour and minute, 2 hex digits each, appended: HH:MM as the tables
// keep it is read at once, any other spelling as timeHex() reads it.
void appendTimeHex(QString& out, const rt::Statement& s, int column)
{
    const QByteArrayView t(s.utf8(column), s.bytes(column));
    if (t.size() == 5 && t[2] == ':' && isAsciiDigit(t[0]) && isAsciiDigit(t[1]) && isAsciiDigit(t[3])
        && isAsciiDigit(t[4])) {
        appendHex2(out, (t[0] - '0') * 10 + (t[1] - '0'));
        appendHex2(out, (t[3] - '0') * 10 + (t[4] - '0'));
    } else {
        out += timeHex(s.text(column));
    }
}

// A two-character code of the tables ("00".."07") exactly as stored, kept at
// two characters so that the record keeps its length.
QString code2(const QString& text)
{
    return text.trimmed().rightJustified(2, QLatin1Char('0')).left(2);
}

QString code2(const QVariant& v)
{
    return code2(v.toString());
}

bool flag(const QVariant& v)
{
    return v.toInt() != 0;
}

QString table(const char* name)
{
    return rt::Database::qualified(QString::fromUtf8(name));
}

// Reads one door's rows of a per-door table in ascending `编号` and hands
// each of the first `most` to `row`; the number handed. Every row is read, so
// that the statement is ready for the next door.
int eachDoorRow(RecordReads& reads, const char* tableName, const QString& door, const QStringList& fields, int most,
    const std::function<void(const rt::Statement&)>& row)
{
    QStringList cols;
    for (const QString& f : fields)
        cols << q(f);
    rt::Statement& s = reads.statement(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4, rowid")
                                           .arg(cols.join(QStringLiteral(", ")), table(tableName),
                                               q(QStringLiteral("门编号")), q(QStringLiteral("编号"))));
    s.bind(0, door);
    int n = 0;
    while (s.next()) {
        if (n < most) {
            row(s);
            ++n;
        }
    }
    return n;
}

QString dayEntries(RecordReads& reads, const QString& door, int year)
{
    // Day by day of the year, "FF" where the door has no holiday; the row
    // stored first gives a date its type. Dates are stored as the date alone.
    QString out(732, QLatin1Char('F'));
    QList<bool> typed(366, false);
    rt::Statement& query = reads.statement(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %1 BETWEEN ? AND ? ORDER BY rowid")
            .arg(q(QStringLiteral("日期")), q(QStringLiteral("类型")), table("holiday1"), q(QStringLiteral("门编号"))));
    query.bind(0, door);
    query.bind(1, QDate(year, 1, 1).toString(Qt::ISODate));
    query.bind(2, QDate(year, 12, 31).toString(Qt::ISODate));
    {
        while (query.next()) {
            const QString text = query.text(0).left(10);
            const QDate date = QDate::fromString(text, Qt::ISODate);
            // Only a date in its one spelling names a day.
            if (!date.isValid() || date.year() != year || date.toString(Qt::ISODate) != text)
                continue;
            const int k = date.dayOfYear() - 1;
            if (typed.at(k))
                continue;
            typed[k] = true;
            out.replace(2 * k, 2, code2(query.text(1)));
        }
    }
    return out;
}

const QStringList& groupFields()
{
    static const QStringList fields {
        QStringLiteral("星期日"),
        QStringLiteral("星期一"),
        QStringLiteral("星期二"),
        QStringLiteral("星期三"),
        QStringLiteral("星期四"),
        QStringLiteral("星期五"),
        QStringLiteral("星期六"),
        QStringLiteral("类型一"),
        QStringLiteral("类型二"),
        QStringLiteral("类型三"),
        QStringLiteral("类型四"),
        QStringLiteral("类型五"),
        QStringLiteral("类型六"),
        QStringLiteral("类型七"),
        QStringLiteral("类型八"),
    };
    return fields;
}

QSqlRecord rowAt(RecordReads& reads, const char* tableName, qint64 recno)
{
    QSqlQuery& query = reads.query(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(table(tableName)));
    query.bindValue(0, recno);
    QSqlRecord row;
    if (query.exec() && query.next())
        row = query.record();
    query.finish();
    return row;
}

// A group that only counts while its flag is set, else "FF".
QString flaggedGroup(const rt::Statement& door, int flagColumn, int groupColumn)
{
    return door.integer(flagColumn) != 0 ? hex2(decimalValue(door, groupColumn)) : QStringLiteral("FF");
}

// The fields of `door` that its record takes, in the order the record reads them.
const QStringList& doorFields()
{
    static const QStringList fields { QStringLiteral("进入方式"), QStringLiteral("门类型"), QStringLiteral("门磁"),
        QStringLiteral("出门按钮"), QStringLiteral("开门时间"), QStringLiteral("超时报警"), QStringLiteral("超级密码"),
        QStringLiteral("胁迫密码"), QStringLiteral("首卡常开"), QStringLiteral("应用群组"), QStringLiteral("密码标记"),
        QStringLiteral("密码群组"), QStringLiteral("卡加标记"), QStringLiteral("卡加群组") };
    return fields;
}

// False when a password of the row is sealed under a key this machine does not hold.
bool passwordsOpenAt(const char* tableName, qint64 recno)
{
    RecordReads reads;
    const QSqlRecord row = rowAt(reads, tableName, recno);
    return row.isEmpty() || passwordsOpen(QString::fromUtf8(tableName), row);
}

} // namespace

QString settingPassword(const QString& text)
{
    return text.trimmed().left(6).leftJustified(6, QLatin1Char('F'));
}

QString timeHex(const QString& hhmm)
{
    const QString t = hhmm.trimmed();
    const int colon = t.indexOf(QLatin1Char(':'));
    const int hour = (colon < 0 ? t : t.left(colon)).toInt();
    const int minute = colon < 0 ? 0 : t.mid(colon + 1).toInt();
    return hex2(hour) + hex2(minute);
}

QString decimalHex(const QString& decimal)
{
    return hex2(decimal.trimmed().toInt());
}

RecordReads::RecordReads() = default;
RecordReads::~RecordReads() = default;

rt::Statement& RecordReads::statement(const QString& sql)
{
    std::unique_ptr<rt::Statement>& s = m_statements[sql];
    if (!s)
        s = std::make_unique<rt::Statement>(sql);
    return *s;
}

QSqlQuery& RecordReads::query(const QString& sql)
{
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery query(rt::Database::db());
        query.setForwardOnly(true);
        query.prepare(sql);
        it = m_queries.insert(sql, query);
    }
    return *it;
}

QString buildDoorRecord(int door, int year)
{
    RecordReads reads;
    return buildDoorRecord(door, year, reads);
}

QString buildDoorRecord(int door, int year, RecordReads& reads)
{
    QStringList cols;
    for (const QString& f : doorFields())
        cols << q(f);
    rt::Statement& d = reads.statement(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QStringLiteral(", ")), table("door")));
    d.bind(0, doorRecord(door));
    if (!d.next())
        return {};
    const QString key = numberKey(door);
    QString r;
    r.reserve(kDoorRecordLength);
    // One byte: entry mode in the high digit, control type in the low.
    r += QString::number(decimalValue(d, 0) % 10);
    r += QString::number(decimalValue(d, 1) % 10);
    r += code2(d.text(2));
    r += code2(d.text(3));
    appendHex2(r, d.integer(4));
    appendHex2(r, d.integer(5));
    // Stored sealed; one that cannot be opened here is never sent as something else.
    const std::optional<QString> opening = openPassword(d.text(6));
    const std::optional<QString> duress = openPassword(d.text(7));
    const QString firstCard = flaggedGroup(d, 8, 9);
    const QString tail = flaggedGroup(d, 10, 11) + flaggedGroup(d, 12, 13) + QStringLiteral("FFFFFFFFFFFFFFFF");
    while (d.next()) { } // done with the row: the statement is ready for the next door
    if (!opening || !duress)
        return {};
    r += settingPassword(*opening);
    r += settingPassword(*duress);
    r += firstCard;

    const int segments = eachDoorRow(reads, "timeduan", key, { QStringLiteral("开始时间"), QStringLiteral("结束时间") },
        kSegmentsPerDoor, [&r](const rt::Statement& s) {
            appendTimeHex(r, s, 0);
            appendTimeHex(r, s, 1);
        });
    for (int i = segments; i < kSegmentsPerDoor; ++i)
        r += QLatin1String("00000000");

    const int zones = eachDoorRow(reads, "timequ", key,
        { QStringLiteral("第一组"), QStringLiteral("第二组"), QStringLiteral("第三组"), QStringLiteral("第四组") },
        kZonesPerDoor, [&r](const rt::Statement& s) {
            for (int c = 0; c < 4; ++c)
                appendHex2(r, decimalValue(s, c));
        });
    for (int i = zones; i < kZonesPerDoor; ++i)
        r += QLatin1String("00000000");

    r += dayEntries(reads, key, year);

    const int fields = int(groupFields().size());
    const int groups = eachDoorRow(reads, "usegroup", key, groupFields(), kGroupsPerDoor, [&](const rt::Statement& s) {
        for (int c = 0; c < fields; ++c)
            appendHex2(r, decimalValue(s, c));
    });
    for (int i = groups * fields; i < kGroupsPerDoor * fields; ++i)
        r += QLatin1String("3F");

    r += tail;
    return r;
}

QList<SettingItem> buildControllerItems(int controller)
{
    RecordReads reads;
    return buildControllerItems(controller, reads);
}

QList<SettingItem> buildControllerItems(int controller, RecordReads& reads)
{
    QList<SettingItem> items;
    const QSqlRecord s = rowAt(reads, "set", setRecord(controller));
    if (s.isEmpty())
        return items;
    auto v = [&s](const char* field) { return s.value(QString::fromUtf8(field)); };
    auto bits = [&v](std::initializer_list<const char*> fieldsHighToLow) {
        int value = 0;
        for (const char* f : fieldsHighToLow)
            value = (value << 1) | (flag(v(f)) ? 1 : 0);
        return hex2(value);
    };

    items << SettingItem { 8,
        QString(v("防撬开关").toInt() == 1 ? QLatin1Char('A') : QLatin1Char('F'))
            + v("设备类型").toString().trimmed() };
    // Stored sealed; one that cannot be opened here is never sent as something else.
    const std::optional<QString> menuPassword = openPassword(v("菜单密码").toString());
    if (!menuPassword)
        return {};
    items << SettingItem { 1, settingPassword(*menuPassword) };
    items << SettingItem { 2, code2(v("背光模式")) };
    const QStringList period = v("背光时区").toString().split(QLatin1Char('-'));
    items << SettingItem { 3, timeHex(period.value(0)) + timeHex(period.value(1)) };
    items << SettingItem { 4, bits({ "提示音", "闹铃音", "键盘音" }) };
    items << SettingItem { 6, hex2(v("报警容限").toInt()) };
    items << SettingItem { 7,
        bits({ "五位卡号", "容量预警", "禁止相同", "记满循环", "事件记录", "出门记录", "进门记录" }) };
    items << SettingItem { 10, code2(v("继电器一")) };
    items << SettingItem { 11, code2(v("继电器二")) };
    items << SettingItem { 12, code2(v("wg接口一")) };
    items << SettingItem { 13, code2(v("wg接口二")) };
    items << SettingItem { 14, code2(v("本机接口")) };
    // Two's complement in one byte: -1 is FF, -99 is 9D.
    items << SettingItem { 15, hex2(v("时钟误差").toInt()) };
    for (int bell = 1; bell <= 16; ++bell)
        items << SettingItem { 16 + bell,
            s.value(QStringLiteral("闹铃%1").arg(bell, 2, 10, QLatin1Char('0'))).toString().trimmed() };
    return items;
}

DownloadOutcome runDownload(const QStringList& doorItems, int baudRate, int year, const DownloadHooks& hooks)
{
    DownloadOutcome outcome;
    const FailureMessage refused = Variant::download().commandFailure;
    auto status = [&hooks](const QString& text) {
        if (hooks.status)
            hooks.status(text);
    };
    RecordReads reads;
    QString lastDone; // the run's last controller whose items were accepted
    QStringList unreadable; // controllers named for a password that cannot be opened
    for (int i = 0; i < doorItems.size(); ++i) {
        if (hooks.select)
            hooks.select(i, true);
        const CommFields fields = fieldsFromDoorItem(doorItems.at(i));
        const QString doorKey = doorOfDoorItem(doorItems.at(i)).trimmed();
        const int door = doorKey.toInt();
        const QString number = fields.number;
        const QString failed = QStringLiteral("對[%1]號控制器下載參數失敗﹗").arg(number);
        const QString done = QStringLiteral("對[%1]號控制器下載參數完成﹗").arg(number);
        ControllerExchange exchange(fields, baudRate);
        if (!exchange.open()) {
            openFailureMessage().show(number);
            ++outcome.openFailures;
        } else {
            status(QStringLiteral("正在對[%1]號控制器下載[%2]號門的參數...").arg(number, doorKey));
            const QByteArray record = buildDoorRecord(door, year, reads).toLatin1();
            const bool written = !record.isEmpty()
                && ZqWriteSetting(exchange.devNo(), 65 + door % kDoorsPerController, record.constData()) == 1;
            if (!written) {
                status(failed);
                if (record.isEmpty() && !passwordsOpenAt("door", doorRecord(door)))
                    rt::alert(QStringLiteral("[%1]號門的密碼無法讀出﹐請重新輸入後再下載﹗").arg(doorKey),
                        rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
                else
                    refused.show(number);
                ++outcome.doorsRefused;
            } else {
                ++outcome.doorsWritten;
                if (number != lastDone) {
                    const QList<SettingItem> items = buildControllerItems(number.toInt(), reads);
                    // All of them are sent; any one refused leaves the controller's
                    // items undone, to be sent again with its next door.
                    bool allTaken = items.size() == kControllerItemCount;
                    for (const SettingItem& item : items) {
                        if (ZqWriteSetting(exchange.devNo(), item.setType, item.value.toLatin1().constData()) != 1)
                            allTaken = false;
                    }
                    if (allTaken) {
                        lastDone = number;
                        outcome.controllersDone << number;
                        status(done);
                    } else {
                        status(failed);
                        // Named once a run, however many of its doors follow.
                        if (items.isEmpty() && !unreadable.contains(number)
                            && !passwordsOpenAt("set", setRecord(number.toInt()))) {
                            unreadable << number;
                            rt::alert(
                                QStringLiteral("[%1]號控制器的選項密碼無法讀出﹐請重新輸入後再下載﹗").arg(number),
                                rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
                        }
                    }
                } else {
                    status(done);
                }
            }
        }
        exchange.close();
        if (hooks.select)
            hooks.select(i, false);
        if (hooks.progress)
            hooks.progress(i + 1, doorItems.size());
    }
    return outcome;
}

} // namespace devices
