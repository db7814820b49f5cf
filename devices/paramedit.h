#pragma once

#include "devices/exchange.h"
#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <functional>

// The parameter editor's logic without windows: the tree of the controllers and
// doors in use, the editor's shared state, the door options with their code
// lists, and the device commands the editor sends (software door opening, version,
// alarm clearing, controller reset, emergency opening).
namespace devices {

// One node of the editor's tree, from a live row of `doortree`.
struct EditorNode {
    QString key; // trimmed `条目编号`
    QString parent; // trimmed `上级编号`; "0_" for a controller
    QString text; // trimmed `条目名称`: 4-digit number, a blank, the name
    int picture = 1; // 1 type "F", 2 type "A", 3 + door slot for a door
    bool isController() const { return picture <= 2; }
    QString number() const { return text.left(4); }
};

// The number of `door` rows marked in use.
int doorsInUseCount();
// The tree rows in stored order, deleted rows left out; controllers are those
// whose parent is "0_", everything else is a door below its parent.
QList<EditorNode> editorTree();

// The controller of a door, as 4 digits: "0013" -> "0003".
QString controllerOfDoor(const QString& door);

// The editor's state, shared by every page: which door and controller are
// current and the current controller's communication fields.
struct OptionState {
    QString nodedoorid; // current door; kept while a controller node is chosen
    QString nodesetid; // current controller
    int ncommport = 1; // `set.通讯端口` of the current controller
    QString cnettype; // `set.通讯方式`, trimmed
    QString cip; // `set.ip地址`, trimmed
    int gnBaudRate = 0; // the screen's serial speed
    bool doorMode = false; // true while a door node is current, false while a controller node is

    int door() const { return nodedoorid.toInt(); }
    int controller() const { return nodesetid.toInt(); }
    int slot() const { return door() % 4; }
    // The door number the authorised-user list shows: the current door, or "9999" while a controller is current.
    QString shouquanDoor() const { return doorMode ? nodedoorid : QStringLiteral("9999"); }
    // The communication fields of the current controller.
    CommFields controllerFields() const;
    // Makes the controller c current: reads its `set` row (record c + 1). False when the row is missing.
    bool loadController(int c);
};

// ---- door options ----

struct CodeItem {
    QString text;
    QString code;
};
// "管制類型" (`门类型`), "門磁類型" (`门磁`), "開門按鈕" (`出门按钮`), "進入方式" (`进入方式`).
const QList<CodeItem>& controlTypeCodes();
const QList<CodeItem>& doorSensorCodes();
const QList<CodeItem>& exitButtonCodes();
const QList<CodeItem>& entryModeCodes();
// The index of a stored code in its list; -1 (an empty box) for a code not in it.
int codeIndex(const QList<CodeItem>& list, const QString& code);

// The notice of the door options page.
QString downloadNotice();

// Whether a door password text is acceptable: empty, or at most 6 digits.
bool isDoorPassword(const QString& text);

// The highest numbers the controllers take in the editor's typed boxes.
inline constexpr int kHighestGroup = 15; // a door's access groups
inline constexpr int kHighestSegment = 31; // a zone's segments
// A number typed into one of the editor's editable number boxes: the text to
// store, as typed without surrounding blanks ("1" stays "1"); empty when it is
// not one or two digits of a number from 0 to `highest`.
QString typedNumber(const QString& text, int highest);

// A field of a door's row (record door + 1).
QVariant doorField(int door, const QString& field);
// Stores one field of a door's row at once. False (error filled) when refused.
bool storeDoorField(int door, const QString& field, const QVariant& value, rt::EngineError* error = nullptr);

// ---- device commands ----

// "軟體限時開門" (hold = false: door code = slot) or "軟體永遠開門" (hold = true:
// 240 + slot) for the current door; tells the operator "開門成功﹗" or "開門失敗﹗".
// True when the controller confirmed.
bool softwareOpenDoor(const OptionState& state, bool hold);
// "版本資訊": asks the current controller for its version; on an answer shows
// the system's name, else the communication failure. True when it answered.
bool showVersionInfo(const OptionState& state);
// "清除報警": clears the current controller's alarms. True when it confirmed.
bool clearControllerAlarm(const OptionState& state);
// "清除設備": the warning question, then `confirmPassword` (the operator password
// dialog), then the reset if the controller answers. Nothing is sent (no
// connection opened) unless both were confirmed. True, with "清除設備成功﹗",
// only when the controller took the reset; a refusal shows the failure message.
bool resetController(const OptionState& state, const std::function<bool()>& confirmPassword);
// "緊急開門": after the question, holds open every door in use of every
// controller, one connection per door, from the door rows' own communication
// fields; one summary message. Returns the number of doors that failed, -1 when
// the operator answered No.
int emergencyOpenAll(int baudRate);

} // namespace devices
