#pragma once

#include "devices/exchange.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Short messages: the message slots of table `news`, the time text the
// controllers take with a message, and sending and withdrawing them.
namespace devices {

inline constexpr int kNewsSlots = 10; // rows of `news`, slots "01" to "10"
inline constexpr int kMessageMaxLength = 200; // bytes, as the controller counts them
inline const char* const kPublicName = "公共消息";
inline const char* const kPublicCard = "4294967295"; // every card holder
// The time text that withdraws a message.
inline const char* const kWithdrawTimeText = "00010100000001010000";

// Declares `news` with its slot rows, and the fields of `orders` that the
// addressee list reads.
void declareNewsTables();

// The 20-hex-digit time text: year (last two digits), month, day, hour, minute of
// the start, then of the end, each value as 2 upper-case hex digits:
// 2006-03-15 08:30 to 2006-03-20 18:00 -> "06030F081E0603141200".
QString messageTimeText(const QDateTime& start, const QDateTime& end);

// A stored date and time of `news` ("yyyy-MM-dd HH:mm:ss", empty for none).
QDateTime storedDateTime(const QString& text);
QString storableDateTime(const QDateTime& time);

struct Addressee {
    QString name;
    QString card;
};
// "公共消息" with 4294967295, then every registered order ("註冊") in table order.
QList<Addressee> addressees();

struct NewsRow {
    qint64 recno = 0;
    QString slot; // `编号`
    bool used = false;
    QString name; // `用户姓名`
    QString card; // `卡编号`
    QString start; // stored texts
    QString end;
    QString text; // `发布内容`
};
// The rows of `news` in table order.
QList<NewsRow> newsRows();
// Stores one field of a `news` row (record number `recno`); false when the table refused.
bool storeNewsField(qint64 recno, const QString& field, const QVariant& value);

// The numbers a message is sent with: the card (0 when empty; 4294967295 as the
// same 32 bits) and the slot.
qint32 cardArgument(const QString& card);
qint32 slotArgument(const QString& slot);

// Sends every ticked row with a message and both times to one controller, with
// half a second after each accepted one. A message holding a character the
// controller's code page lacks is refused, naming it and its slot, before
// anything is sent (0). The first refusal shows its message
// and ends the sending; the success box follows when at least one was sent and
// none refused. Gives the number of messages the controller took.
int sendMessages(const CommFields& controller, int baudRate, const QList<NewsRow>& rows);

// Withdraws the row's message from one controller (ticked or not), with the
// success or failure box. True when the controller took it.
bool withdrawMessage(const CommFields& controller, int baudRate, const NewsRow& row);

} // namespace devices
