#pragma once

#include <QString>

namespace ctlsim {

// Sends one command line to a running simulator's control channel (the local
// socket at `socketPath`, a relative path counted from the current folder) and
// gives its answer line: "error: no control channel" when it cannot be
// reached, empty when no answer came within `timeoutMs`.
QString controlCommand(const QString& socketPath, const QString& line, int timeoutMs = 5000);

} // namespace ctlsim
