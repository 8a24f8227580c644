// End to end on the simulated card: a pulse or a sequence is configured,
// built and committed through the exports, and what the card's pattern
// player plays, reading only the card's memories, must be what the caller
// asked for at every tick.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "output_monitor.h"
#include "pattern_player.h"
#include "playback/playback_fixture.h"

namespace vorpel::testing {
namespace {

TEST_F(PlaybackTest, DefaultPulse) {
    const PulseRequest pulse;
    BuildPulse(0, pulse);
    CommitAndCheck(0, PulseOutput(pulse), "default pulse");
    const sim::ChannelPlayback playback = sim::PlayChannel(card, 0);
    EXPECT_FALSE(playback.timeBase10ns);
    EXPECT_EQ(playback.patterns.at(0).ticks, 800u);  // the 2 us period
}

// A download cut short leaves the card's memory half new, half old: the
// next start must download the whole waveform again, never play that mix.
TEST_F(PlaybackTest, StartAfterAFailedDownloadPlaysTheWholeNewWaveform) {
    constexpr uint32_t kFirstWaveformControlWord = 0x760000;
    PulseRequest old;
    old.primary.level = 1.0;
    BuildPulse(0, old);
    CommitAndCheck(0, PulseOutput(old), "the old pulse");

    PulseRequest pulse;
    pulse.primary = {0.0, 8.0, 50e-9, 300e-9, 20e-9, 20e-9};
    BuildPulse(0, pulse);
    // The entries are written; the pattern's control word never is.
    visa.FailAtOffset(kFirstWaveformControlWord, VI_ERROR_TMO);
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_VISA_TMO);
    visa.ClearFaults();
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
    ExpectPlaysAsRequested(PulseOutput(pulse), card, 0, "the new pulse, after the failed download");
    EXPECT_EQ(card.StartStrobes(), 1);
}

// Operation mode 3 holds the base voltage the caller stored, not whatever
// level the last download left in the card's base register.
TEST_F(PlaybackTest, OperationModeThreeHoldsTheStoredBaseVoltage) {
    PulseRequest pulse;
    pulse.primary.base = 2.0;
    pulse.primary.level = 3.0;
    ASSERT_EQ(Vorpel_ConfigureOutputBaseVoltage(vi, "0", 5.0), VI_SUCCESS);
    BuildPulse(0, pulse);
    CommitAndCheck(0, PulseOutput(pulse), "a pulse from 2 V");
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "0", 3), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    // Uncalibrated, at the open circuit the card drives here.
    card.SetLoad(0, sim::kOpenCircuitOhms);
    EXPECT_NEAR(sim::OutputMonitor::OutputVolts(card, 0), 5.0, 0.001);
}

TEST_F(PlaybackTest, DoublePulseWithSwitchWindowOnChannelOne) {
    PulseRequest pulse;
    pulse.primary = {0.25, 2.0, 102.5e-9, 407.5e-9, 10e-9, 14e-9};
    pulse.twoPulses = true;
    pulse.additional = {0.0, -1.5, 900e-9, 300e-9, 20e-9, 40e-9};
    pulse.switchSync = true;
    pulse.switchDelay = 50e-9;
    pulse.switchWidth = 1.2e-6;
    pulse.count = 3;
    BuildPulse(1, pulse);
    CommitAndCheck(1, PulseOutput(pulse), "double pulse");
}

// Pieces of an odd number of ticks (a 7.5 ns delay, 12.5 ns ramps) make
// the card carry a piece's first tick in the pair before it; the window
// idles low and ends on the top.
TEST_F(PlaybackTest, OddTickPiecesAndALowIdleSwitch) {
    PulseRequest pulse;
    pulse.primary = {-0.75, 1.5, 7.5e-9, 57.5e-9, 10e-9, 10e-9};
    pulse.switchSync = true;
    pulse.switchNormal = false;
    pulse.switchDelay = 2.5e-9;
    pulse.switchWidth = 42.5e-9;
    pulse.period = 105e-9;
    pulse.count = 2;
    BuildPulse(0, pulse);
    CommitAndCheck(0, PulseOutput(pulse), "odd pieces");
}

TEST_F(PlaybackTest, LongEdgesStepTheCardEveryTenNanoseconds) {
    PulseRequest pulse;
    pulse.primary = {-1.0, 3.0, 1e-6, 40e-6, 10e-6, 12e-6};
    pulse.period = 100e-6;
    BuildPulse(0, pulse);
    CommitAndCheck(0, PulseOutput(pulse), "long edges");
    EXPECT_TRUE(sim::PlayChannel(card, 0).timeBase10ns);
}

