#pragma once

#include <QString>

namespace attendance::rules {

// Width in bytes of a shift code (`planwork.班别` and the fields that name it).
inline constexpr int kShiftCodeWidth = 4;

// Declares the roster `yplanwork`, the expected punches `paiban`, the template
// `unityplan`.
void declareRosterTables();

} // namespace attendance::rules
