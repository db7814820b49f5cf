/*
 * Serves the parameter editor: it supplies the tree and the code lists, checks typed values, reads
 * and writes single door fields and sends commands to controllers. OptionState holds the
 * connection fields of the current controller, filled by loadController() from the stored
 * settings. A device command builds a ControllerExchange from such fields, opens it, calls a Zq
 * function, where 1 means success, and closes it again. The outcome is told to the operator and
 * also returned.
 */
#include "devices/paramedit.h"

#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace devices {

namespace {

constexpr int kVersionBuffer = 70;
constexpr int kHoldOpen = 240; // door code that holds a door open: 240 + slot

const QString kInfo = QStringLiteral("信息");
const QString kWarning = QStringLiteral("警告");

void info(const QString& text, const QString& title = kInfo)
{
    rt::alert(text, rt::MB_OK + rt::MB_ICONINFORMATION, title);
}

// The second button is the default, so a careless Enter declines; any answer other than yes counts
// as no.
bool askWarning(const QString& text)
{
    return rt::alert(text, rt::MB_YESNO + rt::MB_ICONQUESTION + rt::MB_DEFBUTTON2, kWarning) == rt::ID_YES;
}

// The connection to the editor's current controller; on failure the command
// failure message with its 4-digit number (also for a network controller).
bool openCurrent(ControllerExchange& exchange, const OptionState& state)
{
    if (exchange.open())
        return true;
    commandFailureMessage().show(state.nodesetid);
    return false;
}

bool controllerAnswers(const ControllerExchange& exchange)
{
    // The extra byte and the zero fill leave room for a terminator after 70 bytes. The text itself
    // is not used, only the return value.
    char buffer[kVersionBuffer + 1] = {};
    return ZqReadDevAbout(exchange.devNo(), buffer) == 1;
}

} // namespace

int doorsInUseCount()
{
    return rt::Database::scalar(
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 1")
            .arg(rt::Database::qualified(QStringLiteral("door")), rt::q(QStringLiteral("使用标记"))))
        .toInt();
}

QList<EditorNode> editorTree()
{
    QList<EditorNode> nodes;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    // A failed query gives an empty tree, just as an empty table does.
    if (!query.exec(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY rowid")
                        .arg(rt::q(QStringLiteral("条目编号")), rt::q(QStringLiteral("上级编号")),
                            rt::q(QStringLiteral("条目名称")), rt::q(QStringLiteral("设备类型")),
                            rt::Database::qualified(QStringLiteral("doortree")))))
        return nodes;
    while (query.next()) {
        EditorNode node;
        node.key = query.value(0).toString().trimmed();
        node.parent = query.value(1).toString().trimmed();
        node.text = query.value(2).toString().trimmed();
        // Entries directly under "0_" get picture 1 for device type F and 2 for any other type.
        // The rest get 3 to 6 by their number: 5 gives 3 + 5 % 4 = 4.
        if (node.parent == QLatin1String("0_"))
            node.picture = query.value(3).toString().trimmed() == QLatin1String("F") ? 1 : 2;
        else
            node.picture = 3 + node.number().toInt() % 4;
        nodes << node;
    }
    return nodes;
}

QString controllerOfDoor(const QString& door)
{
    // Four consecutive doors share a controller: doors 4 to 7 all give 1, as in 7 / 4 = 1. Only
    // the first four characters are read, so anything after the number is ignored.
    return numberKey(door.left(4).toInt() / 4);
}

CommFields OptionState::controllerFields() const
{
    return CommFields { nodesetid, cnettype, ncommport, cip };
}

bool OptionState::loadController(int c)
{
    // Set before the lookup, so on false the state already names this controller while port, type
    // and address keep their earlier values.
    nodesetid = numberKey(c);
    rt::Cursor set(QStringLiteral("set"));
    if (!set.gotoRecord(setRecord(c)))
        return false;
    ncommport = set.value(QStringLiteral("通讯端口")).toInt();
    cnettype = set.value(QStringLiteral("通讯方式")).toString().trimmed();
    cip = set.value(QStringLiteral("ip地址")).toString().trimmed();
    return true;
}

