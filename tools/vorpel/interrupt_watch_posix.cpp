#include <signal.h>

#include <atomic>
#include <iterator>

#include "interrupt_watch.h"

namespace vorpel::tool {

namespace {

// A signal handler may touch only lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

std::atomic<int> firstSignal{0};
std::atomic<int> lastSignal{0};
std::atomic<unsigned> signalCount{0};

struct Watched {
    int number;
    const char* name;
    bool caught;  // else ignored while the watch lives
};

// SIGHUP is the terminal going away under the command. SIGPIPE is ignored:
// after a Ctrl-C a pipe's reader (tee, less) is often gone, and the
// command's next message must fail there, not end the command before its
// session is closed.
constexpr Watched kWatched[] = {
    {SIGINT, "SIGINT", true},
    {SIGTERM, "SIGTERM", true},
    {SIGHUP, "SIGHUP", true},
    {SIGPIPE, "SIGPIPE", false},
};
struct sigaction previous[std::size(kWatched)];

void Record(int number) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
    lastSignal = number;
    signalCount.fetch_add(1);
}

}  // namespace

InterruptWatch::InterruptWatch() {
    firstSignal = 0;
    lastSignal = 0;
    signalCount = 0;
    struct sigaction catching {};
    catching.sa_handler = Record;
    sigemptyset(&catching.sa_mask);
    // The library's calls go on where the signal found them.
    catching.sa_flags = SA_RESTART;
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        sigaction(kWatched[i].number, nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(kWatched[i].number, kWatched[i].caught ? &catching : &ignoring, nullptr);
        }
    }
}

InterruptWatch::~InterruptWatch() {
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        sigaction(kWatched[i].number, &previous[i], nullptr);
    }
}

int InterruptWatch::First() const { return firstSignal.load(); }

int InterruptWatch::Last() const { return lastSignal.load(); }

unsigned InterruptWatch::Count() const { return signalCount.load(); }

const char* SignalName(int number) {
    for (const Watched& watched : kWatched) {
        if (watched.number == number) {
            return watched.name;
        }
    }
    return "a signal";
}

}  // namespace vorpel::tool
