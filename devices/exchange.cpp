/*
 * Packs controller and door rows into fixed-width texts for lists, unpacks a chosen text into
 * communication fields, and connects to the controllers those fields describe. The byte positions
 * bind the two halves: a changed layout needs the same change in the function that reads it back.
 * A run goes through the fields one controller at a time, opening an exchange, passing it to the
 * caller's commands and closing it, while the screen's chosen messages report failures.
 * DeviceScreenValues::open() gives the library its password and is meant to come before the first
 * exchange.
 */
#include "devices/exchange.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"

#include <QSqlQuery>

namespace devices {

namespace {

QString digits4(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString port3(int port)
{
    return QStringLiteral("%1").arg(port, 3, 10, QLatin1Char('0'));
}

// Text that is not a number gives port 0, so "007" reads as 7 and "abc" as 0.
int portOf(const QString& last3)
{
    bool ok = false;
    const int n = last3.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

DeviceAddress deviceAddress(const CommFields& fields, int baudRate)
{
    DeviceAddress a;
    const QString mode = fields.mode.trimmed();
    if (mode == QLatin1String("0")) {
        a.valid = true;
        a.devNo = fields.number.trimmed().toLatin1();
        a.portText = "COM" + QByteArray::number(fields.port);
        a.speed = baudRate;
    } else if (mode == QLatin1String("1")) {
        // A network exchange uses neither the port field nor the caller's speed, and the IP text
        // itself serves as the device number.
        a.valid = true;
        a.devNo = fields.ip.trimmed().toLatin1();
        a.portText = "NET";
        a.speed = kNetPort;
    }
    return a;
}

QString controllerItem(const QString& number, const QString& name, const QString& mode, const QString& ip, int port)
{
    // Counted from 0, the number is at bytes 0-3, the mode at 24, the address at 26-40 and the
    // port at 42-44. Number and mode are cut but not filled, so these positions hold only for a
    // 4-character number and a 1-character mode.
    return number.left(4) + u' ' + rt::padBytes(name, 18) + u' ' + mode.left(1) + u' ' + rt::padBytes(ip, 15) + u' '
        + port3(port);
}

CommFields fieldsFromControllerItem(const QString& item)
{
    // Counted in bytes because the name is padded to bytes: a Chinese name has fewer characters
    // than an ASCII one, so character positions would shift with it.
    CommFields f;
    f.number = rt::midBytes(item, 0, 4);
    f.mode = rt::midBytes(item, 24, 1);
    f.ip = rt::midBytes(item, 26, 15).trimmed();
    f.port = portOf(rt::lastBytes(item, 3));
    return f;
}

QString doorItem(const QString& doorNumber, const QString& doorName, const QString& controllerNumber,
                 const QString& controllerName, const QString& mode, const QString& ip, int port)
{
    // The door part takes 4 + 1 + 18 + 1 = 24 bytes, which moves the controller item's mode from
    // 24 to 48 and its address from 26 to 50.
    return doorNumber.left(4) + u' ' + rt::padBytes(doorName, 18) + u' '
        + controllerItem(controllerNumber, controllerName, mode, ip, port);
}

CommFields fieldsFromDoorItem(const QString& item)
{
    CommFields f;
    // Doors 0012 to 0015 all give controller 0003. The controller number stored at byte 24 of the
    // item is not read.
    f.number = digits4(rt::midBytes(item, 0, 4).toInt() / 4);
    f.mode = rt::midBytes(item, 48, 1);
    f.ip = rt::midBytes(item, 50, 15).trimmed();
    f.port = portOf(rt::lastBytes(item, 3));
    return f;
}

QString doorOfDoorItem(const QString& item)
{
    return rt::midBytes(item, 0, 4);
}

namespace {

// One item per row of `door` in use: `fields` read in the order of `order`
// (indexes into `fields`), each row made into an item by `item`.
QStringList itemsOfDoorsInUse(bool distinct, const QStringList& fields, const QList<int>& order,
    const std::function<QString(const QSqlQuery&)>& item)
{
    QStringList items;
    // A closed database and a failed query both give an empty list, which callers cannot tell from
    // a table without doors in use.
    if (!rt::Database::isOpen())
        return items;
    QStringList columns;
    for (const QString& f : fields)
        columns << rt::q(f);
    // Sort columns are taken from the selected ones, since SQL databases commonly require that of
    // ORDER BY under DISTINCT.
    QStringList sortBy;
    for (int i : order)
        sortBy << columns.at(i);
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1%2 FROM %3 WHERE %4 = 1 ORDER BY %5")
                      .arg(distinct ? QStringLiteral("DISTINCT ") : QString(), columns.join(QStringLiteral(", ")),
                          rt::Database::qualified(QStringLiteral("door")), rt::q(QStringLiteral("使用标记")),
                          sortBy.join(QStringLiteral(", "))));
    if (!query.exec())
        return items;
    while (query.next())
        items << item(query);
    return items;
}

} // namespace

QStringList controllerItemsInUse()
{
    // Sorted by number, mode, address and port, with the name last. The lambda reads values by
    // their position in the field list, so both must change together.
    return itemsOfDoorsInUse(true,
        { QStringLiteral("控制器编号"), QStringLiteral("控制器名称"), QStringLiteral("通讯方式"),
            QStringLiteral("ip地址"), QStringLiteral("通讯端口") },
        { 0, 2, 3, 4, 1 }, [](const QSqlQuery& row) {
            return controllerItem(row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                row.value(3).toString(), row.value(4).toInt());
        });
}

QStringList doorItemsInUse()
{
    return itemsOfDoorsInUse(false,
        { QStringLiteral("门编号"), QStringLiteral("门名"), QStringLiteral("控制器编号"), QStringLiteral("控制器名称"),
            QStringLiteral("通讯方式"), QStringLiteral("ip地址"), QStringLiteral("通讯端口") },
        { 0 }, [](const QSqlQuery& row) {
            return doorItem(row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                row.value(3).toString(), row.value(4).toString(), row.value(5).toString(), row.value(6).toInt());
        });
}

int configuredBaudRate()
{
    return int(rt::iniNumber(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), 6));
}

QString communicationPassword()
{
    return rt::iniProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 6).left(6).trimmed();
}

void FailureMessage::show(const QString& number) const
{
    if (kind == Kind::None)
        return;
    if (beep)
        rt::prompter().beep();
    // Replacing works on a copy and leaves texts without "%1" as they are, so one call serves
    // messages with and without a controller number.
    rt::prompter().messageBox(QString(text).replace(QLatin1String("%1"), number), rt::MB_OK | icon, title);
}

FailureMessage openFailureMessage()
{
    return { FailureMessage::Kind::Shown, QStringLiteral("打開端口錯誤﹗"), QStringLiteral("錯誤"),
             rt::MB_ICONEXCLAMATION, true };
}

FailureMessage commandFailureMessage(const QString& title)
{
    return { FailureMessage::Kind::Shown, QStringLiteral("與[%1]號控制器通訊失敗﹗"), title, rt::MB_ICONEXCLAMATION,
             true };
}

Variant Variant::standard()
{
    return { openFailureMessage(), commandFailureMessage() };
}

Variant Variant::registration()
{
    return { commandFailureMessage(QStringLiteral("通信錯誤")), commandFailureMessage(QStringLiteral("通信錯誤")) };
}

Variant Variant::supplementary()
{
    // With this kind show() returns before the beep and the box, so failures show only in the
    // count the run returns.
    const FailureMessage none { FailureMessage::Kind::None, {}, {}, 0, false };
    return { none, none };
}

Variant Variant::download()
{
    return { openFailureMessage(),
             { FailureMessage::Kind::Shown, QStringLiteral("對[%1]號控制器下載參數失敗﹗"), QStringLiteral("通訊錯誤"),
               rt::MB_ICONEXCLAMATION, true } };
}

Variant Variant::doorOpening()
{
    const FailureMessage m { FailureMessage::Kind::Shown, QStringLiteral("開門失敗﹗"), QStringLiteral("信息"),
                             rt::MB_ICONINFORMATION, true };
    return { m, m };
}

Variant Variant::editorCommands()
{
    return { commandFailureMessage(), commandFailureMessage() };
}

void DeviceScreenValues::open()
{
    open(configuredBaudRate());
}

void DeviceScreenValues::open(int callerBaudRate)
{
    gnBaudRate = callerBaudRate;
    // The encoded bytes stay in a local because constData() points into them during the call.
    const QByteArray password = rt::encode(communicationPassword());
    ZqSetNetPWD(password.constData());
}

void DeviceScreenValues::readDefaultController()
{
    gnDevNo = int(rt::iniNumber(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), 3));
    gcSetId = digits4(gnDevNo);
    gnPort = QStringLiteral("COM") + rt::iniText(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), 3);
    // Emptied first, so that a closed database or a missing row leaves no values of an earlier
    // controller. The empty mode then makes an exchange with defaultController() fail to open.
    gcNetType.clear();
    gcDevNo.clear();
    gcPort.clear();
    gcIP.clear();
    if (!rt::Database::isOpen())
        return;
    rt::Cursor set(QStringLiteral("set"));
    // The row is found by position, not by number: controller 0 is expected at record 1,
    // controller 12 at record 13.
    if (!set.gotoRecord(gnDevNo + 1))
        return;
    gcNetType = set.value(QStringLiteral("通讯方式")).toString().trimmed();
    gcDevNo = set.value(QStringLiteral("控制器编号")).toString().trimmed();
    gcPort = QStringLiteral("COM") + QString::number(set.value(QStringLiteral("通讯端口")).toInt());
    gcIP = set.value(QStringLiteral("ip地址")).toString().trimmed();
}

