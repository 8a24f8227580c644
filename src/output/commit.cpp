#include "output/commit.h"

#include <array>
#include <optional>
#include <utility>

#include "attributes/apply_mode.h"
#include "attributes/attribute_store.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "output/appliers.h"
#include "output/download_plan.h"
#include "output/output_codes.h"
#include "output/pattern_download.h"
#include "output/pattern_writers.h"

namespace vorpel {

namespace {

// Operation mode 3 plays nothing from pattern memory: the output holds the
// base level in its range.
constexpr int32_t kOperationModeHoldBase = 3;

constexpr uint32_t kControlKeptBits = 0xFFFFFF04u;
constexpr uint32_t kControlWithoutOutputOn = 0x7FFFFFFBu;
constexpr uint32_t kOutputOnBit = 0x4;

struct Reapplied {
    ViAttr id;
    enum Setter { kBoolean, kInteger, kReal } setter;
    Applier applier;
};

// The attributes with a register behind them. The output mode shares the
// operation mode's register, so a change of either rewrites it.
constexpr Reapplied kReapplied[] = {
    {VORPEL_ATTR_ANALOG_FILTER_ENABLED, Reapplied::kBoolean, Applier::kAnalogFilter},
    {VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, Reapplied::kBoolean, Applier::kHold},
    {VORPEL_ATTR_OPERATION_MODE, Reapplied::kInteger, Applier::kMode},
    {VORPEL_ATTR_OUTPUT_MODE, Reapplied::kInteger, Applier::kMode},
    {VORPEL_ATTR_SEQUENCE_COUNT, Reapplied::kInteger, Applier::kSequenceCount},
    {VORPEL_ATTR_DURATION, Reapplied::kReal, Applier::kDuration},
    {VORPEL_ATTR_OUTPUT_DELAY, Reapplied::kReal, Applier::kOutputDelay},
    {VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, Reapplied::kReal, Applier::kBaseVoltage},
};

const Reapplied* FindReapplied(uint32_t id) {
    for (const Reapplied& entry : kReapplied) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// The same value again, through the setter of the attribute's type, as a
// caller would store it: the setter narrows the selection to this channel.
AttributeArgument SameValue(const Reapplied& entry, const AttributeRecord& record) {
    switch (entry.setter) {
        case Reapplied::kBoolean:
            return BooleanArgument(static_cast<ViBoolean>(record.value & 0xFFFFu));
        case Reapplied::kInteger:
            return IntegerArgument(IntValue(record));
        case Reapplied::kReal:
            return RealArgument(RealValue(record));
    }
    return {};
}

// A busy channel is refused without touching the last error.
ViStatus RecordUnlessBusy(DriverSession& session, ViStatus status) {
    return status == VORPEL_ERROR_CHANNEL_BUSY ? status : RecordError(session, status);
}

// Re-applies the channel's dirty attributes one by one and marks every dirty
// record clean, applied or not.
ViStatus DispatchDirty(ViSession vi, int channel) {
    const char* channelString = channel == 0 ? "0" : "1";
    bool modeApplied = false;
    for (int index = 0; index < kAttributeRecordCount; ++index) {
        // Looked up afresh for every record: the setters go through the
        // session table and must find the same session again.
        DriverSession* session = FindSession(vi);
        if (session == nullptr) {
            return VORPEL_ERROR_DEVICE_NOT_FOUND;
        }
        AttributeRecord& record =
            session->channels[static_cast<size_t>(channel)].attributes[static_cast<size_t>(index)];
        if (record.dirty != 1) {
            continue;
        }
        const Reapplied* entry = FindReapplied(record.id);
        const bool once = entry != nullptr && entry->applier == Applier::kMode && modeApplied;
        if (entry != nullptr && !once) {
            ViStatus status = SetAttribute(vi, channelString, entry->id, SameValue(*entry, record));
            if (status != VI_SUCCESS) {
                return RecordError(*session, status);
            }
            status = RunApplier(entry->applier, *session, kApplyModeWrite);
            if (status != VI_SUCCESS) {
                return RecordUnlessBusy(*session, status);
            }
            modeApplied = modeApplied || entry->applier == Applier::kMode;
        }
        record.dirty = 0;
    }
    return VI_SUCCESS;
}

ViStatus WriteOutputControl(DriverSession& session, int channel) {
    const size_t c = static_cast<size_t>(channel);
    uint32_t defaults = 0;
    ViStatus status = ReadRegister(session.vi, reg::kSwitchDefaults, &defaults);
    if (status != VI_SUCCESS) {
        return status;
    }
    uint32_t control = 0;
    status = ReadRegister(session.vi, reg::kOutputControl[c], &control);
    if (status != VI_SUCCESS) {
        return status;
    }
    const uint32_t switchByte = (defaults >> (8 * channel)) & 0xFFu;
    const uint32_t marker = std::as_const(session.channels[c].patterns)[0].DeltaMarker[0];
    const uint32_t word =
        (((control & kControlKeptBits) | switchByte | marker) & kControlWithoutOutputOn) | kOutputOnBit;
    status = WriteRegisterVerified(session.vi, reg::kOutputControl[c], word);
    if (status != VI_SUCCESS) {
        return status;
    }
    return WriteRegisterVerified(session.vi, reg::kOutputControl[c], word | reg::kStrobeBit);
}

// What one channel's commit sends, settled before the first register of the
// commit is written: a channel that cannot be committed as asked leaves the
// card as it was, the output relay included.
struct ChannelCommit {
    bool holdsBase = false;  // operation mode 3: the output range and the held base level
    bool range40 = false;
    uint32_t baseCode = 0;
    DownloadPlan plan;
};

using ChannelCommits = std::array<ChannelCommit, kChannelCount>;

// A dirty value no register can take, -4026 for a channel that needs a
// download but holds no waveform, or the refusal of its download plan.
ViStatus PlanChannelCommit(const ChannelContext& channel, ChannelCommit& commit) {
    if (const ViStatus refused = CheckDirtyValues(channel); refused != VI_SUCCESS) {
        return refused;
    }
    if (IntValue(RecordOf(channel.attributes, VORPEL_ATTR_OPERATION_MODE)) == kOperationModeHoldBase) {
        // The card holds whatever its base-level register has, which is the
        // last download's first level unless this commit writes the
        // attribute's, changed or not.
        const std::optional<int64_t> code = BaseLevelCode(channel);
        if (!code) {
            return RefuseRegisterValue(channel, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE);
        }
        commit.holdsBase = true;
        commit.range40 = UsesHighRange(channel.OutputRangeVolts);
        commit.baseCode = static_cast<uint32_t>(*code);
        return VI_SUCCESS;
    }
    if (channel.PatternCount < 1) {
        return Refuse(VORPEL_ERROR_NO_WAVEFORM, 0,
                      "the channel has no waveform to download: build a pulse or a sequence first");
    }
    return PlanChannelDownload(channel, commit.plan);
}

// Plans every channel of `channels`, channel 0 first; the first refusal ends
// it.
ViStatus PlanCommits(const DriverSession& session, const ChannelFlags& channels, ChannelCommits& commits) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (channels[static_cast<size_t>(c)] == 0) {
            continue;
        }
        const ViStatus status =
            PlanChannelCommit(session.channels[static_cast<size_t>(c)], commits[static_cast<size_t>(c)]);
        if (status != VI_SUCCESS) {
            return RefusedAt(status, "channel " + std::to_string(c) + ": ");
        }
    }
    return VI_SUCCESS;
}

ViStatus CommitChannel(DriverSession& session, int channel, const ChannelCommit& commit) {
    ViStatus status = WriteOutputControl(session, channel);
    if (status != VI_SUCCESS) {
        return RecordError(session, MapVisaStatus(status));
    }
    ViBoolean ready = VI_FALSE;
    status = ChannelReadyCheck(session, channel, &ready);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (ready == VI_FALSE) {
        return RefuseBusy(channel);
    }
    if (commit.holdsBase) {
        status = WriteOutputRange(session.vi, channel, commit.range40 ? 1u : 0u);
        if (status == VI_SUCCESS) {
            status = WriteRegisterVerified(session.vi, reg::kBaseLevel[static_cast<size_t>(channel)], commit.baseCode);
        }
        return status == VI_SUCCESS ? VI_SUCCESS : RecordError(session, MapVisaStatus(status));
    }
    status = SendChannelDownload(session.vi, channel, commit.plan);
    if (status != VI_SUCCESS) {
        // Pattern memory may now hold the new waveform's first entries and
        // the old one's rest: the channel must be downloaded again before
        // anything starts it.
        session.channels[static_cast<size_t>(channel)].runState = kRunStateIdle;
        return RecordError(session, status);
    }
    return VI_SUCCESS;
}

// Per selected channel: the output control word, the ready check, then the
// download or, in operation mode 3, the output range and base level. A channel in operation
// mode 3 does not keep the next selected channel from being downloaded.
ViStatus CommitChannels(DriverSession& session, const ChannelCommits& commits) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        const ViStatus status = CommitChannel(session, c, commits[static_cast<size_t>(c)]);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

// -4026 is the caller's to see, not the session's last error.
ViStatus RecordRefusal(DriverSession& session, ViStatus status) {
    return status == VORPEL_ERROR_NO_WAVEFORM ? status : RecordError(session, status);
}

}  // namespace

