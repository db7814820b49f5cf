#pragma once

// One request and its reply over a transport: the connection's identity and
// sequence numbers, the limits for the first byte of a reply and between bytes,
// and repeats of an unanswered request. One request may be sent ahead (post)
// and its reply taken later (finish), so that the line carries it while the
// caller still works on the previous reply.

#include "platform/brellix/codec.h"
#include "platform/brellix/transport.h"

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

    // Sends a request without waiting; `finish` then waits for its reply exactly
    // as transact would (repeating the request when none comes). Only requests
    // that may be done twice without harm are to be posted this way. False when
    // the link is broken or another request is still posted.
    bool post(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments);
    int finish(Bytes& data);
    bool posted() const { return m_posted; }

    // True once the link reported itself broken (a closed TCP connection).
    bool broken() const { return m_broken; }
    uint32_t connection() const { return m_connection; }

    // Total worst-case time of one transact for a request of `requestBytes` bytes.
    int64_t boundMs(std::size_t requestBytes) const;

private:
    enum class Attempt { Reply, NoReply, Broken };
    bool send(const Bytes& request);
    Attempt await(const Frame& sent, Frame& reply);

    Transport& m_transport;
    Timing m_timing;
    uint32_t m_connection;
    uint8_t m_sequence;
    bool m_broken = false;
    bool m_posted = false;
    Frame m_sent;
    Bytes m_request;
    int64_t m_firstDeadline = 0;
};

} // namespace brellix
