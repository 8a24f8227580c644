#include <dlfcn.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "platform/visa_library.h"

namespace vorpel::platform {

namespace {

constexpr const char* kStandardVisaLibrary = "libvisa.so";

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
    timespec request{};
    request.tv_sec = static_cast<time_t>(ms / 1000);
    request.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // Sleep to an absolute deadline so that signals cannot stretch the pause.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += request.tv_sec;
    deadline.tv_nsec += request.tv_nsec;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace vorpel::platform
