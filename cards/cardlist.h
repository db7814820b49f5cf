#pragma once

// The registered-card collection: the controller entries of its picker, the
// card-list record a controller hands over, and the transfer state of one
// controller that turns the control's items into rows of `cardinfo`.

#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace cards {

// One card of a controller's card list.
struct CardListRecord {
    QString userNumber; // 6 digits
    QString cardNumber; // 10 digits
    QString validity; // "20YY/MM/DD"
    QString groups[5]; // two digits, or empty for FF
};

// The validity text of a packed date (4 hexadecimal digits): "20", the year
// (at least two digits), "/", the month, "/", the day; nothing range-checked.
QString validityText(const QString& packedHex);
// An access group byte: exactly "FF" gives empty text, any other its decimal value, two digits at least.
QString groupText(const QString& hex2);
// Decodes a 36-digit record (trimmed first); nothing when it is too short or not hexadecimal.
std::optional<CardListRecord> decodeCardListRecord(const QString& infor);

// The picker entry of a controller: two blanks, the 4-digit number, six
// blanks, the number without leading zeros and "#控制器".
QString controllerEntry(const QString& number);
// The controller number of an entry: its first four characters after the leading blanks.
QString controllerOfEntry(const QString& entry);
// One entry per controller with a door in use, in controller-number order.
QStringList controllerEntriesInUse();
// The byte value of an automation text "&H" + hexadecimal digits (or decimal text).
int automationByte(const QString& text);

// The transfer state of one controller's read, fed with the control's items.
class CardListTransfer {
public:
    explicit CardListTransfer(const QString& controller) : m_controller(controller) { }

    enum class Item { Empty, Count, Record, Bad };
    // Takes the text of one item (`Infor` of an event with CommEvent 3000):
    // the first is the record count, each further one a record, appended to
    // `cardinfo` with the name and work number of the person's first order.
    Item take(const QString& infor, rt::EngineError* error = nullptr);

    int gCardInfoNo = 1; // the number of the next item
    QStringList gaCardInfor { QString() }; // the items received, the count first
    int gInforNumbers = 0; // the count announced

private:
    QString m_controller;
};

// The fields of `cardinfo` the collected-card list shows, in column order.
const QStringList& cardInfoColumns();
// The live rows of `cardinfo` in person-number order (rows of one person as
// collected), each with the values of cardInfoColumns() as stored.
QList<QVariantList> cardInfoRows();

// Marks every row of `cardinfo` deleted (they stay hidden until pack), in one transaction.
bool clearCardInfo(rt::EngineError* error = nullptr);

} // namespace cards
