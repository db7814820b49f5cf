#pragma once

// A simulated card-issuing device on a pseudo-terminal, speaking the protocol
// of PROTOCOL.md from a thread of its own. A card laid on it is reported on
// every read until it is taken away.

#include "platform/tavrex/protocol.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrex {

class SimulatedIssuer {
public:
    // `kind`: 1 IC, 9 ID; the device refuses requests naming another kind.
    explicit SimulatedIssuer(int kind);
    ~SimulatedIssuer();
    SimulatedIssuer(const SimulatedIssuer&) = delete;
    SimulatedIssuer& operator=(const SimulatedIssuer&) = delete;

    // Opens the pseudo-terminal and starts serving. False when it cannot.
    bool start();
    void stop();
    // The device path the library opens.
    std::string devicePath() const { return m_slavePath; }
    // Writes a settings file that leads "COM<port>" to this device.
    bool writeConfig(const std::string& iniPath, int port) const;

    void layCard(uint32_t serial);
    void takeCard();
    // Stops answering (true) or answers again (false).
    void setSilent(bool silent) { m_silent = silent; }

    struct Request {
        uint8_t device = 0;
        uint8_t command = 0;
        Bytes data;
        int baud = 0; // the line speed the library set
    };
    std::vector<Request> requests() const;

private:
    void serve();
    Frame answer(const Frame& request);

    int m_kind;
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the line up between the library's opens
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_silent { false };
    mutable std::mutex m_mutex;
    bool m_hasCard = false;
    uint32_t m_card = 0;
    int m_setKind = 0;
    std::vector<Request> m_requests;
};

} // namespace tavrex
