#include <csignal>
#include <iterator>

#include "interrupt_record.h"
#include "interrupt_watch.h"

// Windows has no SIGHUP or SIGPIPE: a console closing ends the process,
// and a write to a pipe whose reader has gone fails. Ctrl-C and Ctrl-Break
// arrive as SIGINT and SIGBREAK, on a thread of their own.
namespace vorpel::tool {

namespace {

constexpr WatchedSignal kWatched[] = {
    {SIGINT, "SIGINT", true},
    {SIGTERM, "SIGTERM", true},
    {SIGBREAK, "SIGBREAK", true},
};
using Handler = void (*)(int);
Handler previous[std::size(kWatched)];

void Record(int number) {
    // The C library puts the default back before each call: catch the next.
    std::signal(number, Record);
    NoteSignal(number);
}

}  // namespace

std::span<const WatchedSignal> WatchedSignals() { return kWatched; }

InterruptWatch::InterruptWatch() {
    ForgetSignals();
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

}  // namespace vorpel::tool
