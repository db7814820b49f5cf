/*
 * Sends requests over the transport and pairs each with its reply, allowing several to be
 * outstanding. post queues a request once it is sent, and finish settles the oldest one, repeating
 * it when no reply comes; transact does both for a single request. Incoming bytes gather in
 * m_stream, from which takeFrames picks the wanted reply and puts replies to other posted requests
 * in m_early for their own finish. Once the link fails, m_broken makes post refuse further
 * requests.
 */
#include "platform/brellix/exchange.h"

#include <algorithm>

namespace brellix {

// Upper limit for one request with all its repeats: each try may use the full send allowance and
// then the longest wait for a reply. With a byte time of 0, replyMs 1000, byteMs 200 and repeats 2
// this gives (1000 + 1200) * 3 = 6600 ms.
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
    if (!m_posted.empty() || !post(command, address, password, arguments))
        return 0; // a reply still owed to a posted request would be taken for this one
    return finish(data);
}

bool Exchange::post(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments)
{
    if (m_broken || m_posted.size() >= depth())
        return false;
    Posted p;
    p.sent = makeRequest(m_connection, m_sequence++, command, address, password, arguments);
    p.request = encodeFrame(p.sent);
    // Only with nothing outstanding may the input be thrown away; otherwise it could hold replies
    // still owed to posted requests.
    if (m_posted.empty()) {
        // Whatever waits now answers nothing of ours: late replies of an earlier request.
        m_transport.discardInput();
        m_stream.clear();
        m_early.clear();
    }
    if (!send(p)) {
        m_broken = true;
        return false;
    }
    m_posted.push_back(std::move(p));
    return true;
}

bool Exchange::send(Posted& posted)
{
    const int sendTime = int(posted.request.size() * m_transport.byteTimeMs());
    if (!m_transport.send(posted.request.data(), posted.request.size(), sendTime + m_timing.replyMs))
        return false;
    // Counted from the return of send with the transmission time added again, so a transport that
    // merely queues the bytes does not use up the controller's reply time.
    posted.firstDeadline = monotonicMs() + sendTime + m_timing.replyMs;
    return true;
}

bool Exchange::answers(const Frame& reply, const Frame& sent) const
{
    // The payload must hold at least the status byte, since finish reads payload[0] unchecked.
    return reply.connection == sent.connection && reply.sequence == sent.sequence
        && reply.command == (sent.command | kReplyFlag) && reply.address == sent.address && !reply.payload.empty();
}

int Exchange::finish(Bytes& data)
{
    data.clear();
    if (m_posted.empty())
        return 0;
    Posted posted = std::move(m_posted.front());
    // Taken off the queue before waiting, so the request is settled even on failure, and an empty
    // m_posted below means that no other reply is owed.
    m_posted.pop_front();
    // A reply that came while the caller was busy is waiting to be read, however late it is taken.
    posted.firstDeadline = std::max(posted.firstDeadline, monotonicMs());
    const int tries = 1 + std::max(0, m_timing.repeats);
    for (int i = 0; i < tries; ++i) {
        if (i > 0) {
            if (m_posted.empty()) {
                m_transport.discardInput();
                m_stream.clear();
            }
            // The same bytes go out again with the same sequence, so a late reply to an earlier
            // try still answers this request.
            if (!send(posted)) {
                m_broken = true;
                return 0;
            }
        }
        Frame reply;
        switch (await(posted, reply)) {
        case Attempt::Reply:
            data.assign(reply.payload.begin() + 1, reply.payload.end());
            // The status byte is signed: 0xF5 becomes -11. A result of 0 is also what silence or a
            // broken link gives.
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

// With `wanted` null the frames are only sorted into m_early. Otherwise the scan stops at the
// wanted reply and leaves the bytes behind it in m_stream for the next call.
bool Exchange::takeFrames(const Posted* wanted, Frame& reply)
{
    // Frames already here: the one wanted, one of a posted request (kept), or another's (dropped).
    std::size_t at = 0;
    bool found = false;
    for (;;) {
        std::size_t used = 0;
        Frame frame;
        const ParseResult r = parseFrame(m_stream.data() + at, m_stream.size() - at, frame, used);
        if (r == ParseResult::NeedMore)
            break;
        at += used;
        if (r == ParseResult::Garbage)
            continue;
        if (wanted && answers(frame, wanted->sent)) {
            reply = std::move(frame);
            found = true;
            break;
        }
        for (const Posted& later : m_posted)
            if (answers(frame, later.sent))
                m_early[frame.sequence] = std::move(frame);
    }
    // Drops only what was consumed; a frame that has begun stays at the front until its remaining
    // bytes arrive.
    m_stream.erase(m_stream.begin(), m_stream.begin() + std::ptrdiff_t(at));
    return found;
}

// Polls without waiting and without taking the reply: a match for the oldest request stays in
// m_early, where await finds it when finish is called.
bool Exchange::replyWaiting()
{
    if (m_broken || m_posted.empty())
        return false;
    uint8_t chunk[8192];
    for (;;) {
        const int n = m_transport.receive(chunk, sizeof chunk, 0);
        if (n <= 0)
            break; // nothing more now; a broken link shows at the next finish
        m_stream.insert(m_stream.end(), chunk, chunk + n);
        // A chunk not filled means the input is drained for now, which saves another receive.
        if (std::size_t(n) < sizeof chunk)
            break;
    }
    Frame none;
    takeFrames(nullptr, none);
    const auto early = m_early.find(m_posted.front().sent.sequence);
    return early != m_early.end() && answers(early->second, m_posted.front().sent);
}

Exchange::Attempt Exchange::await(Posted& posted, Frame& reply)
{
    // The reply may have been sorted out already by replyWaiting or while an earlier request was
    // being finished. The entry is removed even if it does not match, so that a stale frame cannot
    // linger under this sequence number.
    const auto early = m_early.find(posted.sent.sequence);
    if (early != m_early.end()) {
        const bool ours = answers(early->second, posted.sent);
        if (ours)
            reply = std::move(early->second);
        m_early.erase(early);
        if (ours)
            return Attempt::Reply;
    }
    const double byteTime = m_transport.byteTimeMs();
    // However bytes trickle in, one attempt ends once a whole frame could have passed.
    const int64_t cap = posted.firstDeadline + int64_t(kMaxFrame * byteTime) + m_timing.byteMs;

    uint8_t chunk[8192];
    bool received = false;
    for (;;) {
        if (takeFrames(&posted, reply))
            return Attempt::Reply;
        const int64_t now = monotonicMs();
        // Until a byte arrives the limit is the first deadline; after that, or with part of a
        // frame already in m_stream, each gap may last byteMs, but never beyond cap. With byteMs
        // 200 and 50 ms left to cap, the wait is 50.
        int64_t wait = !received && m_stream.empty() ? posted.firstDeadline - now
                                                     : std::min<int64_t>(m_timing.byteMs, cap - now);
        if (wait < 0)
            wait = 0; // past the limit: only what has already arrived still counts
        const int n = m_transport.receive(chunk, sizeof chunk, int(wait));
        if (n < 0)
            return Attempt::Broken;
        if (n == 0)
            return Attempt::NoReply; // silence, or a reply that stopped half-way
        received = true;
        m_stream.insert(m_stream.end(), chunk, chunk + n);
    }
}

} // namespace brellix
