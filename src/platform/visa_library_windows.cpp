#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

#include <cstdlib>

#include "platform/visa_library.h"

namespace vorpel::platform {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

#if defined(_WIN64)
constexpr const char* kStandardVisaLibrary = "visa64.dll";
#else
constexpr const char* kStandardVisaLibrary = "visa32.dll";
#endif

template <typename Fn>
bool Resolve(HMODULE library, const char* name, Fn& out) {
    FARPROC symbol = GetProcAddress(library, name);
    out = reinterpret_cast<Fn>(reinterpret_cast<void*>(symbol));
    return symbol != nullptr;
}

// A high-resolution waitable timer wakes the sleeper within tens of
// microseconds of the due time, where Sleep() and ordinary timers wait for
// the next scheduler tick (up to 15.6 ms). Windows before 10 (1803) refuses
// the high-resolution flag; an ordinary timer, and failing that Sleep(), is
// the fallback there.
HANDLE CreatePauseTimer() {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    return timer;
}

// One blocking wait of `units` 100 ns units; false when the timer could not
// be armed or waited on.
bool WaitOnTimer(HANDLE timer, LONGLONG units) {
    LARGE_INTEGER due;
    due.QuadPart = -units;  // negative: relative to now
    return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
           WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
}

// `counts` ticks of a clock running at `frequency` per second, as ticks of
// one running at `unitsPerSecond`, rounded up; split so that long pauses
// cannot overflow.
LONGLONG CeilUnits(LONGLONG counts, LONGLONG frequency, LONGLONG unitsPerSecond) {
    return counts / frequency * unitsPerSecond + (counts % frequency * unitsPerSecond + frequency - 1) / frequency;
}

LONGLONG Ceil100ns(LONGLONG counts, LONGLONG frequency) { return CeilUnits(counts, frequency, 10000000); }

DWORD CeilMilliseconds(LONGLONG counts, LONGLONG frequency) {
    return static_cast<DWORD>(CeilUnits(counts, frequency, 1000));
}

}  // namespace

bool LoadVisaLibrary(VisaFunctions& functions) {
    const char* configured = std::getenv("VORPEL_VISA_LIBRARY");
    const char* path = (configured != nullptr && configured[0] != '\0') ? configured : kStandardVisaLibrary;
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) {
        return false;
    }
    VisaFunctions found;
    const bool complete =
        Resolve(library, "viOpenDefaultRM", found.openDefaultRM) && Resolve(library, "viOpen", found.open) &&
        Resolve(library, "viGetAttribute", found.getAttribute) && Resolve(library, "viClose", found.close) &&
        Resolve(library, "viIn32", found.in32) && Resolve(library, "viOut32", found.out32);
    if (!complete) {
        FreeLibrary(library);
        return false;
    }
    functions = found;
    return true;
}

void SleepMilliseconds(unsigned ms) {
    if (ms == 0) {
        SwitchToThread();
        return;
    }
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Rounded up, so the deadline is never before the time asked for.
    const LONGLONG deadline = now.QuadPart + CeilUnits(static_cast<LONGLONG>(ms), 1000, frequency.QuadPart);
    HANDLE timer = CreatePauseTimer();
    // Normally one wait; a timer that fires a little before the performance
    // counter reaches the deadline (the two clocks differ in granularity) is
    // waited on again for the rest, so a pause never ends early.
    while (now.QuadPart < deadline) {
        const LONGLONG remaining = deadline - now.QuadPart;
        if (timer == nullptr || !WaitOnTimer(timer, Ceil100ns(remaining, frequency.QuadPart))) {
            Sleep(CeilMilliseconds(remaining, frequency.QuadPart));
        }
        QueryPerformanceCounter(&now);
    }
    if (timer != nullptr) {
        CloseHandle(timer);
    }
}

}  // namespace vorpel::platform
