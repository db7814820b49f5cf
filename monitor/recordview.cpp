/*
 * Looks up in the database what a record line refers to. viewOfLine() decodes the line first, then
 * asks locationText() for the door or controller text and, for a card record, cardHolder() for the
 * person. Each lookup runs its own query, and a failed query counts the same as a missing row: the
 * fields concerned stay empty.
 */
#include "monitor/recordview.h"

#include "platform/runtime/database.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace monitor {

namespace {

struct DoorNames {
    QString door; // 门名, trimmed
    QString controller; // 控制器名称, trimmed
};

std::optional<DoorNames> doorRow(const QString& door)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY rowid LIMIT 1")
                      .arg(rt::q(QStringLiteral("门名")), rt::q(QStringLiteral("控制器名称")),
                          rt::Database::qualified(QStringLiteral("door")), rt::q(QStringLiteral("门编号"))));
    query.addBindValue(door);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return DoorNames { query.value(0).toString().trimmed(), query.value(1).toString().trimmed() };
}

QString doorNumber(int controller, int offset)
{
    // Door numbers step by four per controller: controller 3 with offset 2 gives 14, written
    // "0014".
    return QStringLiteral("%1").arg(4 * controller + offset, 4, 10, QLatin1Char('0'));
}

} // namespace

QString cardOrderPrecedence()
{
    // The CASE gives 0 to a registered order and 1 to the others, so the state outranks the person
    // number, and rowid settles a tie. The column names carry no table name, so the terms fit a
    // query on `orders` alone.
    return QStringLiteral("CASE WHEN %1 = '註冊' THEN 0 ELSE 1 END, %2, rowid")
        .arg(rt::q(QStringLiteral("状态")), rt::q(QStringLiteral("用户编号")));
}

std::optional<CardHolder> cardHolder(const QString& card)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %7 = ? ORDER BY %8 LIMIT 1")
                      .arg(rt::q(QStringLiteral("用户编号")), rt::q(QStringLiteral("用户姓名")),
                          rt::q(QStringLiteral("部门名称")), rt::q(QStringLiteral("职务")), rt::q(QStringLiteral("备注")),
                          rt::Database::qualified(QStringLiteral("orders")), rt::q(QStringLiteral("卡编号")),
                          cardOrderPrecedence()));
    query.addBindValue(card);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return CardHolder { query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
        query.value(3).toString(), query.value(4).toString() };
}

QString locationText(const QString& controller, QChar digit, const DecodedRecord& record)
{
    const QString ctl = controller.trimmed();
    const int number = ctl.toInt();
    if (record.kind == RecordKind::Event) {
        const QString tag = record.cardOrTag;
        QString door;
        // These two events find the door row by the line's digit: controller "0003" with digit 1
        // looks up "0013".
        if (tag == QLatin1String("!CLRALARM!") || tag == QLatin1String("!ALMALARM!")) {
            if (!digit.isDigit())
                return QString();
            door = doorNumber(number, digit.unicode() - '0');
        } else if (tag == QLatin1String("!SOFTOPEN!") && digit == QLatin1Char('4')) {
            // A "!SOFTOPEN!" with another digit leaves door empty and goes on to the record's own
            // door below.
            door = doorNumber(number, 0);
        }
        // The controller as a whole: its number and name.
        if (!door.isEmpty()) {
            const std::optional<DoorNames> row = doorRow(door);
            return row ? ctl + QLatin1Char(' ') + row->controller : QString();
        }
    }
    if (record.door.isEmpty())
        return QString();
    const std::optional<DoorNames> row = doorRow(record.door);
    if (!row)
        return QString();
    // With door "0013" named Lobby and controller "0003" named East this gives "0013 Lobby 0003
    // East".
    return record.door + QLatin1Char(' ') + row->door + QLatin1Char(' ') + ctl + QLatin1Char(' ') + row->controller;
}

std::optional<RecordView> viewOfLine(const QString& controller, const RawRecord& line)
{
    const QString text = QString::fromLatin1(line);
    std::optional<DecodedRecord> decoded = decoderawrecord(controller, text);
    if (!decoded)
        return std::nullopt;
    RecordView v;
    v.record = *decoded;
    // The second character is read only after decoding has accepted the line; a rejected line,
    // which may be too short, has already returned.
    v.location = locationText(controller, text.at(1), v.record);
    if (v.record.kind == RecordKind::Card) {
        if (const std::optional<CardHolder> holder = cardHolder(v.record.cardOrTag)) {
            v.hasHolder = true;
            v.person = holder->person;
            v.name = holder->name;
            v.department = holder->department;
            v.title = holder->title;
            if (!holder->photo.isEmpty() && QFileInfo(holder->photo).isFile())
                v.photo = holder->photo;
        }
    }
    return v;
}

QString shownDateTime(const QDateTime& t)
{
    // An invalid time becomes empty text, and seconds are left out.
    return t.isValid() ? t.toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QString();
}

} // namespace monitor
