#pragma once

// What the monitors show of one record line: the card's holder through the
// card orders, the location text from the door table, and the fields of the
// detail panel.

#include "monitor/journal.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace monitor {

// The ORDER BY terms (of `orders`) that put first the order a card leads to: an
// order in state "註冊" before any other, then 用户编号 order, then stored order.
QString cardOrderPrecedence();

// The holder of a card, from the order the card leads to.
struct CardHolder {
    QString person; // 用户编号
    QString name; // 用户姓名
    QString department; // 部门名称
    QString title; // 职务
    QString photo; // 备注: the photograph's path, as stored
};

// The order the card number leads to (exact match, deleted orders unseen): the
// registered order holding it, the lowest person number among several; only
// when no registered order holds it, the first in 用户编号 order whatever its state.
std::optional<CardHolder> cardHolder(const QString& card);

// The location text of a record decoded under `controller` (4 digits), whose
// line has `digit` in position 2: the door's number and name and the
// controller's number and name for a record with a door; the controller's
// number and name for an alarm clear and a tamper alarm (door row 4 × controller
// + digit) and an emergency opening (the controller's slot-0 door); empty when
// the door row looked up is absent.
QString locationText(const QString& controller, QChar digit, const DecodedRecord& record);

// A record line as the monitors show it.
struct RecordView {
    DecodedRecord record;
    QString name; // the holder's name, empty for an event or a card without an order
    QString department;
    QString title;
    QString location;
    QString photo; // the holder's photograph when that file exists, else empty
    QString person; // the holder's 用户编号, empty without a holder
    bool hasHolder = false;
};

// Decodes a record line under `controller` and looks up what the monitors show
// of it; no value for a line that fails the validity tests.
std::optional<RecordView> viewOfLine(const QString& controller, const RawRecord& line);

// "2024/03/09 14:05": how the monitors show a record's date and time.
QString shownDateTime(const QDateTime& t);

} // namespace monitor
