#pragma once
// How long a client may take to send a request. The HTTP library drops a
// connection that stays silent, but a client that sends a byte every few
// seconds is never silent for long: it could hold a connection for ever,
// and enough of them every connection the panel takes. So each request has
// a deadline: its head (request line and headers) within `head` of the
// connection's start or of the previous answer, its body within `body` of
// the head. A connection past its deadline is shut down, which the library
// sees as the client leaving. While the panel works on a request and sends
// the answer no deadline runs (the library's silence timeout still does).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace vorpel::panel {

class ConnectionDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        Clock::duration head;
        Clock::duration body;
        Clock::duration tick;  // how often deadlines are looked at
    };

    // One connection; the server keeps it as the connection's context.
    struct Entry {
        int fd = -1;
        Clock::time_point deadline;
    };

    explicit ConnectionDeadlines(Limits limits);
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;
    ~ConnectionDeadlines();

    // A new connection on socket `fd`: its head's deadline starts now.
    Entry* Opened(int fd);
    // The connection ends; called before its socket is closed, so a late
    // shutdown never reaches a socket number used again.
    void Closed(Entry* entry);
    // The head is in: the body's deadline starts now.
    void HeadRead(Entry* entry);
    // The panel works on the request and answers: no deadline.
    void Answering(Entry* entry);
    // The answer went: the next request's head deadline starts now.
    void Answered(Entry* entry);

private:
    void Set(Entry* entry, Clock::time_point deadline);
    void Watch();

    Limits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_set<Entry*> entries_;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace vorpel::panel
