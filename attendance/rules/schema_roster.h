#pragma once

#include <QString>

namespace attendance::rules {

// Declares the roster `yplanwork`, the expected punches `paiban`, the template
// `unityplan`.
void declareRosterTables();

} // namespace attendance::rules
