#include "platform/brellix/codec.h"

#include <algorithm>

namespace brellix {

namespace {

struct CrcTable {
    uint16_t entry[256];
    constexpr CrcTable() : entry()
    {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = uint16_t(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
            entry[i] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

} // namespace

uint16_t crc16(const uint8_t* data, std::size_t size)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        crc = uint16_t((crc << 8) ^ kCrcTable.entry[uint8_t((crc >> 8) ^ data[i])]);
    return crc;
}

Bytes encodeFrame(const Frame& frame)
{
    const std::size_t body = kMinBody + frame.payload.size();
    Bytes out;
    out.reserve(3 + body + 2);
    out.push_back(kStart);
    out.push_back(uint8_t(body & 0xFF));
    out.push_back(uint8_t(body >> 8));
    out.push_back(frame.sequence);
    out.push_back(frame.command);
    out.push_back(frame.address);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(frame.connection >> (8 * i)));
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    const uint16_t crc = crc16(out.data() + 1, out.size() - 1);
    out.push_back(uint8_t(crc & 0xFF));
    out.push_back(uint8_t(crc >> 8));
    return out;
}

ParseResult parseFrame(const uint8_t* data, std::size_t size, Frame& frame, std::size_t& consumed)
{
    consumed = 0;
    if (size == 0)
        return ParseResult::NeedMore;
    if (data[0] != kStart) {
        const uint8_t* next = std::find(data, data + size, kStart);
        consumed = std::size_t(next - data);
        return ParseResult::Garbage;
    }
    if (size < 3)
        return ParseResult::NeedMore;
    const std::size_t body = std::size_t(data[1]) | (std::size_t(data[2]) << 8);
    if (body < kMinBody || body > kMaxBody) {
        consumed = 1; // a start byte that begins no frame
        return ParseResult::Garbage;
    }
    const std::size_t total = 3 + body + 2;
    if (size < total)
        return ParseResult::NeedMore;
    const uint16_t expected = uint16_t(data[3 + body]) | uint16_t(data[4 + body] << 8);
    if (crc16(data + 1, 2 + body) != expected) {
        consumed = 1;
        return ParseResult::Garbage;
    }
    frame.sequence = data[3];
    frame.command = data[4];
    frame.address = data[5];
    frame.connection = uint32_t(data[6]) | uint32_t(data[7]) << 8 | uint32_t(data[8]) << 16 | uint32_t(data[9]) << 24;
    frame.payload.assign(data + kHeader, data + 3 + body);
    consumed = total;
    return ParseResult::Complete;
}

Writer& Writer::u8(uint8_t v)
{
    bytes.push_back(v);
    return *this;
}

Writer& Writer::u16(uint16_t v)
{
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t(v >> 8));
    return *this;
}

Writer& Writer::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
}

Writer& Writer::fixed(std::string_view text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    return *this;
}

Writer& Writer::text(std::string_view text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
    u16(uint16_t(n));
    bytes.insert(bytes.end(), text.begin(), text.begin() + n);
    return *this;
}

Writer& Writer::raw(std::string_view text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

bool Reader::u8(uint8_t& v)
{
    if (left() < 1)
        return false;
    v = m_bytes[m_pos++];
    return true;
}

bool Reader::u16(uint16_t& v)
{
    if (left() < 2)
        return false;
    v = uint16_t(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    m_pos += 2;
    return true;
}

bool Reader::u32(uint32_t& v)
{
    if (left() < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(m_bytes[m_pos + i]) << (8 * i);
    m_pos += 4;
    return true;
}

bool Reader::fixed(std::string& out, std::size_t width)
{
    if (left() < width)
        return false;
    out.clear();
    for (std::size_t i = 0; i < width && m_bytes[m_pos + i] != 0; ++i)
        out.push_back(char(m_bytes[m_pos + i]));
    m_pos += width;
    return true;
}

bool Reader::text(std::string& out)
{
    uint16_t n = 0;
    if (!u16(n))
        return false;
    return raw(out, n);
}

bool Reader::raw(std::string& out, std::size_t size)
{
    if (left() < size)
        return false;
    out.assign(reinterpret_cast<const char*>(m_bytes.data()) + m_pos, size);
    m_pos += size;
    return true;
}

Frame makeRequest(uint32_t connection, uint8_t sequence, uint8_t command, uint8_t address,
                  std::string_view password, const Bytes& arguments)
{
    Frame f;
    f.connection = connection;
    f.sequence = sequence;
    f.command = command;
    f.address = address;
    Writer w;
    w.fixed(password.substr(0, kPasswordLength), kPasswordLength);
    w.bytes.insert(w.bytes.end(), arguments.begin(), arguments.end());
    f.payload = std::move(w.bytes);
    return f;
}

Frame makeReply(const Frame& request, int8_t status, const Bytes& data)
{
    Frame f;
    f.connection = request.connection;
    f.sequence = request.sequence;
    f.command = uint8_t(request.command | kReplyFlag);
    f.address = request.address;
    f.payload.reserve(1 + data.size());
    f.payload.push_back(uint8_t(status));
    f.payload.insert(f.payload.end(), data.begin(), data.end());
    return f;
}

std::string requestPassword(const Frame& request)
{
    std::string pw;
    Reader r(request.payload);
    r.fixed(pw, kPasswordLength);
    return pw;
}

} // namespace brellix
