#pragma once

// One request and its reply over a transport: sequence numbers, the limits for
// the first byte of a reply and between bytes, and repeats of an unanswered request.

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
    Exchange(Transport& transport, const Timing& timing, uint8_t firstSequence)
        : m_transport(transport), m_timing(timing), m_sequence(firstSequence)
    {
    }

    // Sends one request and waits for its reply, repeating it with the same
    // sequence number when none comes in time. The result is the controller's
    // status byte (1 done, negative refusals) with its data in `data`, or 0 when
    // no valid reply arrived within 1 + repeats tries. Replies to other requests
    // (old sequence numbers, other addresses) and damaged bytes are dropped.
    int transact(uint8_t command, uint8_t address, std::string_view password, const Bytes& arguments, Bytes& data);

    // True once the link reported itself broken (a closed TCP connection).
    bool broken() const { return m_broken; }
    uint8_t nextSequence() const { return m_sequence; }

    // Total worst-case time of one transact for a request of `requestBytes` bytes.
    int64_t boundMs(std::size_t requestBytes) const;

private:
    enum class Attempt { Reply, NoReply, Broken };
    Attempt attempt(const Bytes& request, const Frame& sent, Frame& reply);

    Transport& m_transport;
    Timing m_timing;
    uint8_t m_sequence;
    bool m_broken = false;
};

} // namespace brellix
