// End to end on the simulated card: a pulse or a sequence is configured,
// built and committed through the exports, and the card's pattern player,
// reading only the card's memories, must play the points that were asked
// for. Calibration and load are set alike on both sides, as they are when
// the driver's coefficients come from the card's own flash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/session_table.h"
#include "pattern_player.h"
#include "playback/playback_check.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

struct Calibration {
    double k10 = 1.0;
    double b10 = 0.0;
    double k40 = 1.0;
    double b40 = 0.0;
};

class PlaybackTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        ASSERT_EQ(Vorpel_ResetWithChannels(vi, ""), VI_SUCCESS);
        Calibrate(0, Calibration{});
        Calibrate(1, Calibration{});
    }

    void Calibrate(int channel, const Calibration& c) {
        ChannelContext& context = Channel(channel);
        context.g_KB_10V_k_single = c.k10;
        context.g_KB_10V_b_single = c.b10;
        context.g_KB_40V_k_single = c.k40;
        context.g_KB_40V_b_single = c.b40;
        card.SetAnalogStage(channel, false, c.k10, c.b10);
        card.SetAnalogStage(channel, true, c.k40, c.b40);
    }

    // The download's trace lines are not what these tests look at.
    testing::CapturedTrace quiet_;

    void Load(int channel, double ohms) {
        ASSERT_EQ(Vorpel_ConfigureOutputImpedance(vi, channel == 0 ? "0" : "1", ohms), VI_SUCCESS);
        card.SetLoad(channel, ohms);
    }

    void Real(ViAttr id, double value, const char* channels = "0") {
        ASSERT_EQ(Vorpel_SetAttributeViReal64(vi, channels, id, value), VI_SUCCESS);
    }

    void CommitAndCheck(int channel, const std::string& what) {
        const char* list = channel == 0 ? "0" : "1";
        ASSERT_EQ(Vorpel_CommitWithChannels(vi, list), VI_SUCCESS) << what;
        testing::ExpectPlaysAsRequested(Channel(channel), sim::PlayChannel(card, channel), card.Load(channel), what);
    }

    int32_t Store(const ArbLineWaveform& waveform, const char* channels = "0") {
        ViInt32 handle = -1;
        EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi, channels, &waveform, &handle), VI_SUCCESS);
        return handle;
    }
};

TEST_F(PlaybackTest, DefaultPulse) {
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    CommitAndCheck(0, "default pulse");
    const sim::ChannelPlayback playback = sim::PlayChannel(card, 0);
    EXPECT_FALSE(playback.timeBase10ns);
    EXPECT_EQ(playback.patterns.at(0).ticks, 800u);  // the 2 us period
}

TEST_F(PlaybackTest, DoublePulseWithSwitchWindowOnChannelOne) {
    ASSERT_EQ(Vorpel_ConfigurePulseType(vi, "1", VORPEL_VAL_PULSE_TYPE_DOUBLE), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureAdditionalPulse(vi, "1", 0.0, -1.5, 900e-9, 300e-9, 20e-9, 40e-9), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "1", 0.25, 2.0, 102.5e-9, 407.5e-9, 10e-9, 14e-9), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulseSwitchSync(vi, "1", VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulseSwitchDelay(vi, "1", 50e-9), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulseSwitchWidth(vi, "1", 1.2e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulseCount(vi, "1", 3), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "1"), VI_SUCCESS);
    CommitAndCheck(1, "double pulse");
    EXPECT_EQ(sim::PlayChannel(card, 1).patterns.at(0).repeat, 3u);
}

TEST_F(PlaybackTest, LongEdgesStepTheCardEveryTenNanoseconds) {
    ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", -1.0, 3.0, 1e-6, 40e-6, 10e-6, 12e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", 100e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    ASSERT_EQ(Channel(0).TimeBase10ns, 1u);
    CommitAndCheck(0, "long edges");
    EXPECT_TRUE(sim::PlayChannel(card, 0).timeBase10ns);
}

