#pragma once
// A client for the panel's tests on plain sockets, so a test can send what
// no well-behaved client would (headers without end, a body that never
// finishes, a byte at a time) and see what comes back. Every socket has a
// watchdog on its reads and writes: a hang becomes a failure, not a
// measure.
#include <map>
#include <string>
#include <string_view>

namespace vorpel::panel::testing {

using Headers = std::multimap<std::string, std::string>;

struct Reply {
    int status = 0;  // 0: no answer (the connection ended or the watchdog fired first)
    Headers headers;
    std::string body;
};

inline constexpr int kWatchdogSeconds = 20;

// A connected socket to 127.0.0.1:port; -1 when it cannot connect.
int ConnectLoopback(int port, int watchdogSeconds = kWatchdogSeconds);
// Sends all of `bytes`; false once the other side stops taking them.
bool SendAll(int fd, std::string_view bytes);
// Whether the panel closed the connection (a read finds its end) within
// `seconds`.
bool ClosedWithin(int fd, int seconds);

// "METHOD TARGET HTTP/1.1" with `headers`, a Host naming 127.0.0.1:port
// unless `headers` has one, and the body with its Content-Length, or in
// chunks of 64 KiB without one (`chunked`).
std::string RequestBytes(int port, const std::string& method, const std::string& target, const Headers& headers,
                         const std::string& body = {}, bool chunked = false);
// `count` bytes of body in one chunk of the chunked encoding.
std::string Chunk(size_t count, char fill);
// All of `body` in chunks of 64 KiB, and the last (empty) chunk.
std::string ChunkedBody(const std::string& body);

// One answer read from `fd`: the head, then the body by its
// Content-Length (or up to the end of the connection).
Reply ReadReply(int fd);

// The request on a connection of its own: sent (as far as the panel takes
// it), then its answer read.
Reply Fetch(int port, const std::string& method, const std::string& target, const Headers& headers,
            const std::string& body = {}, bool chunked = false);

}  // namespace vorpel::panel::testing
