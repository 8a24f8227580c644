#include "platform/visa.h"

#include <atomic>
#include <mutex>

#include "platform/lock.h"
#include "platform/visa_library.h"

namespace vorpel::platform {

namespace {

struct PlatformState {
    VisaFunctions loaded;  // from the VISA library, once it loaded
    // Set once `loaded` is complete; first opens may race to load.
    std::atomic<bool> libraryLoaded{false};
    Lock loading;
    VisaFunctions installed;  // a test's VISA, while installed
    bool testInstalled = false;
    std::function<void(unsigned)> testPause;
};

// Stands in until a VISA library is loaded, so that a stray call fails with
// a status instead of jumping through a null pointer.
ViStatus VORPEL_VISA_CALL Unavailable0(ViSession*) { return VI_ERROR_LIBRARY_NFOUND; }
ViStatus VORPEL_VISA_CALL Unavailable1(ViSession, ViRsrc, ViAccessMode, ViUInt32, ViSession*) {
    return VI_ERROR_LIBRARY_NFOUND;
}
ViStatus VORPEL_VISA_CALL Unavailable2(ViObject, ViAttr, void*) { return VI_ERROR_LIBRARY_NFOUND; }
ViStatus VORPEL_VISA_CALL Unavailable3(ViObject) { return VI_ERROR_LIBRARY_NFOUND; }
ViStatus VORPEL_VISA_CALL Unavailable4(ViSession, ViUInt16, ViBusAddress, ViUInt32*) { return VI_ERROR_LIBRARY_NFOUND; }
ViStatus VORPEL_VISA_CALL Unavailable5(ViSession, ViUInt16, ViBusAddress, ViUInt32) { return VI_ERROR_LIBRARY_NFOUND; }
constexpr VisaFunctions kUnavailable{Unavailable0, Unavailable1, Unavailable2,
                                     Unavailable3, Unavailable4, Unavailable5};

PlatformState& State() {
    static PlatformState state;
    return state;
}

}  // namespace

ViStatus LoadVisa() {
    PlatformState& state = State();
    if (state.testInstalled || state.libraryLoaded.load(std::memory_order_acquire)) {
        return VI_SUCCESS;
    }
    // One loader at a time: the others wait and then find it loaded.
    const std::lock_guard<Lock> guard(state.loading);
    if (state.libraryLoaded.load(std::memory_order_relaxed)) {
        return VI_SUCCESS;
    }
    if (!LoadVisaLibrary(state.loaded)) {
        return VI_ERROR_LIBRARY_NFOUND;
    }
    state.libraryLoaded.store(true, std::memory_order_release);
    return VI_SUCCESS;
}

const VisaFunctions& Visa() {
    const PlatformState& state = State();
    if (state.testInstalled) {
        return state.installed;
    }
    return state.libraryLoaded.load(std::memory_order_acquire) ? state.loaded : kUnavailable;
}

void Pause(unsigned ms) {
    PlatformState& state = State();
    if (state.testInstalled && state.testPause) {
        state.testPause(ms);
        return;
    }
    SleepMilliseconds(ms);
}

void InstallPlatformForTesting(const VisaFunctions& visa, std::function<void(unsigned)> pause) {
    PlatformState& state = State();
    state.installed = visa;
    state.testPause = std::move(pause);
    state.testInstalled = true;
}

void RestorePlatform() {
    PlatformState& state = State();
    state.installed = VisaFunctions{};
    state.testPause = nullptr;
    state.testInstalled = false;
}

}  // namespace vorpel::platform
