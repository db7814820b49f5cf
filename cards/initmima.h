#pragma once

#include <QString>

namespace cards {

// The initial card PIN as the registration hands it to the controllers: at most
// 6 characters, trimmed; a protected value gives the digits it protects, a plain
// value its first 6 characters; empty when none is set.
QString initialPin();

// Stores the PIN protected under [Defaults] InitMiMa (empty text stores an empty
// value). False when sealing or writing failed; the stored value is then unchanged.
bool storeInitialPin(const QString& pin);

} // namespace cards
