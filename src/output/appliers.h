#pragma once
// The attribute appliers: the register half of the Configure functions. With
// ApplyMode 0 (what the Configure exports pass) they do nothing; Commit calls
// them with ApplyMode 1 for the channels it re-applies.
#include <cstdint>
#include <optional>

#include "frame/session.h"

namespace vorpel {

// ready becomes 0 when the channel is running and the card reports its
// output busy, 1 otherwise (a channel not running is not asked about). A
// failed status read is mapped, recorded and returned, ready unchanged.
ViStatus ChannelReadyCheck(DriverSession& session, int channel, ViBoolean* ready);

// Per-channel appliers. For each selected channel, channel 0 first: the
// ready check (-4001 for a busy channel, not recorded), then the channel's
// value is converted and written. A value the register cannot take is
// refused, recorded and nothing is written for it: -4002 for a duration or
// delay that is negative, not a number or too long for its count, -4022 for
// a base level without an output code. A failed access is mapped, recorded
// and returned.
ViStatus ApplyAnalogFilter(DriverSession& session, int32_t applyMode);
ViStatus ApplyHold(DriverSession& session, int32_t applyMode);
ViStatus ApplyOperationMode(DriverSession& session, int32_t applyMode);
ViStatus ApplyDuration(DriverSession& session, int32_t applyMode);
ViStatus ApplyOutputDelay(DriverSession& session, int32_t applyMode);
ViStatus ApplyBaseVoltage(DriverSession& session, int32_t applyMode);
ViStatus ApplySequenceCount(DriverSession& session, int32_t applyMode);

// What the duration, output-delay and base-level appliers would write for a
// channel: nothing when the register cannot take the stored value.
std::optional<int64_t> DurationCount(const ChannelContext& channel);
std::optional<int64_t> OutputDelayCount(const ChannelContext& channel);
std::optional<int64_t> BaseLevelCode(const ChannelContext& channel);

// -4002 or -4022 when a dirty value Commit would re-apply has no register
// value (the appliers' own refusals), 0 otherwise; touches nothing, so a
// commit can refuse before its first write.
ViStatus CheckDirtyValues(const ChannelContext& channel);

// The refusal, with its detail, of an attribute value (duration, output
// delay or base voltage) its register cannot take.
ViStatus RefuseRegisterValue(const ChannelContext& channel, ViAttr id);

// -4001 with its detail: the channel still plays its output.
ViStatus RefuseBusy(int channel);

// The shared synchronization register, from the first selected channel's
// attributes; no ready check.
ViStatus ApplySynchronization(DriverSession& session, int32_t applyMode);

// The shared pulse-switch register from both channels' switch attributes,
// whatever the selection, written without a read. Returns the raw VISA
// status of the write.
ViStatus WritePulseSwitch(const DriverSession& session);

}  // namespace vorpel
