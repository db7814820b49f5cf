#pragma once

#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <functional>

// The register of the site's controllers and doors, as the registry screen edits
// it: every change is held in memory until store() writes it in one transaction
// (the controllers, the doors, the communication copies in the card door lines,
// and the rebuilt tree of doors in use); dropping the object discards it.
namespace devices {

struct ControllerRow {
    qint64 recno = 0;
    QString number;  // `控制器编号`, "0000".."0254"
    QString name;    // `控制器名称`, blank-padded to 18 bytes
    QString type;    // `设备类型`, "F" or "A"
    QString mode;    // `通讯方式`, "0" or "1"
    int port = 1;    // `通讯端口`, 1..255
    QString ip;      // `ip地址`, blank-padded to 15
};

struct DoorRow {
    qint64 recno = 0;
    QString number;      // `门编号`
    QString name;        // `门名`, blank-padded to 18 bytes
    QString controller;  // `控制器编号`
    QString controllerName;
    QString type;
    QString mode;
    int port = 1;
    QString ip;
    bool inUse = false;      // `使用标记`
    bool attendance = false; // `参与考勤`
    int slot() const;        // door slot 0..3
};

struct TreeRow {
    QString key;    // `条目编号`, "1_", "2_", ...
    QString parent; // `上级编号`, "0_" for a controller
    QString name;   // `条目名称`
    QString type;
    int port = 1;
    QString mode;
    QString ip;
};

class Registry {
public:
    // Reads every row of `set` and `door` in record order. False (with the
    // engine's text) when the tables cannot be read or lack their fixed rows.
    bool load(QString* error = nullptr);

    const QList<ControllerRow>& controllers() const { return m_controllers; }
    const QList<DoorRow>& doors() const { return m_doors; }
    const ControllerRow& controller(int c) const { return m_controllers.at(c); }
    const DoorRow& door(int n) const { return m_doors.at(n); }

    // The controller's name, cut to its width, copied into its four door rows.
    void setControllerName(int c, const QString& name);
    // "F" or "A" (anything else is refused: false). The type reaches the
    // controller's door rows and door lines; "F" takes slots 2 and 3 out of use
    // and out of attendance.
    bool setControllerType(int c, const QString& type);
    // Brings the port into 1..255, stores it and copies it; gives the stored value.
    int setControllerPort(int c, int port);
    // "0" or "1" (anything else is refused: false), copied to door rows and lines.
    bool setControllerMode(int c, const QString& mode);
    // A dotted IPv4 address of at most 15 characters, or empty; false otherwise.
    bool setControllerIp(int c, const QString& ip);

    void setDoorName(int n, const QString& name);
    // Ticking or unticking "使用" gives "參與" the same value. A door that its
    // controller's type leaves without a slot cannot be put in use (false).
    bool setDoorInUse(int n, bool inUse);
    void setDoorAttendance(int n, bool attendance);

    // Whether the door grid shows the door: by default every door but slots 2
    // and 3 of type-"F" controllers; with `onlyInUse`, only the doors in use.
    bool doorVisible(int n, bool onlyInUse) const;

    // Writes every held change and rebuilds `doortree`, all in one transaction:
    // on failure nothing is written and `error` holds the engine's answer.
    bool store(rt::EngineError* error = nullptr);

    // The tree of the doors in use: each controller with a door in use once,
    // right before its doors, controllers and doors in number order.
    static QList<TreeRow> buildTree(const QList<DoorRow>& doors);

private:
    void copyToDoors(int c, const std::function<void(DoorRow&)>& copy);
    enum Copy { CopyType = 1, CopyPort = 2, CopyMode = 4, CopyIp = 8 };

    QList<ControllerRow> m_controllers;
    QList<DoorRow> m_doors;
    QList<ControllerRow> m_storedControllers;
    QList<DoorRow> m_storedDoors;
    QList<int> m_lineCopies; // per controller: the Copy fields its door lines receive
};

// A dotted IPv4 address text (four whole numbers 0..255), or the empty text.
bool isAddressText(const QString& text);

} // namespace devices
