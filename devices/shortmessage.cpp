/*
 * Keeps the message slots in the `news` table and sends their contents to a controller, or
 * withdraws them from it. declareNewsTables() sets up the tables, newsRows() reads the slots and
 * storeNewsField() changes one field. sendMessages() takes such rows, keeps those that isSent()
 * accepts, checks their characters and only then opens an exchange; times, card and slot are
 * turned into the call's arguments on the way. Stored times are text, read by storedDateTime() and
 * written by storableDateTime().
 */
#include "devices/shortmessage.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/prompter.h"
#include "shell/conversions.h"
#include "shell/zq.h"

#include <QSqlQuery>

using rt::q;

namespace devices {

namespace {

// The empty default lets a slot row be inserted with its number alone; such a row has no text and
// no times, so isSent() turns it down.
const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
constexpr int kWaitAfterMessageMs = 500;

QString hex2(int value)
{
    return shell::hexByte(quint64(value) & 0xFFu);
}

// Seconds are dropped, and the year keeps its last two digits before the hex step: 2026 gives 26,
// then "1A". An invalid time still yields ten characters, made of meaningless values, so callers
// must check validity first.
QString stamp(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return hex2(d.year() % 100) + hex2(d.month()) + hex2(d.day()) + hex2(h.hour()) + hex2(h.minute());
}

void box(const QString& text, const QString& title)
{
    rt::prompter().beep();
    rt::prompter().messageBox(text, rt::MB_OK | rt::MB_ICONEXCLAMATION, title);
}

} // namespace

void declareNewsTables()
{
    rt::TableDecl news;
    news.name = QStringLiteral("news");
    news.col(QStringLiteral("编号"), kText)
        .col(QStringLiteral("使用标记"),
            QStringLiteral("INTEGER NOT NULL DEFAULT 0 CONSTRAINT %1 CHECK (%1 IN (0, 1))")
                .arg(q(QStringLiteral("使用标记"))))
        .col(QStringLiteral("用户姓名"), kText)
        .col(QStringLiteral("卡编号"), kText)
        .col(QStringLiteral("开始时间"), kText)
        .col(QStringLiteral("结束时间"), kText)
        .col(QStringLiteral("发布内容"), kText);
    news.fill = [](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES (?)")
                               .arg(q(QStringLiteral("news")), q(QStringLiteral("编号")))))
            return false;
        // One prepared insert runs once per slot. The width of 2 with a zero as fill gives "01" up
        // to "10", so the text order is also the slot order.
        for (int slot = 1; slot <= kNewsSlots; ++slot) {
            query.addBindValue(QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0')));
            if (!query.exec())
                return false;
        }
        return true;
    };
    rt::Schema::declare(news);

    rt::TableDecl orders;
    orders.name = QStringLiteral("orders");
    orders.col(QStringLiteral("用户姓名"), kText)
        .col(QStringLiteral("卡编号"), kText)
        .col(QStringLiteral("状态"), kText);
    rt::Schema::declare(orders);
}

QString messageTimeText(const QDateTime& start, const QDateTime& end)
{
    return stamp(start) + stamp(end);
}

// The formats are tried in turn, with the one storableDateTime() writes first;
// "2006-03-15T08:30:00" fails it and is read as ISO. Empty or unreadable text gives an invalid
// time, which keeps the row from being sent.
QDateTime storedDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    return d;
}

QString storableDateTime(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QList<Addressee> addressees()
{
    // The public entry is put in before the database is touched, so the list has at least this one
    // even when the database is closed or the query fails.
    QList<Addressee> list { { QString::fromUtf8(kPublicName), QString::fromLatin1(kPublicCard) } };
    if (!rt::Database::isOpen())
        return list;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY rowid")
                      .arg(q(QStringLiteral("用户姓名")), q(QStringLiteral("卡编号")),
                          rt::Database::qualified(QStringLiteral("orders")), q(QStringLiteral("状态"))));
    query.addBindValue(QStringLiteral("註冊"));
    if (query.exec())
        while (query.next())
            list << Addressee { query.value(0).toString().trimmed(), query.value(1).toString().trimmed() };
    return list;
}

QList<NewsRow> newsRows()
{
    QList<NewsRow> rows;
    if (!rt::Database::isOpen())
        return rows;
    QSqlQuery query(rt::Database::db());
    // The markers are not in numeric order: %8, the user name, stands fourth in the SELECT and is
    // read as value(3). The column order must match the fields of NewsRow, which are filled by
    // position. A failed query gives an empty list.
    query.prepare(QStringLiteral("SELECT rowid, %1, %2, %8, %3, %4, %5, %6 FROM %7 ORDER BY rowid")
                      .arg(q(QStringLiteral("编号")), q(QStringLiteral("使用标记")), q(QStringLiteral("卡编号")),
                          q(QStringLiteral("开始时间")), q(QStringLiteral("结束时间")), q(QStringLiteral("发布内容")),
                          rt::Database::qualified(QStringLiteral("news")), q(QStringLiteral("用户姓名"))));
    if (query.exec())
        while (query.next())
            rows << NewsRow { query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toInt() != 0,
                query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                query.value(6).toString(), query.value(7).toString() };
    return rows;
}

