/*
 * Routes the driver's VISA entry points to the simulated system of the one live GatedVisa, reached
 * through a file-level pointer. Entry points on an existing object call Pass first, which parks
 * the caller while the gate is closed on that handle; opening the resource manager or a session
 * never waits. Hold arms the gate, Pass counts waiters and signals so WaitUntilACallIsHeld can
 * return, and Release wakes them all. The destructor releases before restoring the platform, so no
 * call stays parked.
 */
#include "concurrency/gated_visa.h"

#include "platform/visa.h"

namespace vorpel::testing {

namespace {

// The entry points are plain functions with no context argument, so they reach the instance
// through this pointer, which the constructor sets and the destructor clears.
GatedVisa* active = nullptr;

ViStatus VORPEL_VISA_CALL OpenDefaultRM(ViSession* rm) { return active->system.OpenDefaultRM(rm); }
ViStatus VORPEL_VISA_CALL Open(ViSession rm, ViRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi) {
    return active->system.Open(rm, name, mode, timeout, vi);
}
ViStatus VORPEL_VISA_CALL GetAttribute(ViObject object, ViAttr attribute, void* value) {
    active->Pass(object);
    return active->system.GetAttribute(object, attribute, value);
}
ViStatus VORPEL_VISA_CALL Close(ViObject object) {
    active->Pass(object);
    return active->system.Close(object);
}
ViStatus VORPEL_VISA_CALL In32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value) {
    active->Pass(vi);
    return active->system.In32(vi, space, offset, value);
}
ViStatus VORPEL_VISA_CALL Out32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    active->Pass(vi);
    return active->system.Out32(vi, space, offset, value);
}

}  // namespace

GatedVisa::GatedVisa(sim::VisaSystem& visaSystem) : system(visaSystem) {
    active = this;
    // The pause hook forwards to the simulated system's Pause, so driver waits run on its clock
    // instead of sleeping.
    platform::InstallPlatformForTesting({OpenDefaultRM, Open, GetAttribute, Close, In32, Out32},
                                        [](unsigned ms) { active->system.Pause(ms); });
}

GatedVisa::~GatedVisa() {
    Release();
    platform::RestorePlatform();
    active = nullptr;
}

void GatedVisa::Hold(ViSession vi) {
    const std::lock_guard<std::mutex> guard(lock_);
    gated_ = vi;
    closed_ = true;
}

void GatedVisa::WaitUntilACallIsHeld() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return waiting_ > 0; });
}

void GatedVisa::Release() {
    const std::lock_guard<std::mutex> guard(lock_);
    closed_ = false;
    changed_.notify_all();
}

void GatedVisa::Pass(ViSession vi) {
    std::unique_lock<std::mutex> guard(lock_);
    // Calls on other handles, and every call once the gate is open, go straight through.
    if (!closed_ || vi != gated_) {
        return;
    }
    // The count rises before the notify, so a waiter in WaitUntilACallIsHeld sees its predicate
    // true when it wakes.
    ++waiting_;
    changed_.notify_all();
    changed_.wait(guard, [this] { return !closed_; });
    --waiting_;
}

}  // namespace vorpel::testing
