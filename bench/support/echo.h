#pragma once

// The bare baseline of an exchange with a controller over loopback TCP: a plain
// peer thread that answers each request frame with a reply frame made
// beforehand, and a plain client that sends the same requests and reads the
// replies, with none of the library between them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchsupport {

struct FrameExchange {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
};
// The exchanges of one connection, in order.
using Conversation = std::vector<FrameExchange>;

// Plain socket I/O of the echoes: false when the peer went away.
bool readExactly(int fd, uint8_t* data, std::size_t size);
bool writeAll(int fd, const std::vector<uint8_t>& bytes);
// Requests and replies go out without waiting to be joined to the next.
void noDelay(int fd);

// Milliseconds to carry every conversation, each on a connection of its own
// (connected, then closed, both in the time), each request sent and its reply
// read before the next request goes; -1 when a frame did not cross.
double echoMs(const std::vector<Conversation>& conversations);

} // namespace benchsupport
