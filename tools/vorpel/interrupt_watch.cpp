#include "interrupt_watch.h"

#include <atomic>

#include "interrupt_record.h"

namespace vorpel::tool {

namespace {

// A signal handler may touch only lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

std::atomic<int> firstSignal{0};
std::atomic<int> lastSignal{0};
std::atomic<unsigned> signalCount{0};

}  // namespace

void NoteSignal(int number) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
    lastSignal = number;
    signalCount.fetch_add(1);
}

void ForgetSignals() {
    firstSignal = 0;
    lastSignal = 0;
    signalCount = 0;
}

int InterruptWatch::First() const { return firstSignal.load(); }

int InterruptWatch::Last() const { return lastSignal.load(); }

unsigned InterruptWatch::Count() const { return signalCount.load(); }

const char* SignalName(int number) {
    for (const WatchedSignal& watched : WatchedSignals()) {
        if (watched.number == number) {
            return watched.name;
        }
    }
    return "a signal";
}

}  // namespace vorpel::tool
