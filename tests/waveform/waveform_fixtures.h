#pragma once
// Small builders for waveform tests: channels with chosen attribute values
// and caller waveforms from a list of points.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "frame/session.h"

namespace vorpel::testing {

// A channel holds two pattern tables' worth of memory: never on the stack.
// It starts with the factory attribute values, as a new session record does.
inline std::unique_ptr<ChannelContext> NewChannel() { return std::make_unique<ChannelContext>(); }

inline void SetReal(ChannelContext& channel, int id, double value) {
    RecordOf(channel.attributes, id).value = std::bit_cast<uint64_t>(value);
}
inline void SetInt(ChannelContext& channel, int id, int32_t value) {
    RecordOf(channel.attributes, id).value = static_cast<uint32_t>(value);
}

struct Pt {
    double time;
    double level;
    uint16_t marker = 1;
};

inline ArbLineWaveform Waveform(std::initializer_list<Pt> points, uint32_t levelMode = 0, uint32_t timeMode = 0) {
    ArbLineWaveform waveform{};
    waveform.LevelMode = levelMode;
    waveform.TimeMode = timeMode;
    for (const Pt& p : points) {
        ArbLinePoint& point = waveform.Points[waveform.PointCount++];
        point.Time = p.time;
        point.Level = p.level;
        point.Marker = p.marker;
    }
    return waveform;
}

// n flat points 20 ns apart: the smallest valid caller waveform of n points.
inline ArbLineWaveform FlatWaveform(int n, double level = 0.0) {
    ArbLineWaveform waveform{};
    waveform.PointCount = n;
    for (int i = 0; i < n; ++i) {
        waveform.Points[i].Time = i * 20e-9;
        waveform.Points[i].Level = level;
    }
    return waveform;
}

inline constexpr double kNs = 1e-9;

}  // namespace vorpel::testing