TEST_F(PlaybackTest, FortyVoltRangePulseIntoFiftyOhms) {
    Calibration c;
    c.k40 = 1.02;
    c.b40 = -0.01;
    Calibrate(0, c);
    PulseRequest pulse;
    pulse.primary = {-2.0, 9.0, 200e-9, 1e-6, 100e-9, 200e-9};
    pulse.period = 3e-6;
    pulse.loadOhms = 50.0;
    BuildPulse(0, pulse);
    CommitAndCheck(0, PulseOutput(pulse), "40 V range into 50 ohm");
    EXPECT_TRUE(sim::PlayChannel(card, 0).range40);
}

ArbLineWaveform Points(std::initializer_list<std::pair<double, double>> timeLevel, uint32_t levelMode = 0,
                       uint32_t timeMode = 0) {
    ArbLineWaveform waveform{};
    waveform.LevelMode = levelMode;
    waveform.TimeMode = timeMode;
    for (const auto& [time, level] : timeLevel) {
        ArbLinePoint& point = waveform.Points[waveform.PointCount];
        point.Time = time;
        point.Level = level;
        point.Marker = static_cast<uint16_t>(waveform.PointCount % 2);
        ++waveform.PointCount;
    }
    return waveform;
}

TEST_F(PlaybackTest, SequenceOfThreeWaveformsWithRepeats) {
    ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
    const std::vector<ArbLineWaveform> waveforms = {
        Points({{0, 0.0}, {200e-9, 2.0}, {300e-9, 2.0}, {500e-9, -1.0}}),
        // Increments and durations: 1 V, then +0.5 V over 40 ns, -1.5 V over 60 ns.
        Points({{0, 1.0}, {40e-9, 0.5}, {60e-9, -1.5}}, 1, 1),
        Points({{0, -1.0}, {1e-6, -1.0}}),
    };
    const std::vector<ViInt32> repeats = {3, 1, 2};
    std::vector<ViInt32> handles;
    for (const ArbLineWaveform& waveform : waveforms) {
        handles.push_back(Store(waveform));
    }
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", handles.data(), repeats.data(), 3), VI_SUCCESS);
    CommitAndCheck(0, SequenceOutput(waveforms, repeats, PulseRequest{}.loadOhms), "sequence");
    const sim::ChannelPlayback playback = sim::PlayChannel(card, 0);
    EXPECT_TRUE(playback.arbitraryMode);
    EXPECT_EQ(playback.passTicks, 3u * 200 + 40 + 2u * 400);
}

// Increments climb from point 0's absolute level: 8 V then +3 V reaches
// 11 V, which only the 40 V range plays.
TEST_F(PlaybackTest, IncrementsAboveTenVoltsPlayInTheFortyVoltRange) {
    ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
    const std::vector<ArbLineWaveform> waveforms = {Points({{0, 8.0}, {100e-9, 3.0}, {200e-9, -3.0}}, 1)};
    const std::vector<ViInt32> repeats = {1};
    const ViInt32 handle = Store(waveforms[0]);
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", &handle, repeats.data(), 1), VI_SUCCESS);
    CommitAndCheck(0, SequenceOutput(waveforms, repeats, PulseRequest{}.loadOhms), "increments to 11 V");
    EXPECT_TRUE(sim::PlayChannel(card, 0).range40);
}

// Random pulses and sequences, each built, committed and played back.
class PlaybackProperty : public PlaybackTest {
protected:
    std::mt19937_64 random{1213};

    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void RandomCalibration(int channel) {
        Calibration c;
        c.k10 = Uniform(0.98, 1.02);
        c.b10 = Uniform(-0.01, 0.01);
        c.k40 = Uniform(0.98, 1.02);
        c.b40 = Uniform(-0.03, 0.03);
        Calibrate(channel, c);
    }
    double RandomLoad() {
        const double loads[] = {50.0, 75.0, 1e6};
        return loads[Pick(0, 2)];
    }
};

