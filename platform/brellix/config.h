#pragma once

// The library's own settings file, brellix.ini: where each serial port "COMn"
// leads, and the time limits of an exchange. It lives beside the library; the
// environment variable BRELLIX_CONFIG names another file (tests, simulators).
//
//   [Ports]
//   COM3=/dev/pts/7        ; default for COMn: /dev/ttyS<n-1>
//   [Timing]
//   ReplyMs=1000           ; first byte of a reply
//   ByteMs=200             ; gap between bytes of a reply
//   ConnectMs=1000         ; making a TCP connection
//   Repeats=2              ; further tries of an unanswered request
//   [Network]
//   LoopbackOnly=1         ; 0 lets the library reach controllers off this machine

#include "platform/brellix/exchange.h"

#include <map>
#include <string>

namespace brellix {

struct Config {
    Timing timing;
    std::map<int, std::string> ports;
    // Network controllers are reached only on 127.0.0.0/8 unless the site says otherwise.
    bool loopbackOnly = true;
    // The device path of serial port n (1 to 255).
    std::string portPath(int n) const;
};

// The settings file in use: $BRELLIX_CONFIG, else brellix.ini beside the library.
std::string configPath();
// Reads the settings; a missing file or key keeps the defaults.
Config loadConfig(const std::string& path);

} // namespace brellix
