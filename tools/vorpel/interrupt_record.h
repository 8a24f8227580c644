#pragma once
// What the signal handlers of both systems note and the watch reads back:
// the shared half of interrupt_watch_posix.cpp and interrupt_watch_windows.cpp.
#include <span>

namespace vorpel::tool {

struct WatchedSignal {
    int number;
    const char* name;
    bool caught;  // else ignored while the watch lives
};

// The signals this system's watch handles (its platform file says which).
std::span<const WatchedSignal> WatchedSignals();

// Called from a signal handler: touches only lock-free atomics.
void NoteSignal(int number);

// Forgets every signal noted, as a new watch begins.
void ForgetSignals();

}  // namespace vorpel::tool
