#include "frame/session_table.h"

#include <array>

namespace vorpel {

namespace {

// Process-wide by design: a handle from one open is usable from anywhere in
// the caller's program. Closed records stay until an open reuses their slot.
std::array<std::unique_ptr<DriverSession>, kSessionSlots>& Slots() {
    static std::array<std::unique_ptr<DriverSession>, kSessionSlots> slots;
    return slots;
}

}  // namespace

DriverSession* FindSession(ViSession vi) {
    for (auto& slot : Slots()) {
        if (slot && slot->vi == vi) {
            return slot.get();
        }
    }
    return nullptr;
}

DriverSession* RegisterSession(ViSession vi) {
    for (auto& slot : Slots()) {
        if (!slot || slot->vi == 0) {
            auto record = std::make_unique<DriverSession>();
            record->vi = vi;
            slot = std::move(record);
            return slot.get();
        }
    }
    return nullptr;
}

ViSession& DefaultResourceManager() {
    static ViSession resourceManager = 0;
    return resourceManager;
}

void ResetSessionTableForTesting() {
    for (auto& slot : Slots()) {
        slot.reset();
    }
    DefaultResourceManager() = 0;
}

}  // namespace vorpel
