#pragma once

// One request and its reply over a transport: the connection's identity and
// sequence numbers, the limits for the first byte of a reply and between bytes,
// and repeats of an unanswered request. One request may be sent ahead (post)
// and its reply taken later (finish), so that the line carries it while the
// caller still works on the previous reply.

#include "platform/brellix/codec.h"
#include "platform/brellix/transport.h"

#include <deque>
#include <map>
#include <string_view>

namespace brellix {

struct Timing {
    int replyMs = 1000; // first byte of a reply, counted after the request went out
    int byteMs = 200; // gap allowed between the bytes of one reply
    int connectMs = 1000; // making a TCP connection
    int repeats = 2; // further tries after an unanswered or garbled reply
};

class Exchange {
public:
    // `connection` names this opening in every frame; sequence numbers count from `firstSequence`.
    Exchange(Transport& transport, const Timing& timing, uint32_t connection, uint8_t firstSequence = 0)
        : m_transport(transport), m_timing(timing), m_connection(connection), m_sequence(firstSequence)
    {
    }

    // Sends one request and waits for its reply, repeating it with the same
    // sequence number when none comes in time. The result is the controller's
    // status byte (1 done, negative refusals) with its data in `data`, or 0 when
    // no valid reply arrived within 1 + repeats tries. Replies to other requests
    // (other connections, old sequence numbers, other addresses) and damaged bytes are dropped.
    int transact(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments, Bytes& data);

    // Sends a request without waiting; `finish` then takes the reply of the
    // oldest request posted, waiting for it exactly as transact would (repeating
    // that request when none comes). Replies of later requests that come first
    // are kept for their own finish. Only requests that may be done twice
    // without harm are to be posted this way. False when the link is broken or
    // `depth()` requests are already posted.
    bool post(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments);
    int finish(Bytes& data);
    bool posted() const { return !m_posted.empty(); }
    // True when the reply the next finish takes has already come whole, so that
    // finish returns it without waiting. Takes in what has arrived, waits for nothing.
    bool replyWaiting();
    std::size_t outstanding() const { return m_posted.size(); }
    // How many requests may be on their way at once: two where both directions
    // run at the same time (a TCP connection), one on a serial bus, where a
    // request sent while a controller answers would collide with its answer.
    std::size_t depth() const { return m_transport.byteTimeMs() > 0 ? 1 : kNetworkDepth; }
    static constexpr std::size_t kNetworkDepth = 2;

    // True once the link reported itself broken (a closed TCP connection).
    bool broken() const { return m_broken; }
    uint32_t connection() const { return m_connection; }

    // Total worst-case time of one transact for a request of `requestBytes` bytes.
    int64_t boundMs(std::size_t requestBytes) const;

private:
    struct Posted {
        Frame sent;
        Bytes request;
        int64_t firstDeadline = 0; // the first byte of its reply is due by then
    };
    enum class Attempt { Reply, NoReply, Broken };
    bool send(Posted& posted);
    Attempt await(Posted& posted, Frame& reply);
    // Takes the whole frames off the received bytes: the reply to `wanted` (when
    // given) into `reply`, true; replies of posted requests are kept for their
    // turn, anything else is dropped.
    bool takeFrames(const Posted* wanted, Frame& reply);
    bool answers(const Frame& reply, const Frame& sent) const;

    Transport& m_transport;
    Timing m_timing;
    uint32_t m_connection;
    uint8_t m_sequence;
    bool m_broken = false;
    std::deque<Posted> m_posted; // oldest first
    std::map<uint8_t, Frame> m_early; // replies of posted requests that came before their turn
    Bytes m_stream; // received bytes not yet taken into a frame
};

} // namespace brellix