ViStatus CheckCommits(DriverSession& session, const ChannelFlags& channels) {
    ChannelCommits commits{};
    const ViStatus status = PlanCommits(session, channels, commits);
    return status == VI_SUCCESS ? VI_SUCCESS : RecordRefusal(session, status);
}

ViStatus CommitWithChannels(ViSession vi, const char* channelName) {
    DriverSession* session = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    // Everything the channels will be sent is worked out and checked first:
    // a refused commit writes nothing, not even the dirty attributes.
    ChannelCommits commits{};
    status = PlanCommits(*session, session->selected, commits);
    if (status != VI_SUCCESS) {
        return RecordRefusal(*session, status);
    }
    const auto selected = session->selected;
    const int32_t selectedCount = session->selectedCount;
    for (int c = 0; c < kChannelCount; ++c) {
        if (selected[static_cast<size_t>(c)] == 0) {
            continue;
        }
        status = DispatchDirty(vi, c);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    session->selected = selected;
    session->selectedCount = selectedCount;

    status = ApplySynchronization(*session, kApplyModeWrite);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    status = WritePulseSwitch(*session);
    if (status != VI_SUCCESS) {
        return RecordError(*session, MapVisaStatus(status));
    }
    // CommitChannels has recorded what must be recorded.
    status = CommitChannels(*session, commits);
    if (status != VI_SUCCESS) {
        return status;
    }
    SetChannelRunState(*session, kRunStateCommitted);
    return VI_SUCCESS;
}

}  // namespace vorpel
