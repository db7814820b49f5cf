#pragma once

// Frames of the card-issuing device protocol (PROTOCOL.md), shared by the
// library and the simulated issuer.

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrex {

using Bytes = std::vector<uint8_t>;

enum : uint8_t { STX = 0x02, ETX = 0x03 };
enum Command : uint8_t { CmdSetTimeOut = 0x21, CmdReadCardSN = 0x31 };
enum Status : uint8_t { StatusDone = 0, StatusNoCard = 1, StatusRefused = 2 };
inline constexpr int kMaxData = 32;

struct Frame {
    uint8_t device = 0;
    uint8_t command = 0;
    Bytes data;
};

// The bytes of a frame; data beyond kMaxData is cut.
Bytes encode(const Frame& frame);

enum class Parse { Complete, NeedMore, Bad };
// Parses one frame from the start of `in`: Complete with the frame and its
// length in `used`, NeedMore while it is a proper beginning, Bad otherwise.
Parse decode(const Bytes& in, Frame& frame, size_t& used);

} // namespace tavrex