bool storeNewsField(qint64 recno, const QString& field, const QVariant& value)
{
    // A column name cannot be bound as a value and goes into the SQL text, so only names from this
    // list are let through. The slot number is not among them and stays fixed.
    static const QStringList editable { QStringLiteral("使用标记"), QStringLiteral("用户姓名"),
        QStringLiteral("卡编号"), QStringLiteral("开始时间"), QStringLiteral("结束时间"), QStringLiteral("发布内容") };
    if (!editable.contains(field) || !rt::Database::isOpen())
        return false;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                      .arg(rt::Database::qualified(QStringLiteral("news")), q(field)));
    query.addBindValue(value);
    query.addBindValue(recno);
    // An unknown recno makes the statement succeed without changing a row, so the row count is
    // tested as well.
    return query.exec() && query.numRowsAffected() == 1;
}

qint32 cardArgument(const QString& card)
{
    // Read as an unsigned 64-bit number because 4294967295 does not fit a qint32; the cast keeps
    // its 32 bits, which read as -1. Larger numbers lose their upper bits.
    return qint32(quint32(card.trimmed().toULongLong()));
}

qint32 slotArgument(const QString& slot)
{
    // Read in base 10, so the leading zero does no harm: "08" gives 8. Text that is not a number
    // gives 0.
    return qint32(slot.trimmed().toLongLong());
}

namespace {

// Both passes of sendMessages() use this test, so the rows checked for characters are exactly the
// rows sent.
bool isSent(const NewsRow& row)
{
    return row.used && !row.text.trimmed().isEmpty() && storedDateTime(row.start).isValid()
        && storedDateTime(row.end).isValid();
}

} // namespace

int sendMessages(const CommFields& controller, int baudRate, const QList<NewsRow>& rows)
{
    // Sent as it stands, such a character would reach the controller as "?".
    for (const NewsRow& row : rows) {
        if (!isSent(row))
            continue;
        if (const QString lacking = rt::firstUnencodable(row.text.trimmed()); !lacking.isEmpty()) {
            box(QStringLiteral("短訊[%1]中的「%2」控制器無法顯示﹗").arg(row.slot.trimmed(), lacking),
                QStringLiteral("錯誤"));
            return 0;
        }
    }
    // Opened only after the whole character check, so a bad character in the last row stops the
    // first one from going out too.
    ControllerExchange exchange(controller, baudRate);
    if (!exchange.open()) {
        openFailureMessage().show(controller.number);
        return 0;
    }
    int sent = 0;
    bool refused = false;
    for (const NewsRow& row : rows) {
        if (!isSent(row))
            continue;
        const QString text = row.text.trimmed();
        const QDateTime start = storedDateTime(row.start);
        const QDateTime end = storedDateTime(row.end);
        // Both byte arrays are named variables because the call gets pointers into them; they must
        // live until it returns.
        const QByteArray message = rt::encode(text);
        const QByteArray period = messageTimeText(start, end).toLatin1();
        if (ZqSetShowMessage(exchange.devNo(), message.constData(), period.constData(), cardArgument(row.card),
                slotArgument(row.slot))
            != 1) {
            commandFailureMessage().show(controller.number);
            refused = true;
            // Leaves the loop instead of the function, so the exchange is still closed. If slots
            // 01 and 02 were taken and 03 refused, the result is 2, with the failure message and
            // no success box.
            break;
        }
        ++sent;
        rt::clock().sleepMs(kWaitAfterMessageMs);
    }
    if (sent > 0 && !refused)
        box(QStringLiteral("下發短消息成功﹗"), QStringLiteral("信息"));
    exchange.close();
    return sent;
}

bool withdrawMessage(const CommFields& controller, int baudRate, const NewsRow& row)
{
    ControllerExchange exchange(controller, baudRate);
    if (!exchange.open()) {
        openFailureMessage().show(controller.number);
        return false;
    }
    // An empty text with the fixed withdrawal time goes to the same card and slot as the message.
    // The row's own text and times are not read, so a row can be withdrawn after they were
    // cleared, but not after its card was changed.
    const bool taken
        = ZqSetShowMessage(exchange.devNo(), "", kWithdrawTimeText, cardArgument(row.card), slotArgument(row.slot))
        == 1;
    if (taken)
        box(QStringLiteral("終止成功﹗"), QStringLiteral("信息"));
    else
        commandFailureMessage().show(controller.number);
    exchange.close();
    return taken;
}

} // namespace devices
