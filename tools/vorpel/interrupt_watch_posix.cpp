#include <signal.h>

#include <iterator>

#include "interrupt_record.h"
#include "interrupt_watch.h"

namespace vorpel::tool {

namespace {

// SIGHUP is the terminal going away under the command. SIGPIPE is ignored:
// after a Ctrl-C a pipe's reader (tee, less) is often gone, and the
// command's next message must fail there, not end the command before its
// session is closed.
constexpr WatchedSignal kWatched[] = {
    {SIGINT, "SIGINT", true},
    {SIGTERM, "SIGTERM", true},
    {SIGHUP, "SIGHUP", true},
    {SIGPIPE, "SIGPIPE", false},
};
struct sigaction previous[std::size(kWatched)];

}  // namespace

std::span<const WatchedSignal> WatchedSignals() { return kWatched; }

InterruptWatch::InterruptWatch() {
    ForgetSignals();
    struct sigaction catching {};
    catching.sa_handler = NoteSignal;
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

}  // namespace vorpel::tool
