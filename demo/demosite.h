#pragma once

#include <QJsonObject>
#include <QString>

// The demo site's controllers brought into the register, so that a first start
// against the controller simulator's demo finds its controllers and doors.
namespace demo {

// Registers every controller of a simulator site description ({"controllers":
// [{"number", "link": "net"|"serial", "ip", "port", "type"}, ...]}): its type and
// communication fields, all its doors in use and in attendance, and the tree.
// A register that already has a door in use is left alone (the operator's own
// site); so is one the description does not fit. False with a reason when the
// description is not usable or the tables could not be written.
bool seedDemoSite(const QJsonObject& site, QString* message = nullptr);

// Makes the speed of the site's serial line ("baudRate" of the description,
// 9600 when it names none) the configured speed ([Defaults] BaudRate), unless a
// speed the menu offers is configured already. False with a reason when it
// could not be written or the description's speed is not one the menu offers.
bool setDemoSpeed(const QJsonObject& site, QString* message = nullptr);

} // namespace demo
