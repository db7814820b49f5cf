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
    if (!post(command, address, password, arguments))
        return 0;
    return finish(data);
}

bool Exchange::post(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments)
{
    if (m_broken || m_posted)
        return false;
    m_sent = makeRequest(m_connection, m_sequence++, command, address, password, arguments);
    m_request = encodeFrame(m_sent);
    // Whatever waits now answers nothing of ours: late replies of an earlier request.
    m_transport.discardInput();
    if (!send(m_request)) {
        m_broken = true;
        return false;
    }
    m_posted = true;
    return true;
}

bool Exchange::send(const Bytes& request)
{
    const int sendTime = int(request.size() * m_transport.byteTimeMs());
    if (!m_transport.send(request.data(), request.size(), sendTime + m_timing.replyMs))
        return false;
    m_firstDeadline = monotonicMs() + sendTime + m_timing.replyMs;
    return true;
}

int Exchange::finish(Bytes& data)
{
    data.clear();
    if (!m_posted)
        return 0;
    m_posted = false;
    // A reply that came while the caller was busy is waiting to be read, however late it is taken.
    m_firstDeadline = std::max(m_firstDeadline, monotonicMs());
    const int tries = 1 + std::max(0, m_timing.repeats);
    for (int i = 0; i < tries; ++i) {
        if (i > 0) {
            m_transport.discardInput();
            if (!send(m_request)) {
                m_broken = true;
                return 0;
            }
        }
        Frame reply;
        switch (await(m_sent, reply)) {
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

Exchange::Attempt Exchange::await(const Frame& sent, Frame& reply)
{
    const double byteTime = m_transport.byteTimeMs();
    // However bytes trickle in, one attempt ends once a whole frame could have passed.
    const int64_t cap = m_firstDeadline + int64_t(kMaxFrame * byteTime) + m_timing.byteMs;

    Bytes buffer;
    uint8_t chunk[8192];
    for (;;) {
        const int64_t now = monotonicMs();
        int64_t wait = buffer.empty() ? m_firstDeadline - now : std::min<int64_t>(m_timing.byteMs, cap - now);
        if (wait < 0)
            wait = 0; // past the limit: only what has already arrived still counts
        const int n = m_transport.receive(chunk, sizeof chunk, int(wait));
        if (n < 0)
            return Attempt::Broken;
        if (n == 0)
            return Attempt::NoReply; // silence, or a reply that stopped half-way
        buffer.insert(buffer.end(), chunk, chunk + n);
        std::size_t at = 0;
        for (;;) {
            std::size_t used = 0;
            Frame frame;
            const ParseResult r = parseFrame(buffer.data() + at, buffer.size() - at, frame, used);
            if (r == ParseResult::NeedMore)
                break;
            at += used;
            if (r == ParseResult::Garbage)
                continue;
            if (frame.connection == sent.connection && frame.sequence == sent.sequence
                && frame.command == (sent.command | kReplyFlag) && frame.address == sent.address
                && !frame.payload.empty()) {
                reply = std::move(frame);
                return Attempt::Reply;
            }
            // A frame that answers something else: not ours, keep listening.
        }
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(at));
    }
}

} // namespace brellix
