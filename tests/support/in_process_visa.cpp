/*
 * Sends the driver's VISA calls and pauses to one sim::VisaSystem while an InProcessVisa lives.
 * Each forwarder, and the pause lambda, reads the system from one file-level pointer. The
 * constructor sets that pointer before installing the routes, and the destructor restores the
 * platform before clearing it. A second instance would overwrite the pointer.
 */
#include "support/in_process_visa.h"

#include "platform/visa.h"

namespace vorpel::testing {

namespace {

// Set by the constructor and cleared by the destructor; every forwarder reads it on each call.
sim::VisaSystem* activeSystem = nullptr;

ViStatus VORPEL_VISA_CALL OpenDefaultRM(ViSession* rm) { return activeSystem->OpenDefaultRM(rm); }
ViStatus VORPEL_VISA_CALL Open(ViSession rm, ViRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi) {
    return activeSystem->Open(rm, name, mode, timeout, vi);
}
ViStatus VORPEL_VISA_CALL GetAttribute(ViObject object, ViAttr attribute, void* value) {
    return activeSystem->GetAttribute(object, attribute, value);
}
ViStatus VORPEL_VISA_CALL Close(ViObject object) { return activeSystem->Close(object); }
ViStatus VORPEL_VISA_CALL In32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value) {
    return activeSystem->In32(vi, space, offset, value);
}
ViStatus VORPEL_VISA_CALL Out32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return activeSystem->Out32(vi, space, offset, value);
}

}  // namespace

InProcessVisa::InProcessVisa(sim::VisaSystem& system) {
    // This is set before installing, so the first routed call already finds the system.
    activeSystem = &system;
    platform::InstallPlatformForTesting({OpenDefaultRM, Open, GetAttribute, Close, In32, Out32},
                                        [](unsigned ms) { activeSystem->Pause(ms); });
}

InProcessVisa::~InProcessVisa() {
    // The platform is restored first, so no routed call reaches the pointer once it is null.
    platform::RestorePlatform();
    activeSystem = nullptr;
}

}  // namespace vorpel::testing