// ---- door options ----

const QList<CodeItem>& controlTypeCodes()
{
    // In this list and the three below, the codes count up from 00 in list order, so an item's
    // index equals its code. Keep that order when adding an item.
    static const QList<CodeItem> list { { QStringLiteral("進出雙向管制"), QStringLiteral("00") },
        { QStringLiteral("進入單向管制"), QStringLiteral("01") },
        { QStringLiteral("進入管制(任意刷卡出門)"), QStringLiteral("02") },
        { QStringLiteral("防潛回管制"), QStringLiteral("03") } };
    return list;
}

const QList<CodeItem>& doorSensorCodes()
{
    static const QList<CodeItem> list { { QStringLiteral("門磁常開"), QStringLiteral("00") },
        { QStringLiteral("門磁常閉"), QStringLiteral("01") }, { QStringLiteral("火警常開"), QStringLiteral("02") },
        { QStringLiteral("火警常閉"), QStringLiteral("03") }, { QStringLiteral("無效"), QStringLiteral("04") } };
    return list;
}

const QList<CodeItem>& exitButtonCodes()
{
    static const QList<CodeItem> list { { QStringLiteral("常開"), QStringLiteral("00") },
        { QStringLiteral("常閉"), QStringLiteral("01") }, { QStringLiteral("無效"), QStringLiteral("02") } };
    return list;
}

const QList<CodeItem>& entryModeCodes()
{
    static const QList<CodeItem> list { { QStringLiteral("只需刷卡"), QStringLiteral("00") },
        { QStringLiteral("只需密碼"), QStringLiteral("01") }, { QStringLiteral("刷卡加密碼"), QStringLiteral("02") } };
    return list;
}

// Codes are compared as text: "02" is found and "2" is not. An unknown code gives -1.
int codeIndex(const QList<CodeItem>& list, const QString& code)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).code == code)
            return i;
    }
    return -1;
}

QString downloadNotice()
{
    return QStringLiteral("完成選定門或控制器的相關參數資料設置以後﹐必須立即將所設定的參數資料傳送至所連線的控制器﹐"
                          "使控制器立即生效執行所有設定及動作。執行<系統>選項中的<下載門/控制器參數>選項。");
}

bool isDoorPassword(const QString& text)
{
    // An empty text passes, so a door may be left without a password; otherwise one to six digits
    // are needed.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,6}$"));
    return digits.match(text).hasMatch();
}

QString typedNumber(const QString& text, int highest)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
    const QString typed = text.trimmed();
    // An empty result means refused, for blank, non-digit and too large input alike. With a
    // highest of 23, " 7 " gives "7", not padded, and "24" is refused.
    if (!digits.match(typed).hasMatch() || typed.toInt() > highest)
        return QString();
    return typed;
}

QVariant doorField(int door, const QString& field)
{
    rt::Cursor cursor(QStringLiteral("door"));
    // A door without a record gives an invalid QVariant.
    if (!cursor.gotoRecord(doorRecord(door)))
        return {};
    return cursor.value(field);
}

bool storeDoorField(int door, const QString& field, const QVariant& value, rt::EngineError* error)
{
    rt::Cursor cursor(QStringLiteral("door"));
    // A missing record returns false without touching `error`; only replace() is given it.
    if (!cursor.gotoRecord(doorRecord(door)))
        return false;
    return cursor.replace(field, value, error);
}

// ---- device commands ----

bool softwareOpenDoor(const OptionState& state, bool hold)
{
    const Variant variant = Variant::doorOpening();
    ControllerExchange exchange(state.controllerFields(), state.gnBaudRate);
    if (!exchange.open()) {
        variant.openFailure.show(state.nodesetid);
        return false;
    }
    // Slot 2 is sent as 2 for a normal opening and as 240 + 2 = 242 to hold the door open.
    const int code = (hold ? kHoldOpen : 0) + state.slot();
    const bool opened = ZqOpenDoor(exchange.devNo(), code) == 1;
    if (opened)
        info(QStringLiteral("開門成功﹗"));
    else
        variant.commandFailure.show(state.nodesetid);
    exchange.close();
    return opened;
}

