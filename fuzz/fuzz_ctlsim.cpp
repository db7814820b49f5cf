// The simulator's request handling on arbitrary frames: a controller answers
// every request with one well-formed reply of that request, or stays silent,
// and its record store holds nothing but records of printable characters.

#include "platform/ctlsim/controller.h"

#include <algorithm>
#include <cstdlib>

using namespace brellix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ctlsim::Controller c;
    c.number = QStringLiteral("0001");
    c.store = 7;
    for (int i = 0; i < 3; ++i)
        c.swipe(uint32_t(1000 + i), i);
    // The input is a run of requests: command, then a length byte and that many payload bytes.
    std::size_t at = 0;
    uint8_t sequence = 0;
    while (at + 2 <= size) {
        Frame request;
        request.connection = 1;
        request.sequence = sequence++;
        request.command = data[at];
        request.address = 1;
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        request.payload.assign(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        Bytes reply;
        bool changed = false;
        if (!c.handle(request, reply, changed))
            continue;
        Frame answer;
        std::size_t used = 0;
        if (parseFrame(reply.data(), reply.size(), answer, used) != ParseResult::Complete || used != reply.size()
            || answer.sequence != request.sequence || answer.command != (request.command | kReplyFlag)
            || answer.payload.empty())
            std::abort();
    }
    for (const auto& r : c.records)
        if (!std::all_of(r.begin(), r.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            std::abort();
    return 0;
}
