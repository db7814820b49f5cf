#pragma once

#include "devices/exchange.h"

#include <QString>

// The display title a controller shows, and the last title a controller took,
// kept in MENJIN.INI [TongYong] KaoQinJiTitle.
namespace devices {

inline constexpr int kTitleMaxLength = 150; // bytes of the title box, as the controller counts them
inline constexpr int kTitleShownBytes = 40; // of the stored title, when the screen opens

// The stored title as the title box starts with: its first 40 bytes; empty when none.
QString storedTitle();

// Sends the title to one controller: a blank title, or one holding a character
// the controller's code page lacks (named in the message), is refused with its
// message before any exchange (false); otherwise the title, trimmed, goes to the
// controller, and only when it took it (result 1) is it stored and the success
// shown. Open failures and refusals show their messages. True when the controller took it.
bool sendTitle(const CommFields& controller, int baudRate, const QString& title);

} // namespace devices
