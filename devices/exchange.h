#pragma once

// The device exchange every device screen follows: what it hands the
// communication library when it opens, how a controller's communication fields
// become a device address and a port, how one exchange is opened, run and closed,
// the standard messages, and the run over several controllers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace devices {

// A controller's communication fields (from `set`, a door row, an order line or a list item).
struct CommFields {
    QString number; // `控制器编号`, 4 digits
    QString mode; // `通讯方式`: "0" serial, "1" network
    int port = 0; // `通讯端口`, 1..255
    QString ip; // `ip地址`, possibly blank-padded
};

// What one exchange passes to the library.
struct DeviceAddress {
    bool valid = false; // false for a mode other than "0" and "1": treated as a failed open
    QByteArray devNo; // "0012", or the trimmed IP text
    QByteArray portText; // "COM3" or "NET"
    int speed = 0; // the serial speed, or 1868
};

inline constexpr int kNetPort = 1868;

// DevNo, port text and second argument of the open from the fields and the screen's speed.
DeviceAddress deviceAddress(const CommFields& fields, int baudRate);

// The controller item of lists and drop-downs: number, name (18 bytes), mode,
// address (15 bytes), port (3 digits), separated by blanks.
QString controllerItem(const QString& number, const QString& name, const QString& mode, const QString& ip, int port);
// The fields back from a controller item, by byte position in the stored code page.
CommFields fieldsFromControllerItem(const QString& item);
// The door item of the parameter download: door number, door name, then the controller item.
QString doorItem(const QString& doorNumber, const QString& doorName, const QString& controllerNumber,
                 const QString& controllerName, const QString& mode, const QString& ip, int port);
// The fields of a door item; the controller number is the door number divided by 4.
CommFields fieldsFromDoorItem(const QString& item);
// The door number (bytes 1-4) of a door item.
QString doorOfDoorItem(const QString& item);

// The controller items offered by the clock, collection, title and message
// screens: one per distinct combination of number, name, mode, address and port
// among the `door` rows in use, in controller-number order.
QStringList controllerItemsInUse();
// The door items of the parameter download: one per `door` row in use, by door number.
QStringList doorItemsInUse();

// [Defaults] BaudRate read into a buffer of 6 as a number (0 when missing or not a number).
int configuredBaudRate();
// [Defaults] CommMiMa as the library takes it: read protected, at most 6 characters, trimmed.
QString communicationPassword();

// One failure message of a screen's variant.
struct FailureMessage {
    enum class Kind { Shown, None };
    Kind kind = Kind::Shown;
    QString text; // "%1" stands for the 4-digit controller number
    QString title;
    int icon = 0; // rt::MB_ICON...
    bool beep = true;
    void show(const QString& number) const;
};

// The messages of a device screen when a connection does not open and when a command fails.
struct Variant {
    FailureMessage openFailure;
    FailureMessage commandFailure;

    static Variant standard(); // "打開端口錯誤﹗" / "與[n]號控制器通訊失敗﹗" (title "通訊錯誤")
    static Variant registration(); // both "與[n]號控制器通訊失敗﹗", title "通信錯誤"
    static Variant supplementary(); // no message at all
    static Variant download(); // standard open failure; "對[n]號控制器下載參數失敗﹗"
    static Variant doorOpening(); // "開門失敗﹗", information icon, title "信息", for both
    static Variant editorCommands(); // the command-failure message for both
};
FailureMessage openFailureMessage(); // "打開端口錯誤﹗", exclamation, "錯誤"
FailureMessage commandFailureMessage(const QString& title = QStringLiteral("通訊錯誤"));

// The values a device screen keeps while it is open. Each screen holds its own,
// so closing one screen never takes a value from another.
class DeviceScreenValues {
public:
    // The opening step: reads the speed and hands the communication password to
    // the library once (ZqSetNetPWD; its result is not looked at).
    void open();
    // The opening step of a dialog opened by another device screen: the caller's speed.
    void open(int callerBaudRate);
    // The default controller's values (ReaderId and its `set` row): gnDevNo,
    // gcNetType, gcDevNo, gcPort, gcIP, gcSetId, and gnPort from ComPortId.
    void readDefaultController();

    int gnBaudRate = 0;
    int gnDevNo = 0;
    QString gcNetType;
    QString gcDevNo;
    QString gcPort;
    QString gcIP;
    QString gcSetId;
    QString gnPort;

    // The default controller's fields, for an exchange with it.
    CommFields defaultController() const;
};

// One exchange with one controller: opens the library's connection for the
// fields, and closes it when asked or when the object ends.
class ControllerExchange {
public:
    ControllerExchange(const CommFields& fields, int baudRate);
    ~ControllerExchange();
    ControllerExchange(const ControllerExchange&) = delete;
    ControllerExchange& operator=(const ControllerExchange&) = delete;

    // True when the connection opened (a result above 0). A mode other than "0"
    // and "1" does not try and gives false.
    bool open();
    // Closes the connection if this exchange opened it.
    void close();
    bool isOpen() const { return m_open; }
    const char* devNo() const { return m_address.devNo.constData(); }
    const CommFields& fields() const { return m_fields; }

private:
    CommFields m_fields;
    DeviceAddress m_address;
    bool m_open = false;
};

// How a run marks the item it serves.
struct RunHooks {
    std::function<void(int index, bool selected)> select;
};

// The run over chosen controllers: for each item in order it shows the item
// selected, opens, runs `commands` (true = success), closes before the next
// item, and deselects it. An open failure or a failed command shows the
// variant's message and the run goes on; it never stops early. Returns the
// number of controllers served without failure.
int runOverControllers(const QList<CommFields>& items, int baudRate, const Variant& variant,
                       const std::function<bool(ControllerExchange&)>& commands, const RunHooks& hooks = {});

} // namespace devices
