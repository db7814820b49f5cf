// The controller frame decoder on arbitrary bytes: the scan must always move
// on, a frame it accepts must encode back to the very bytes it came from, and
// the payload readers must stay inside the payload.

#include "platform/brellix/codec.h"

#include <cstdlib>
#include <cstring>

using namespace brellix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        Frame frame;
        std::size_t used = 0;
        const ParseResult r = parseFrame(data + at, size - at, frame, used);
        if (r == ParseResult::NeedMore)
            break;
        if (used == 0 || used > size - at)
            std::abort(); // the scan would stand still or run past the bytes
        if (r == ParseResult::Complete) {
            const Bytes again = encodeFrame(frame);
            if (again.size() != used || std::memcmp(again.data(), data + at, used) != 0)
                std::abort();
            Reader in(frame.payload);
            uint8_t b = 0;
            uint16_t h = 0;
            uint32_t w = 0;
            std::string text;
            while (in.left() > 0) {
                const bool ok = in.u8(b) && in.u16(h) && in.u32(w) && in.text(text) && in.fixed(text, b % 8);
                if (!ok)
                    break;
            }
        }
        at += used;
    }
    return 0;
}
