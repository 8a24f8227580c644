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
    // A high-resolution waitable timer sleeps close to the requested time,
    // where Sleep() rounds up to the scheduler tick.
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    if (timer == nullptr) {
        Sleep(ms);
        return;
    }
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, in 100 ns units
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
    } else {
        Sleep(ms);
    }
    CloseHandle(timer);
}

}  // namespace vorpel::platform
