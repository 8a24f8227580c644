#include "interrupt_watch.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace vorpel::tool {

namespace {

// A signal handler may touch only lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

std::atomic<int> firstSignal{0};
std::atomic<int> lastSignal{0};
std::atomic<unsigned> signalCount{0};

constexpr int kWatched[] = {SIGINT, SIGTERM};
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
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        sigaction(kWatched[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(kWatched[i], &catching, nullptr);
        }
    }
}

InterruptWatch::~InterruptWatch() {
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        sigaction(kWatched[i], &previous[i], nullptr);
    }
}

int InterruptWatch::First() const { return firstSignal.load(); }

int InterruptWatch::Last() const { return lastSignal.load(); }

unsigned InterruptWatch::Count() const { return signalCount.load(); }

const char* SignalName(int number) {
    switch (number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "a signal";
    }
}

}  // namespace vorpel::tool
