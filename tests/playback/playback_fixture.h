#pragma once
// A session on the simulated card for playback tests: calibration and load
// set alike on the driver's side and the card's (as they are when the
// driver's coefficients come from the card's own flash), pulses configured
// through the exports from one request, and a commit followed by the
// comparison of what the card plays with that request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/playback_check.h"
#include "playback/request_model.h"
#include "support/sim_fixture.h"

namespace vorpel::testing {

struct Calibration {
    double k10 = 1.0;
    double b10 = 0.0;
    double k40 = 1.0;
    double b40 = 0.0;
};

class PlaybackTest : public OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        ASSERT_EQ(Vorpel_ResetWithChannels(vi, ""), VI_SUCCESS);
        for (int channel = 0; channel < 2; ++channel) {
            Calibrate(channel, Calibration{});
            Load(channel, PulseRequest{}.loadOhms);
        }
    }

    static const char* List(int channel) { return channel == 0 ? "0" : "1"; }

    void Calibrate(int channel, const Calibration& c) {
        ChannelContext& context = Channel(channel);
        context.g_KB_10V_k_single = c.k10;
        context.g_KB_10V_b_single = c.b10;
        context.g_KB_40V_k_single = c.k40;
        context.g_KB_40V_b_single = c.b40;
        card.SetAnalogStage(channel, false, c.k10, c.b10);
        card.SetAnalogStage(channel, true, c.k40, c.b40);
    }

    // The levels are given at this load, and the card drives it.
    void Load(int channel, double ohms) {
        ASSERT_EQ(Vorpel_ConfigureOutputImpedance(vi, List(channel), ohms), VI_SUCCESS);
        card.SetLoad(channel, ohms);
    }

    // Stores every value a pulse build reads, so the request is all the
    // build sees.
    void Configure(int channel, const PulseRequest& p) {
        const char* list = List(channel);
        const PulseShape& a = p.primary;
        const PulseShape& b = p.additional;
        Load(channel, p.loadOhms);
        ASSERT_EQ(
            Vorpel_ConfigurePrimaryPulse(vi, list, a.base, a.level, a.delay, a.width, a.leadingEdge, a.trailingEdge),
            VI_SUCCESS);
        ASSERT_EQ(
            Vorpel_ConfigureAdditionalPulse(vi, list, b.base, b.level, b.delay, b.width, b.leadingEdge, b.trailingEdge),
            VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseType(vi, list,
                                            p.twoPulses ? VORPEL_VAL_PULSE_TYPE_DOUBLE : VORPEL_VAL_PULSE_TYPE_SINGLE),
                  VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, list, p.period), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseCount(vi, list, p.count), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseSwitchSync(vi, list, p.switchSync ? VI_TRUE : VI_FALSE), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseSwitchNormal(vi, list, p.switchNormal ? VI_TRUE : VI_FALSE), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseSwitchDelay(vi, list, p.switchDelay), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseSwitchWidth(vi, list, p.switchWidth), VI_SUCCESS);
    }

    void BuildPulse(int channel, const PulseRequest& p) {
        Configure(channel, p);
        ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, List(channel)), VI_SUCCESS);
    }

    int32_t Store(const ArbLineWaveform& waveform, int channel = 0) {
        ViInt32 handle = -1;
        EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi, List(channel), &waveform, &handle), VI_SUCCESS);
        return handle;
    }

    void CommitAndCheck(int channel, const RequestedOutput& request, const std::string& what) {
        ASSERT_EQ(Vorpel_CommitWithChannels(vi, List(channel)), VI_SUCCESS) << what;
        ExpectPlaysAsRequested(request, card, channel, what);
    }

    // The download's trace lines are not what these tests look at.
    CapturedTrace quiet_;
};

}  // namespace vorpel::testing
