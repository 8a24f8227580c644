#pragma once
// The lock of the simulated VISA system and of its C front. Recursive,
// because a card part may call back into the system while a VISA call holds
// it. The 32-bit Windows build's C++ library (win32 thread model) has no
// std::recursive_mutex; a critical section is recursive by nature and does
// the same job there.
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <mutex>
#endif

namespace sim {

#if defined(_WIN32)
class RecursiveLock {
public:
    RecursiveLock() { InitializeCriticalSection(&section_); }
    ~RecursiveLock() { DeleteCriticalSection(&section_); }
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() { EnterCriticalSection(&section_); }
    bool try_lock() { return TryEnterCriticalSection(&section_) != 0; }
    void unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};
#else
using RecursiveLock = std::recursive_mutex;
#endif

}  // namespace sim
