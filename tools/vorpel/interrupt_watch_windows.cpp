#include <atomic>
#include <csignal>
#include <iterator>

#include "interrupt_watch.h"

// Windows has no SIGHUP or SIGPIPE: a console closing ends the process,
// and a write to a pipe whose reader has gone fails. Ctrl-C and Ctrl-Break
// arrive as SIGINT and SIGBREAK, on a thread of their own.
namespace vorpel::tool {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

std::atomic<int> firstSignal{0};
std::atomic<int> lastSignal{0};
std::atomic<unsigned> signalCount{0};

struct Watched {
    int number;
    const char* name;
};

constexpr Watched kWatched[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGBREAK, "SIGBREAK"},
};
using Handler = void (*)(int);
Handler previous[std::size(kWatched)];

void Record(int number) {
    // The C library puts the default back before each call: catch the next.
    std::signal(number, Record);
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
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        previous[i] = std::signal(kWatched[i].number, Record);
        if (previous[i] == SIG_IGN) {
            std::signal(kWatched[i].number, SIG_IGN);
        }
    }
}

InterruptWatch::~InterruptWatch() {
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        std::signal(kWatched[i].number, previous[i] == SIG_ERR ? SIG_DFL : previous[i]);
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