CommFields DeviceScreenValues::defaultController() const
{
    CommFields f;
    f.number = gcDevNo;
    f.mode = gcNetType;
    // Skips the "COM" put in front by readDefaultController(): "COM3" gives 3, and an empty text
    // gives 0.
    f.port = gcPort.mid(3).toInt();
    f.ip = gcIP;
    return f;
}

ControllerExchange::ControllerExchange(const CommFields& fields, int baudRate)
    : m_fields(fields), m_address(deviceAddress(fields, baudRate))
{
}

ControllerExchange::~ControllerExchange()
{
    close();
}

bool ControllerExchange::open()
{
    // A repeated call keeps the connection and does not reach the library again.
    if (m_open)
        return true;
    if (!m_address.valid)
        return false;
    m_open = ZqOpenCommPort(m_address.portText.constData(), m_address.speed) > 0;
    return m_open;
}

void ControllerExchange::close()
{
    // The library's close takes no argument to say which connection is meant, so an exchange that
    // opened nothing must not call it.
    if (!m_open)
        return;
    ZqCloseCommPort();
    m_open = false;
}

int runOverControllers(const QList<CommFields>& items, int baudRate, const Variant& variant,
                       const std::function<bool(ControllerExchange&)>& commands, const RunHooks& hooks)
{
    int served = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (hooks.select)
            hooks.select(i, true);
        ControllerExchange exchange(items.at(i), baudRate);
        const QString number = items.at(i).number.trimmed();
        if (!exchange.open()) {
            // The commands do not run after a failed open, so an item shows at most one of the two
            // messages.
            variant.openFailure.show(number);
        } else if (!commands(exchange)) {
            variant.commandFailure.show(number);
        } else {
            ++served;
        }
        // Runs after failed commands too, and does nothing after a failed open. The connection is
        // thus closed before the mark comes off and the next item opens.
        exchange.close();
        if (hooks.select)
            hooks.select(i, false);
    }
    return served;
}

} // namespace devices
