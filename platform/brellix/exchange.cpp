#include "platform/brellix/exchange.h"

#include <algorithm>

namespace brellix {

int64_t Exchange::boundMs(std::size_t requestBytes) const
{
    const double byteTime = m_transport.byteTimeMs();
    const int64_t send = int64_t(requestBytes * byteTime) + m_timing.replyMs;
    const int64_t wait = m_timing.replyMs + int64_t(requestBytes * byteTime) + int64_t(kMaxFrame * byteTime)
        + m_timing.byteMs;
    return (send + wait) * (1 + std::max(0, m_timing.repeats));
}

int Exchange::transact(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments,
                       Bytes& data)
{
    data.clear();
    if (m_broken)
        return 0;
    const Frame sent = makeRequest(m_sequence++, command, address, password, arguments);
    const Bytes request = encodeFrame(sent);
    const int tries = 1 + std::max(0, m_timing.repeats);
    for (int i = 0; i < tries; ++i) {
        Frame reply;
        switch (attempt(request, sent, reply)) {
        case Attempt::Reply:
            data.assign(reply.payload.begin() + 1, reply.payload.end());
            return int8_t(reply.payload[0]);
        case Attempt::Broken:
            m_broken = true;
            return 0;
        case Attempt::NoReply:
            break;
        }
    }
    return 0;
}

Exchange::Attempt Exchange::attempt(const Bytes& request, const Frame& sent, Frame& reply)
{
    m_transport.discardInput();
    const double byteTime = m_transport.byteTimeMs();
    const int sendTime = int(request.size() * byteTime);
    if (!m_transport.send(request.data(), request.size(), sendTime + m_timing.replyMs))
        return Attempt::Broken;
    const int64_t firstDeadline = monotonicMs() + sendTime + m_timing.replyMs;
    // However bytes trickle in, one attempt ends once a whole frame could have passed.
    const int64_t cap = firstDeadline + int64_t(kMaxFrame * byteTime) + m_timing.byteMs;

    Bytes buffer;
    uint8_t chunk[4096];
    for (;;) {
        const int64_t now = monotonicMs();
        int64_t wait = buffer.empty() ? firstDeadline - now : std::min<int64_t>(m_timing.byteMs, cap - now);
        if (wait <= 0)
            return Attempt::NoReply;
        const int n = m_transport.receive(chunk, sizeof chunk, int(wait));
        if (n < 0)
            return Attempt::Broken;
        if (n == 0)
            return Attempt::NoReply; // silence, or a reply that stopped half-way
        buffer.insert(buffer.end(), chunk, chunk + n);
        for (;;) {
            std::size_t used = 0;
            Frame frame;
            const ParseResult r = parseFrame(buffer.data(), buffer.size(), frame, used);
            if (r == ParseResult::NeedMore)
                break;
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
            if (r == ParseResult::Garbage)
                continue;
            if (frame.sequence == sent.sequence && frame.command == (sent.command | kReplyFlag)
                && frame.address == sent.address && !frame.payload.empty()) {
                reply = std::move(frame);
                return Attempt::Reply;
            }
            // A frame that answers something else: not ours, keep listening.
        }
    }
}

} // namespace brellix
