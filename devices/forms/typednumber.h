#pragma once

#include <QString>

class QComboBox;

namespace devices {

// Makes an editable drop-down of two-digit numbers take what is typed as it was
// typed: no completion (a typed "1" is never made "10"), digits only, at most two.
void takeTypedNumbers(QComboBox* box);

// Refuses a typed number outside 0 to `highest`: beeps and tells the operator the
// range (the caller has put the stored value back into the box).
void refuseTypedNumber(const QString& what, int highest);

} // namespace devices
