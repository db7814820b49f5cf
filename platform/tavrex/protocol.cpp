/*
 * Converts between a Frame and its bytes: STX, device, command, length n, n data bytes, the XOR of
 * all bytes after STX, and ETX, 6 + n in all.
 */
#include "platform/tavrex/protocol.h"

namespace tavrex {

Bytes encode(const Frame& frame)
{
    const size_t n = frame.data.size() > size_t(kMaxData) ? size_t(kMaxData) : frame.data.size();
    Bytes out { STX, frame.device, frame.command, uint8_t(n) };
    for (size_t i = 0; i < n; ++i)
        out.push_back(frame.data[i]);
    // Device 1, command 0x31, data { 0 }: 01 ^ 31 ^ 01 ^ 00 gives 31.
    uint8_t check = 0;
    for (size_t i = 1; i < out.size(); ++i)
        check ^= out[i];
    out.push_back(check);
    out.push_back(ETX);
    return out;
}

Parse decode(const Bytes& in, Frame& frame, size_t& used)
{
    if (in.empty())
        return Parse::NeedMore;
    if (in[0] != STX)
        return Parse::Bad;
    if (in.size() < 4)
        return Parse::NeedMore;
    const size_t n = in[3];
    // Checked before waiting, so a damaged length is not waited for.
    if (n > size_t(kMaxData))
        return Parse::Bad;
    if (in.size() < 6 + n)
        return Parse::NeedMore;
    uint8_t check = 0;
    for (size_t i = 1; i < 4 + n; ++i)
        check ^= in[i];
    if (in[4 + n] != check || in[5 + n] != ETX)
        return Parse::Bad;
    frame.device = in[1];
    frame.command = in[2];
    frame.data.assign(in.begin() + 4, in.begin() + long(4 + n));
    used = 6 + n;
    return Parse::Complete;
}

} // namespace tavrex
