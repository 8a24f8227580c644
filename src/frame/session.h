#pragma once
// The record the library keeps for one open session, and its per-channel part.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "attributes/attribute_record.h"
#include "frame/refusal.h"
#include "vorpel.h"
#include "waveform/pattern.h"

namespace vorpel {

inline constexpr int kChannelCount = 2;

// Edges longer than this (seconds) make the pulse builder switch the channel
// to the 10 ns time base. Every open sets it; a record that kept 0 would put
// every pulse on the coarse time base.
inline constexpr double kLongTransitionThreshold = 8e-06;

struct ChannelContext {
    int32_t runState = 0;  // 0 new, 1 idle, 2 committed, 3 running
    // Born at the defaults, so a session opened without reset can be
    // configured and built from at once; only the card waits for a reset.
    AttributeRecords attributes = InitialAttributeRecords();
    // Output calibration pairs (gain k, offset b) of the two output ranges.
    double g_KB_10V_k_single = 0.0;
    double g_KB_10V_b_single = 0.0;
    double g_KB_40V_k_single = 0.0;
    double g_KB_40V_b_single = 0.0;
    double OutputRangeVolts = 0.0;
    uint32_t TimeBase10ns = 0;
    // Hold memory only for what builds wrote and callers stored, so an open
    // costs little and an idle session stays small.
    PatternTable patterns{};
    int32_t PatternCount = 0;
    ArbLineStore arbLineStore{};
};

inline constexpr int32_t kRunStateNew = 0;
inline constexpr int32_t kRunStateIdle = 1;
inline constexpr int32_t kRunStateCommitted = 2;
inline constexpr int32_t kRunStateRunning = 3;

struct DriverSession {
    ViSession vi = 0;  // 0 once closed: the slot is then free
    // The resource-manager session the open got; closed after vi, since
    // closing it would end every session opened through it.
    ViSession resourceManager = 0;
    char resourceName[20] = {};  // at most 19 characters and a NUL
    // A copy: the caller's string need not outlive the open. Empty when the
    // open was given no list at all.
    std::optional<std::string> openChannelList;
    int32_t selectedCount = 0;
    std::array<int32_t, kChannelCount> selected{};
    std::array<int32_t, kChannelCount> opened{};
    std::array<ChannelContext, kChannelCount> channels{};
    ViStatus lastErrorCode = 0;
    const char* lastErrorMessage = "";
    // Why the most recent refusal that had a detail refused; kept apart from
    // the last error, which some refusals do not record.
    RefusalDetail refusal;
    double LongTransitionThreshold = 0.0;
    double ADC_K_10V = 0.0;
    double ADC_B_10V = 0.0;
    double ADC_K_40V = 0.0;
    double ADC_B_40V = 0.0;
};

// Gives back the memory of every pattern and stored waveform of a closed
// session; the record itself stays in its slot until an open reuses it. The
// channels are left with no waveform, as they read afterwards.
inline void ReleaseWaveformStorage(DriverSession& session) {
    for (ChannelContext& channel : session.channels) {
        channel.patterns.ReleaseAll();
        channel.arbLineStore.ReleaseAll();
        channel.PatternCount = 0;
    }
}

// The channel list given at open, as a string to parse (nullptr for none).
inline const char* OpenChannelList(const DriverSession& session) {
    return session.openChannelList ? session.openChannelList->c_str() : nullptr;
}

}  // namespace vorpel
