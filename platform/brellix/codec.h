#pragma once

// The wire frames of the controller protocol, built and parsed by pure functions.
// Shared by the library (request side) and the simulator (controller side).
// Layout and command table: PROTOCOL.md beside this file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brellix {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kStart = 0xA5;
inline constexpr std::size_t kHeader = 10; // start, length (2), sequence, command, address, connection (4)
inline constexpr std::size_t kMinBody = kHeader - 3;
inline constexpr std::size_t kMaxBody = 4096; // sequence .. end of payload
inline constexpr std::size_t kMaxFrame = 3 + kMaxBody + 2;
inline constexpr uint8_t kReplyFlag = 0x80;
inline constexpr uint8_t kNetAddress = 0xFF; // "the controller at this endpoint"
inline constexpr std::size_t kPasswordLength = 6;
inline constexpr std::size_t kRecordLength = 22;
inline constexpr std::size_t kRecordsPerFrame = 180; // what fits one frame
inline constexpr std::size_t kSettingBuffer = 2048; // longest setting text ReadSetting hands back

enum Command : uint8_t {
    CmdOpenDoor = 0x10,
    CmdClearAlarm = 0x11,
    CmdDevReset = 0x12,
    CmdReadDevAbout = 0x13,
    CmdReadTime = 0x14,
    CmdWriteTime = 0x15,
    CmdWriteSetting = 0x16,
    CmdReadSetting = 0x17,
    CmdSetShowTitle = 0x18,
    CmdSetShowMessage = 0x19,
    CmdAddList = 0x20,
    CmdDelList = 0x21,
    CmdClearList = 0x22,
    CmdReadCardSN = 0x23,
    CmdStopOpCard = 0x24,
    CmdReadState = 0x25,
    CmdReadAllRecord = 0x30,
    CmdReadRecords = 0x31,
    CmdEndTransfer = 0x32,
};

// Reply status bytes (signed). The library hands them on as its results.
enum Status : int8_t {
    StatusDone = 1,
    StatusPasswordRefused = -2,
    StatusBadArgument = -3,
    StatusUnknownCommand = -4,
    StatusFailed = -5,
    StatusNotListed = -11,
};

// A decoded frame: requests carry the password and their arguments in `payload`,
// replies their status byte and data.
struct Frame {
    // The connection the request belongs to (a random number of each opening);
    // a reply carries its request's, so that it is never taken for another's.
    uint32_t connection = 0;
    uint8_t sequence = 0;
    uint8_t command = 0;
    uint8_t address = 0;
    Bytes payload;
};

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF), a byte at a time from a table.
uint16_t crc16(const uint8_t* data, std::size_t size);

// The bytes of one frame. The payload must not exceed kMaxBody - kMinBody bytes.
Bytes encodeFrame(const Frame& frame);

enum class ParseResult {
    Complete, // `frame` is filled and `consumed` bytes belong to it
    NeedMore, // a frame has begun; more bytes are needed
    Garbage, // `consumed` leading bytes are no frame (noise, bad check, bad length) and are to be dropped
};

// Looks for one frame at the start of `data`. Bytes before a start byte, a length
// beyond kMaxBody and a failed check are reported as Garbage so the caller drops
// them and goes on scanning.
ParseResult parseFrame(const uint8_t* data, std::size_t size, Frame& frame, std::size_t& consumed);

// Little-endian fields and length-prefixed texts, for payloads.
class Writer {
public:
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& u32(uint32_t v);
    Writer& fixed(std::string_view text, std::size_t width); // cut or NUL-padded to `width`
    Writer& text(std::string_view text); // u16 length, then the bytes
    Writer& raw(std::string_view bytes);
    Bytes bytes;
};

class Reader {
public:
    Reader(const Bytes& bytes, std::size_t offset = 0) : m_bytes(bytes), m_pos(offset) {}
    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool fixed(std::string& out, std::size_t width); // up to the first NUL
    bool text(std::string& out);
    bool raw(std::string& out, std::size_t size);
    std::size_t left() const { return m_bytes.size() - m_pos; }

private:
    const Bytes& m_bytes;
    std::size_t m_pos;
};

// A request frame: the password (6 bytes, NUL-padded) followed by the arguments.
Frame makeRequest(uint32_t connection, uint8_t sequence, uint8_t command, uint8_t address, std::string_view password,
                  const Bytes& arguments);
// A reply frame for `request`: its connection, sequence and address, command | kReplyFlag, status, data.
Frame makeReply(const Frame& request, int8_t status, const Bytes& data = {});

// The password a request carries, and the offset of its arguments.
std::string requestPassword(const Frame& request);
inline constexpr std::size_t kArgumentsOffset = kPasswordLength;

} // namespace brellix
