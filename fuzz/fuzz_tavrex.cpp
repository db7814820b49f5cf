// The card-issuer frames on arbitrary bytes: a frame that decodes encodes back
// to the bytes it came from, and the decoder never claims more than it was given.

#include "platform/tavrex/protocol.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tavrex::Bytes in(data, data + size);
    while (!in.empty()) {
        tavrex::Frame frame;
        size_t used = 0;
        const tavrex::Parse r = tavrex::decode(in, frame, used);
        if (r == tavrex::Parse::NeedMore)
            break;
        if (r == tavrex::Parse::Bad) {
            in.erase(in.begin());
            continue;
        }
        if (used == 0 || used > in.size())
            std::abort();
        if (tavrex::encode(frame) != tavrex::Bytes(in.begin(), in.begin() + std::ptrdiff_t(used)))
            std::abort();
        in.erase(in.begin(), in.begin() + std::ptrdiff_t(used));
    }
    return 0;
}
