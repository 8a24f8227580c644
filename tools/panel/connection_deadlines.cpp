#include "connection_deadlines.h"

#include <sys/socket.h>

namespace vorpel::panel {

ConnectionDeadlines::ConnectionDeadlines(Limits limits) : limits_(limits), watcher_([this] { Watch(); }) {}

ConnectionDeadlines::~ConnectionDeadlines() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    watcher_.join();
    for (Entry* entry : entries_) {
        delete entry;
    }
}

ConnectionDeadlines::Entry* ConnectionDeadlines::Opened(int fd) {
    auto* entry = new Entry{fd, Clock::now() + limits_.head};
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.insert(entry);
    return entry;
}

void ConnectionDeadlines::Closed(Entry* entry) {
    if (entry == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        entries_.erase(entry);
    }
    delete entry;
}

void ConnectionDeadlines::HeadRead(Entry* entry) { Set(entry, Clock::now() + limits_.body); }

void ConnectionDeadlines::Answering(Entry* entry) { Set(entry, Clock::time_point::max()); }

void ConnectionDeadlines::Answered(Entry* entry) { Set(entry, Clock::now() + limits_.head); }

void ConnectionDeadlines::Set(Entry* entry, Clock::time_point deadline) {
    if (entry == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    entry->deadline = deadline;
}

void ConnectionDeadlines::Watch() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!wake_.wait_for(hold, limits_.tick, [this] { return stopping_; })) {
        const Clock::time_point now = Clock::now();
        for (Entry* entry : entries_) {
            if (entry->deadline <= now) {
                // The library reads the end of the stream and closes the
                // connection on its own thread, as if the client had left.
                shutdown(entry->fd, SHUT_RDWR);
                entry->deadline = Clock::time_point::max();
            }
        }
    }
}

}  // namespace vorpel::panel
