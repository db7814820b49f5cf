#pragma once

#include "devices/paramedit.h"
#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QVariant>

// The settings of one controller as the controller page edits them: the code
// lists of its drop-down lists, the rules of its boxes, and the store of one
// field of the controller's `set` row (controller c at record c + 1).
namespace devices {

// "背光模式" (`背光模式`).
const QList<CodeItem>& backlightCodes();
// "繼電器一", "繼電器二" (`继电器一`, `继电器二`).
const QList<CodeItem>& relayCodes();
// "維根接口一", "維根接口二" (`wg接口一`, `wg接口二`).
const QList<CodeItem>& wiegandCodes();
// "本機接口" (`本机接口`).
const QList<CodeItem>& localPortCodes();

inline constexpr int kDriftMin = -99; // `时钟误差`, seconds per day
inline constexpr int kDriftMax = 99;
inline constexpr int kPercentMin = 0; // `报警容限`
inline constexpr int kPercentMax = 99;

// The options password as stored: the digits of the box, at most six.
QString menuPasswordDigits(const QString& box);

// The field `field` of controller c's row; invalid when the row is missing.
QVariant controllerField(int controller, const QString& field);
// Stores one field of controller c's row at once. False (error filled) when
// refused or when the row is missing.
bool storeControllerField(
    int controller, const QString& field, const QVariant& value, rt::EngineError* error = nullptr);

} // namespace devices
