#pragma once
// The hand-over from storing an attribute to applying it. The Configure
// functions name the applier behind their attributes and pass the ApplyMode
// they were given: 0 (what every exported Configure function passes) only
// stores, 1 (what commit passes) writes the card.
#include <cstdint>

#include "frame/session.h"

namespace vorpel {

inline constexpr int32_t kApplyModeStoreOnly = 0;
inline constexpr int32_t kApplyModeWrite = 1;

enum class Applier {
    kNone,
    kAnalogFilter,
    kHold,
    kMode,
    kSequenceCount,
    kSynchronization,
    kDuration,
    kOutputDelay,
    kBaseVoltage,
};

// Runs the applier for the session's selected channels. With ApplyMode 0, or
// without an applier, nothing is written and the result is 0.
ViStatus RunApplier(Applier applier, DriverSession& session, int32_t applyMode);

}  // namespace vorpel
