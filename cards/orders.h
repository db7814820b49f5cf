#pragma once

// Card orders and their door lines: the registration string that carries a door
// line between the door picker, the line clipboard and the registration screen,
// and the screen's editing of one order with its lines, held pending until stored.

#include "devices/exchange.h"
#include "platform/runtime/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace cards {

inline const QString kStateRegistered = QStringLiteral("註冊");
inline const QString kStateCancelled = QStringLiteral("註銷");
inline const QString kStateLost = QStringLiteral("掛失");
inline const QString kZoneAllDay = QStringLiteral("全天候");
inline constexpr int kIpWidth = 15;

struct DoorLine {
    qint64 rowid = 0; // 0 while the line is not stored
    QString order; // `分配编号`
    QString door; // `门编号`
    QString controller; // `控制器编号`
    QString group; // `应用群组`
    int port = 0;
    QString type; // `设备类型`
    QString mode; // `通讯方式`
    QString ip; // `ip地址` as stored
    bool registered = false;
    QString regString; // `注册串`
    QString zoneName; // `时区名`

    // The slot of the door at its controller (door number modulo 4).
    int slot() const { return door.trimmed().toInt() % 4; }
    devices::CommFields comm() const { return { controller, mode.trimmed(), port, ip }; }
    bool operator==(const DoorLine&) const = default;
};

// A door line made from a registration string, unregistered, all-day, for `orderNo`.
DoorLine parseRegistrationString(const QString& text, const QString& orderNo);
// The string the door picker builds: the parts joined with the address trimmed.
QString pickerString(const QString& door, const QString& controller, const QString& group, int port,
                     const QString& type, const QString& mode, const QString& ip);
// The string built from a line's stored fields: always 30 characters (address padded to 15).
QString storedString(const DoorLine& line);

struct Order {
    qint64 rowid = 0; // 0 while the order is new
    QString number; // `分配编号`, empty while new
    QString customer; // `用户编号`
    QString name; // `用户姓名`
    QString staffNo; // `用户工号`
    QString title; // `职务`
    QString department; // `部门名称`
    QString memo; // `备注`
    QString cardNo; // `卡编号`
    QString cardSeq; // `序号`
    QDate validity; // `有效期限`
    QDateTime issued; // `制卡时间`
    QString issuer; // `职员姓名`
    QString state; // `状态`
};

// One order on the registration screen with its door lines. Edits stay pending
// in this object until save(); restore() drops them.
class OrderEditor {
public:
    // The stored order numbers in number order.
    static QStringList orderNumbers();
    // The first order, in number order, that has `cardNo` with the state "註冊".
    static QString registeredOrderOfCard(const QString& cardNo);
    // Removes a stored order and all of its lines in one transaction; on
    // failure nothing is removed.
    static bool removeOrder(const QString& number, rt::EngineError* error = nullptr);

    // Loads a stored order and its lines (in the order they were added); false when absent.
    bool load(const QString& number);
    // Starts a pending new order (numbered by the database when stored).
    void startNew(const QString& issuer, const QDateTime& issued);
    // No current order at all.
    void clear();
    bool hasOrder() const { return m_hasOrder; }
    bool isNew() const { return m_hasOrder && m_order.rowid == 0; }

    Order& order() { return m_order; }
    const Order& order() const { return m_order; }
    QList<DoorLine>& lines() { return m_lines; }
    const QList<DoorLine>& lines() const { return m_lines; }
    int lineOfDoor(const QString& door) const; // index among lines(), -1 when absent

    // Takes the person's copies into the order; false when no such person.
    bool chooseCustomer(const QString& customer);
    // Takes the card and its sequence number into the order; false when no such card.
    bool chooseCard(const QString& cardNo);

    // Stores the order row and every pending line change in one transaction.
    // A new order gets its number; on failure nothing is stored and the edits stay pending.
    bool save(rt::EngineError* error = nullptr);
    // Drops the pending edits (a new order goes).
    void restore();

    enum class AddResult { Added, Duplicate, Nothing };
    // Adds a door line from a registration string; an empty string adds nothing,
    // a door the order already holds is refused.
    AddResult addLine(const QString& regString);
    // Removes an unregistered line; false (and nothing removed) for a registered one.
    bool removeLine(int index);
    // Replaces the line clipboard with the order's lines; false when it could not be written.
    bool copyLines(rt::EngineError* error = nullptr);
    // Adds the clipboard's lines whose doors the order does not hold yet; the count added.
    int pasteLines();
    // Drops lines without a door number (from this order now, from the table when stored).
    void dropBlankDoors();

private:
    bool m_hasOrder = false;
    Order m_order;
    QList<DoorLine> m_lines;
    QList<qint64> m_removed; // stored lines removed while pending
    bool m_purgeBlank = false;
};

} // namespace cards

namespace cards {

// A door in use as the door picker offers it.
struct DoorChoice {
    QString door; // `门编号`
    QString doorName;
    QString controller; // `控制器编号`
    QString controllerName;
};

// A card as the registration screen's card list offers it.
struct CardChoice {
    QString cardNo; // `卡编号`
    QString seq; // `序号`
};
// Every card, in sequence-number order.
QList<CardChoice> cardChoices();

// The doors whose `使用标记` is set, in door-number order.
QList<DoorChoice> doorsInUse();
// The registration string of a door and a group, from the door's row (door n is
// record n + 1); empty when the door has no row.
QString registrationStringOfDoor(const QString& door, const QString& group);

} // namespace cards
