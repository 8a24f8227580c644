#include <dlfcn.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "platform/visa_library.h"

namespace vorpel::platform {

namespace {

constexpr const char* kStandardVisaLibrary = "libvisa.so";

// PR_SET_TIMERSLACK takes 1 ns as its smallest value; 0 would mean "back to
// the thread's default".
constexpr int kMinimalTimerSlackNs = 1;

template <typename Fn>
bool Resolve(void* library, const char* name, Fn& out) {
    void* symbol = dlsym(library, name);
    out = reinterpret_cast<Fn>(symbol);
    return symbol != nullptr;
}

}  // namespace

bool LoadVisaLibrary(VisaFunctions& functions) {
    const char* configured = std::getenv("VORPEL_VISA_LIBRARY");
    const char* path = (configured != nullptr && configured[0] != '\0') ? configured : kStandardVisaLibrary;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    VisaFunctions found;
    const bool complete =
        Resolve(library, "viOpenDefaultRM", found.openDefaultRM) && Resolve(library, "viOpen", found.open) &&
        Resolve(library, "viGetAttribute", found.getAttribute) && Resolve(library, "viClose", found.close) &&
        Resolve(library, "viIn32", found.in32) && Resolve(library, "viOut32", found.out32);
    if (!complete) {
        dlclose(library);
        return false;
    }
    // The library stays loaded for the life of the process: handles it gave
    // out must stay valid.
    functions = found;
    return true;
}

void SleepMilliseconds(unsigned ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    // The deadline is taken before anything else, so the work below counts
    // towards the pause instead of adding to it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    // The kernel may wake a sleeper up to its timer slack late (50 us by
    // default), which on 12,000 pauses of a download adds up. The slack is
    // the caller's thread's own setting, so it is lowered only for the pause.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    const bool lowered = slack > kMinimalTimerSlackNs && prctl(PR_SET_TIMERSLACK, kMinimalTimerSlackNs, 0, 0, 0) == 0;
    // One blocking sleep to an absolute deadline: it never ends early, and a
    // signal that interrupts it does not stretch the pause.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    if (lowered) {
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
    }
}

}  // namespace vorpel::platform