// Every fifth pulse has an edge beyond 8 us: the 10 ns time base, with
// widths on a 10 ns grid and edges on an 8 ns grid, and a switch window
// anywhere in its first 10 us.
TEST_F(PlaybackProperty, RandomPulsesPlayAsConfigured) {
    int played = 0;
    for (int n = 0; n < 150; ++n) {
        const int channel = n % 2;
        const bool longEdges = n % 5 == 4;
        RandomCalibration(channel);
        PulseRequest pulse;
        pulse.loadOhms = RandomLoad();
        PulseShape& p = pulse.primary;
        p.base = Uniform(-3.0, 3.0);
        p.level = Uniform(-9.0, 9.0);
        p.delay = Pick(0, 80) * 2.5e-9;
        if (longEdges) {
            p.leadingEdge = Pick(1001, 1500) * 8e-9;
            p.trailingEdge = Pick(2, 1500) * 8e-9;
            p.width = std::ceil(1.25 * p.leadingEdge / 10e-9 + Pick(1, 50)) * 10e-9;
        } else {
            p.leadingEdge = Pick(5, 60) * 2e-9;
            p.trailingEdge = Pick(5, 60) * 2e-9;
            p.width = 1.25 * p.leadingEdge + Pick(5, 200) * 2.5e-9;
        }
        pulse.period = std::ceil((p.delay + p.width + 1.25 * p.trailingEdge) / 5e-9 + Pick(2, 100)) * 5e-9;
        pulse.count = Pick(1, 5);
        pulse.twoPulses = Pick(0, 1) != 0;
        pulse.additional = {
            Uniform(-1.0, 1.0), Uniform(-3.0, 3.0), p.delay + Pick(0, 100) * 2.5e-9, 40e-9, 10e-9, 10e-9};
        pulse.switchSync = Pick(0, 1) != 0;
        pulse.switchNormal = Pick(0, 1) != 0;
        pulse.switchDelay = Pick(0, longEdges ? 4000 : 40) * 2.5e-9;
        pulse.switchWidth = Pick(0, longEdges ? 4000 : 80) * 2.5e-9;
        Configure(channel, pulse);
        if (Vorpel_CreatePulseWaveform(vi, List(channel)) != VI_SUCCESS) {
            continue;  // a pulse the card cannot play; the builder's own tests cover why
        }
        ++played;
        CommitAndCheck(channel, PulseOutput(pulse), "pulse " + std::to_string(n));
        EXPECT_EQ(sim::PlayChannel(card, channel).timeBase10ns, longEdges) << "pulse " << n;
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(played, 75);
}

ArbLineWaveform RandomWaveform(std::mt19937_64& random, int points) {
    std::uniform_real_distribution<double> level(-4.0, 4.0);
    std::uniform_int_distribution<int> steps(2, 40);  // 20 to 400 ns
    const bool increments = random() % 3 == 0;
    const bool durations = random() % 3 == 0;
    ArbLineWaveform waveform{};
    waveform.LevelMode = increments ? 1 : 0;
    waveform.TimeMode = durations ? 1 : 0;
    waveform.PointCount = points;
    double time = 0.0;
    double absolute = level(random) * 0.5;
    waveform.Points[0].Level = absolute;
    waveform.Points[0].Marker = static_cast<uint16_t>(random() % 2);
    for (int j = 1; j < points; ++j) {
        const double duration = steps(random) * 10e-9;
        time += duration;
        const double next = level(random) * 0.5;
        waveform.Points[j].Time = durations ? duration : time;
        waveform.Points[j].Level = increments ? next - absolute : next;
        waveform.Points[j].Marker = static_cast<uint16_t>(random() % 2);
        absolute = next;
    }
    return waveform;
}

TEST_F(PlaybackProperty, RandomSequencesPlayAsStored) {
    int played = 0;
    for (int n = 0; n < 120; ++n) {
        const int channel = n % 2;
        const char* list = List(channel);
        ASSERT_EQ(Vorpel_ResetWithChannels(vi, list), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, list, VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
        RandomCalibration(channel);
        const double load = RandomLoad();
        Load(channel, load);
        const int entries = Pick(1, 6);
        std::vector<ArbLineWaveform> waveforms;
        std::vector<ViInt32> handles;
        std::vector<ViInt32> repeats;
        for (int e = 0; e < entries; ++e) {
            const ArbLineWaveform waveform = RandomWaveform(random, Pick(2, 30));
            ViInt32 handle = -1;
            if (Vorpel_CreateArbLineWaveform(vi, list, &waveform, &handle) != VI_SUCCESS) {
                continue;  // too steep or too large a swing for the card
            }
            waveforms.push_back(waveform);
            handles.push_back(handle);
            repeats.push_back(Pick(1, 4));
        }
        if (handles.empty()) {
            continue;
        }
        ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, list, handles.data(), repeats.data(),
                                               static_cast<ViInt32>(handles.size())),
                  VI_SUCCESS);
        ++played;
        CommitAndCheck(channel, SequenceOutput(waveforms, repeats, load), "sequence " + std::to_string(n));
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(played, 60);
}

}  // namespace
}  // namespace vorpel::testing
