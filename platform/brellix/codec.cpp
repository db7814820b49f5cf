#include "platform/brellix/codec.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>

namespace brellix {

namespace {

// Eight tables: entry[0] advances the check by one byte; entry[k] is the
// effect of a byte followed by k zero bytes, so that eight bytes are taken in
// one step, each through its own table, without a chain between them.
struct CrcTables {
    uint16_t entry[8][256];
    constexpr CrcTables() : entry()
    {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = uint16_t(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
            entry[0][i] = crc;
        }
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i)
                entry[k][i] = uint16_t((entry[k - 1][i] << 8) ^ entry[0][entry[k - 1][i] >> 8]);
    }
};
constexpr CrcTables kCrc;

// Continues the check `crc` over `size` bytes, eight a step.
uint16_t crcTables(uint16_t crc, const uint8_t* data, std::size_t size)
{
    const auto& t = kCrc.entry;
    while (size >= 8) {
        crc = uint16_t(t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^ t[4][data[3]]
                       ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
        data += 8;
        size -= 8;
    }
    for (; size > 0; --size)
        crc = uint16_t((crc << 8) ^ t[0][uint8_t((crc >> 8) ^ *data++)]);
    return crc;
}

#if defined(__x86_64__)
// x^n mod P, P being the check's polynomial x^16 + x^12 + x^5 + 1.
constexpr int64_t xPowMod(int n)
{
    uint32_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x11021;
    }
    return r;
}

#define CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

// Sixteen bytes as a polynomial of 128 bits, the first byte highest.
CLMUL_TARGET inline __m128i load(const uint8_t* p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// a * x^n mod P, not reduced: the upper half times x^(n+64), the lower times x^n (both in `k`).
CLMUL_TARGET inline __m128i fold(__m128i a, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

// The check of at least 64 bytes by carry-less multiplication: the bytes are
// taken as one long polynomial, sixteen bytes at a time in four lanes, each
// lane's sum moved on past the next 64 bytes by multiplying it with x^512 mod P;
// the lanes are then joined, and the 128 bits left are reduced through the
// tables with the tail. The same result as the tables for every input, several
// times faster on a reply of some thousand bytes.
CLMUL_TARGET uint16_t crcFolded(const uint8_t* data, std::size_t size)
{
    const __m128i k512 = _mm_set_epi64x(xPowMod(576), xPowMod(512));
    const __m128i k384 = _mm_set_epi64x(xPowMod(448), xPowMod(384));
    const __m128i k256 = _mm_set_epi64x(xPowMod(320), xPowMod(256));
    const __m128i k128 = _mm_set_epi64x(xPowMod(192), xPowMod(128));
    // The start value 0xFFFF is the same as the first sixteen bits inverted.
    __m128i a0 = _mm_xor_si128(load(data), _mm_set_epi64x(int64_t(0xFFFF000000000000ull), 0));
    __m128i a1 = load(data + 16);
    __m128i a2 = load(data + 32);
    __m128i a3 = load(data + 48);
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        a0 = _mm_xor_si128(fold(a0, k512), load(data));
        a1 = _mm_xor_si128(fold(a1, k512), load(data + 16));
        a2 = _mm_xor_si128(fold(a2, k512), load(data + 32));
        a3 = _mm_xor_si128(fold(a3, k512), load(data + 48));
    }
    __m128i a = _mm_xor_si128(_mm_xor_si128(fold(a0, k384), fold(a1, k256)), _mm_xor_si128(fold(a2, k128), a3));
    for (; size >= 16; data += 16, size -= 16)
        a = _mm_xor_si128(fold(a, k128), load(data));
    alignas(16) uint8_t rest[16];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(a, reverse));
    return crcTables(crcTables(0, rest, sizeof rest), data, size);
}

const bool kHasClmul = [] {
    __builtin_cpu_init(); // this may run before the processor's features were read
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}();
#endif

} // namespace

uint16_t crc16(const uint8_t* data, std::size_t size)
{
#if defined(__x86_64__)
    if (size >= 64 && kHasClmul)
        return crcFolded(data, size);
#endif
    return crcTables(0xFFFF, data, size);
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
    if (text.empty())
        return *this;
    const std::size_t at = bytes.size();
    bytes.resize(at + text.size());
    std::memcpy(bytes.data() + at, text.data(), text.size());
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