bool showVersionInfo(const OptionState& state)
{
    ControllerExchange exchange(state.controllerFields(), state.gnBaudRate);
    if (!openCurrent(exchange, state))
        return false;
    // The reply only decides which message appears; the version text sent by the controller is not
    // shown.
    const bool answered = controllerAnswers(exchange);
    if (answered)
        info(QStringLiteral("Varnel Access Control System"), QStringLiteral("設備廠商及版本信息"));
    else
        commandFailureMessage().show(state.nodesetid);
    exchange.close();
    return answered;
}

bool clearControllerAlarm(const OptionState& state)
{
    ControllerExchange exchange(state.controllerFields(), state.gnBaudRate);
    if (!openCurrent(exchange, state))
        return false;
    const bool cleared = ZqClearAlarm(exchange.devNo()) == 1;
    if (cleared)
        info(QStringLiteral("清除報警成功﹗"));
    else
        commandFailureMessage().show(state.nodesetid);
    exchange.close();
    return cleared;
}

bool resetController(const OptionState& state, const std::function<bool()>& confirmPassword)
{
    if (!askWarning(
            QStringLiteral("清除設備﹐將清除所有記錄數據和所有名單﹐並且所有參數恢復為出廠設置。\n確定要清除嗎﹖")))
        return false;
    // Asked after the warning and before any connection is made. An empty callback counts as a
    // refusal, so no reset runs without a confirmed password. Declining returns false, the same as
    // a failed reset.
    if (!confirmPassword || !confirmPassword())
        return false;
    ControllerExchange exchange(state.controllerFields(), state.gnBaudRate);
    if (!openCurrent(exchange, state))
        return false;
    // The version request only tells whether the controller answers at all.
    // Success only when the controller also took the reset.
    const bool reset = controllerAnswers(exchange) && ZqDevReset(exchange.devNo()) == 1;
    if (reset)
        info(QStringLiteral("清除設備成功﹗"));
    else
        commandFailureMessage().show(state.nodesetid);
    exchange.close();
    return reset;
}

// Returns -1 when the operator declines, otherwise the number of doors that could not be opened, 0
// when none failed.
int emergencyOpenAll(int baudRate)
{
    if (!askWarning(QStringLiteral("緊急開門﹐將永遠打開全部門點。確定要繼續嗎﹖")))
        return -1;
    // The doors are copied into a list so that the query is finished, at the end of its block,
    // before the device work starts.
    struct DoorLine {
        int door;
        CommFields fields;
    };
    QList<DoorLine> doors;
    {
        QSqlQuery query(rt::Database::db());
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %7 = 1 ORDER BY %1")
                       .arg(rt::q(QStringLiteral("门编号")), rt::q(QStringLiteral("控制器编号")),
                           rt::q(QStringLiteral("通讯方式")), rt::q(QStringLiteral("通讯端口")),
                           rt::q(QStringLiteral("ip地址")), rt::Database::qualified(QStringLiteral("door")),
                           rt::q(QStringLiteral("使用标记"))));
        while (query.next()) {
            doors << DoorLine { query.value(0).toString().trimmed().toInt(),
                CommFields { query.value(1).toString().trimmed(), query.value(2).toString().trimmed(),
                    query.value(3).toInt(), query.value(4).toString().trimmed() } };
        }
    }
    int failed = 0;
    for (const DoorLine& line : doors) {
        // One connection per door, closed before the next opens.
        ControllerExchange exchange(line.fields, baudRate);
        if (!exchange.open()) {
            // One unreachable controller does not stop the others. Failures count per door, so a
            // controller with four doors in use adds 4.
            ++failed;
            continue;
        }
        // The slot is the door's place on its controller: door 6 gives 6 % 4 = 2 and is sent as
        // 242.
        if (ZqOpenDoor(exchange.devNo(), kHoldOpen + line.door % 4) != 1)
            ++failed;
        exchange.close();
    }
    info(failed == 0 ? QStringLiteral("全部開門成功﹗") : QStringLiteral("部份開門失敗﹗"));
    return failed;
}

} // namespace devices
