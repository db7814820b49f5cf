#pragma once

// Registration and cancellation of an order's card on the controllers. The
// controller is told first: a line, the order, the person and the card change
// only after the controller returned its success value.

#include "cards/orders.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace devices {
class ControllerExchange;
}

namespace cards {

inline const QString kNoAccess = QStringLiteral("88888888");

// The card's expiry as the controllers take it: year (2 digits), month and day in hex; "000000" for no date.
QString validityText(const QDate& date);
// The PIN sent with every card entry: the initial PIN, or "FFFFFF" when none is set.
QString cardPin(const QString& initialPin);
// The initial PIN from the configuration, read once when the registration screen opens.
QString configuredCardPin();
// The access-group string with `group` put at `slot` (0..3).
QString withGroup(const QString& groups, int slot, const QString& group);
// The four group numbers sent for an access-group string; a type "F" controller gets 99 for doors 3 and 4.
QList<int> groupNumbers(const QString& groups, const QString& type);
// The numeric card serial of a 10-digit card number, as the library takes it.
qint32 cardSerial(const QString& cardNo);

// The values of a card entry besides the controller.
struct CardEntry {
    QString cardNo;
    QString name;
    QString staffNo;
    QString pin;
    QDate validity;
};

// Sends one card entry to an open exchange; the library's result (1 = accepted).
int sendCardEntry(devices::ControllerExchange& exchange, const CardEntry& entry, const QString& groups,
                  const QString& type);

// The five operations of the registration screen on its current order.
class Registrar {
public:
    Registrar(OrderEditor& editor, int baudRate, const QString& pin);

    // Registers the line of `door`; true when the controller accepted the card.
    bool registerLine(const QString& door);
    // Registers every line, controller by controller; true when at least one accepted.
    bool registerAll();
    // Removes the card from every controller of its registered lines; true when a failure occurred.
    bool cancelAll();
    // Takes the door of `door` from the card; true on a failure or when other doors stay registered.
    bool cancelLine(const QString& door);
    // Clears the line of `door` without asking any controller, after the operator agreed.
    void logicalCancel(const QString& door);

private:
    bool checks(bool withMessages) const;
    // The line of `door` once the checks passed; -1 when they fail or the order has no such line.
    int checkedLine(const QString& door, bool withMessages) const;
    CardEntry entry() const;
    void controllerMessage(const QString& controller, bool beep) const;
    // Runs `command` over one exchange with the controller of `line`, closed
    // afterwards; the failure message is shown when the exchange does not open
    // (with a beep when `beepOnOpen`) or the command fails. True when it succeeded.
    bool overExchange(
        const DoorLine& line, bool beepOnOpen, const std::function<bool(devices::ControllerExchange&)>& command) const;
    // Stores the order with the given state and the person's and card's flags, in one transaction.
    bool storeState(const QString& state, bool inUse, bool clearLost);
    bool storeOrder();

    OrderEditor& m_editor;
    int m_baudRate;
    QString m_pin;
};

} // namespace cards
