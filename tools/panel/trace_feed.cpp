#include "trace_feed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vorpel::panel {

namespace {

struct Feed {
    std::mutex mutex;
    TraceListener listener;
    bool echo = false;
    std::string dir;
    std::string fifo;
};

Feed& TheFeed() {
    // Never destroyed: the reader runs for the life of the process.
    static Feed* const feed = new Feed;
    return *feed;
}

void Deliver(Feed& feed, std::string_view line) {
    if (feed.echo) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
    std::lock_guard<std::mutex> hold(feed.mutex);
    if (feed.listener) {
        feed.listener(line);
    }
}

// The FIFO's name and folder; what the library opened stays open.
void RemoveNames() {
    Feed& feed = TheFeed();
    unlink(feed.fifo.c_str());
    rmdir(feed.dir.c_str());
}

void Read(Feed& feed, int fd) {
    std::string pending;
    char buffer[4096];
    bool removed = false;
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        if (!removed) {
            // The library holds the FIFO open now: its name is no longer needed.
            RemoveNames();
            removed = true;
        }
        pending.append(buffer, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            std::string_view line(pending.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            Deliver(feed, line);
            start = end + 1;
        }
        pending.erase(0, start);
    }
}

bool Setup(bool echo) {
    Feed& feed = TheFeed();
    feed.echo = echo;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/vorpel-panel-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        return false;
    }
    feed.dir = dir;
    feed.fifo = dir + "/trace";
    if (mkfifo(feed.fifo.c_str(), 0600) != 0) {
        rmdir(dir.c_str());
        return false;
    }
    // Both ends: the library's writes never meet a FIFO without a reader,
    // and the reader never sees an end while the library has not opened it.
    const int reader = open(feed.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int keeper = reader < 0 ? -1 : open(feed.fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (reader < 0 || keeper < 0 || fcntl(reader, F_SETFL, 0) != 0) {
        if (reader >= 0) {
            close(reader);
        }
        unlink(feed.fifo.c_str());
        rmdir(dir.c_str());
        return false;
    }
    setenv("VORPEL_TRACE", feed.fifo.c_str(), 1);
    // Should the library never print a line, the names go at exit.
    std::atexit(RemoveNames);
    std::thread([reader] { Read(TheFeed(), reader); }).detach();
    return true;
}

}  // namespace

bool StartTraceFeed(bool echo) {
    static const bool started = Setup(echo);
    return started;
}

void ListenToTrace(TraceListener listener) {
    Feed& feed = TheFeed();
    std::lock_guard<std::mutex> hold(feed.mutex);
    feed.listener = std::move(listener);
}

}  // namespace vorpel::panel