TEST_F(PlaybackTest, FortyVoltRangePulseIntoFiftyOhms) {
    Calibration c;
    c.k40 = 1.02;
    c.b40 = -0.01;
    Calibrate(0, c);
    Load(0, 50.0);
    ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", -2.0, 9.0, 200e-9, 1e-6, 100e-9, 200e-9), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", 3e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    ASSERT_EQ(Channel(0).OutputRangeVolts, 40.0);
    CommitAndCheck(0, "40 V range into 50 ohm");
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
    const int32_t ramp = Store(Points({{0, 0.0}, {200e-9, 2.0}, {300e-9, 2.0}, {500e-9, -1.0}}));
    // Increments and durations: 1 V, then +0.5 V over 40 ns, -1.5 V over 60 ns.
    const int32_t steps = Store(Points({{0, 1.0}, {40e-9, 0.5}, {60e-9, -1.5}}, 1, 1));
    const int32_t flat = Store(Points({{0, -1.0}, {1e-6, -1.0}}));
    const ViInt32 handles[] = {ramp, steps, flat};
    const ViInt32 repeats[] = {3, 1, 2};
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", handles, repeats, 3), VI_SUCCESS);
    CommitAndCheck(0, "sequence");
    const sim::ChannelPlayback playback = sim::PlayChannel(card, 0);
    EXPECT_TRUE(playback.arbitraryMode);
    ASSERT_EQ(playback.patterns.size(), 3u);
    EXPECT_EQ(playback.passTicks, 3u * 200 + 40 + 2u * 400);
}

// Random pulses and sequences, each built, committed and played back.
class PlaybackProperty : public PlaybackTest {
protected:
    std::mt19937_64 random{1213};

    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void RandomSetup(int channel) {
        Calibration c;
        c.k10 = Uniform(0.98, 1.02);
        c.b10 = Uniform(-0.01, 0.01);
        c.k40 = Uniform(0.98, 1.02);
        c.b40 = Uniform(-0.03, 0.03);
        Calibrate(channel, c);
        const double loads[] = {50.0, 75.0, 1e6};
        Load(channel, loads[Pick(0, 2)]);
    }
};

TEST_F(PlaybackProperty, RandomPulsesPlayAsConfigured) {
    int played = 0;
    for (int n = 0; n < 150; ++n) {
        const int channel = n % 2;
        const char* list = channel == 0 ? "0" : "1";
        RandomSetup(channel);
        const double base = Uniform(-3.0, 3.0);
        const double level = Uniform(-9.0, 9.0);
        const double delay = Pick(0, 80) * 2.5e-9;
        const double lead = Pick(5, 60) * 2e-9;
        const double trail = Pick(5, 60) * 2e-9;
        const double width = 1.25 * lead + Pick(5, 200) * 2.5e-9;
        const double period = std::ceil((delay + width + 1.25 * trail) / 5e-9 + Pick(2, 100)) * 5e-9;
        ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, list, base, level, delay, width, lead, trail), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, list, period), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseCount(vi, list, Pick(1, 5)), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseType(vi, list, Pick(0, 1) != 0 ? VORPEL_VAL_PULSE_TYPE_DOUBLE : 0), VI_SUCCESS);
        const double extraDelay = delay + Pick(0, 100) * 2.5e-9;
        ASSERT_EQ(Vorpel_ConfigureAdditionalPulse(vi, list, 0.0, Uniform(-3.0, 3.0), extraDelay, 40e-9, 10e-9, 10e-9),
                  VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseSwitchSync(vi, list, static_cast<ViBoolean>(Pick(0, 1))), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseSwitchDelay(vi, list, Pick(0, 40) * 2.5e-9), VI_SUCCESS);
        if (Vorpel_CreatePulseWaveform(vi, list) != VI_SUCCESS) {
            continue;  // a pulse the card cannot play; the builder's own tests cover why
        }
        ++played;
        CommitAndCheck(channel, "pulse " + std::to_string(n));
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
    ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, "", VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
    int played = 0;
    for (int n = 0; n < 120; ++n) {
        const int channel = n % 2;
        const char* list = channel == 0 ? "0" : "1";
        ASSERT_EQ(Vorpel_ResetWithChannels(vi, list), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, list, VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
        RandomSetup(channel);
        const int entries = Pick(1, 6);
        std::vector<ViInt32> handles;
        std::vector<ViInt32> repeats;
        for (int e = 0; e < entries; ++e) {
            const ArbLineWaveform waveform = RandomWaveform(random, Pick(2, 30));
            ViInt32 handle = -1;
            if (Vorpel_CreateArbLineWaveform(vi, list, &waveform, &handle) != VI_SUCCESS) {
                continue;  // too steep or too large a swing for the card
            }
            handles.push_back(handle);
            repeats.push_back(Pick(0, 4));
        }
        if (handles.empty()) {
            continue;
        }
        ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, list, handles.data(), repeats.data(),
                                               static_cast<ViInt32>(handles.size())),
                  VI_SUCCESS);
        ++played;
        CommitAndCheck(channel, "sequence " + std::to_string(n));
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(played, 60);
}

}  // namespace
}  // namespace vorpel
