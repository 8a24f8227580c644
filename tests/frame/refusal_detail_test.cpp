// Why a call was refused, as a caller reads it through Vorpel_GetErrorDetail:
// the status it belongs to, the attribute it blames and the numbers of the
// check that failed. Driven through the exports, as a user's program calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/sim_fixture.h"

namespace vorpel {
namespace {

struct Detail {
    ViStatus status = 0;
    ViAttr attribute = 0;
    std::string text;
    ViStatus sized = 0;  // what the sizing call returned
};

Detail ReadDetail(ViSession vi) {
    Detail detail;
    detail.sized = Vorpel_GetErrorDetail(vi, nullptr, nullptr, 0, nullptr);
    std::vector<ViChar> text(static_cast<size_t>(detail.sized > 0 ? detail.sized : 1), 'x');
    const ViInt32 size = static_cast<ViInt32>(text.size());
    EXPECT_EQ(Vorpel_GetErrorDetail(vi, &detail.status, &detail.attribute, size, text.data()), size);
    detail.text.assign(text.data(), strnlen(text.data(), text.size()));
    return detail;
}

class RefusalDetail : public testing::SimulatedCardTest {
public:
    void SetUp() override { vi = Open("", VI_TRUE); }

    ViStatus Pulse(double base, double level, double delay, double width, double lead, double trail,
                   double period = 2e-6, double load = 1e6) {
        EXPECT_EQ(Vorpel_ConfigureOutputImpedance(vi, "0", load), VI_SUCCESS);
        EXPECT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", base, level, delay, width, lead, trail), VI_SUCCESS);
        EXPECT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", period), VI_SUCCESS);
        return Vorpel_CreatePulseWaveform(vi, "0");
    }

    ViStatus DoublePulse(double level, double level2, double delay2, double lead2) {
        EXPECT_EQ(Vorpel_ConfigurePulseType(vi, "0", VORPEL_VAL_PULSE_TYPE_DOUBLE), VI_SUCCESS);
        EXPECT_EQ(Vorpel_ConfigureAdditionalPulse(vi, "0", 0.0, level2, delay2, 500e-9, lead2, 100e-9), VI_SUCCESS);
        return Pulse(0.0, level, 0.0, 500e-9, 100e-9, 100e-9, 2e-6);
    }

    ViStatus Store(std::vector<std::pair<double, double>> points, double load = 1e6) {
        EXPECT_EQ(Vorpel_ConfigureOutputImpedance(vi, "0", load), VI_SUCCESS);
        auto waveform = std::make_unique<ArbLineWaveform>();
        waveform->PointCount = static_cast<ViInt32>(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            waveform->Points[i].Time = points[i].first;
            waveform->Points[i].Level = points[i].second;
        }
        ViInt32 handle = -1;
        return Vorpel_CreateArbLineWaveform(vi, "0", waveform.get(), &handle);
    }

    ViSession vi = 0;
};

struct Case {
    const char* name;
    std::function<ViStatus(RefusalDetail&)> refused;
    ViStatus status;
    ViAttr attribute;
    std::vector<std::string> words;  // each must appear in the detail
};

TEST_F(RefusalDetail, EachCheckNamesItsValueAndLimit) {
    const Case cases[] = {
        {"period shorter than the pulse",
         [](RefusalDetail& t) { return t.Pulse(0, 1, 0, 3e-6, 100e-9, 100e-9, 2e-6); },
         VORPEL_ERROR_INVALID_VALUE,
         VORPEL_ATTR_PULSE_PERIOD,
         {"pulse period 2 us is shorter than the pulse, which ends at 3.125 us",
          "(delay 0 s + width 3 us + 1.25 x trailing edge 100 ns)"}},
        {"width below the card's least",
         [](RefusalDetail& t) { return t.Pulse(0, 1, 0, 10e-9, 10e-9, 10e-9); },
         VORPEL_ERROR_TIME_RELATION,
         VORPEL_ATTR_PRIMARY_PULSE_WIDTH,
         {"width 10 ns is shorter than the card's 12.5 ns"}},
        {"width off its grid",
         [](RefusalDetail& t) { return t.Pulse(0, 1, 0, 501e-9, 100e-9, 100e-9); },
         VORPEL_ERROR_TIME_RESOLUTION,
         VORPEL_ATTR_PRIMARY_PULSE_WIDTH,
         {"width 501 ns is not a whole multiple of 2.5 ns"}},
        {"level beyond 40 V at a 50 ohm load",
         [](RefusalDetail& t) { return t.Pulse(0, 25, 0, 500e-9, 100e-9, 100e-9, 2e-6, 50); },
         VORPEL_ERROR_VOLTAGE_RANGE,
         VORPEL_ATTR_PRIMARY_PULSE_LEVEL,
         {"level 25 V is 50 V open circuit (x 2 = 1 + 50 ohm / 50 ohm load)", "+-40 V"}},
        {"edge too steep",
         [](RefusalDetail& t) { return t.Pulse(0, 20, 0, 500e-9, 10e-9, 100e-9); },
         VORPEL_ERROR_TRANSITION_TIME,
         VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE,
         {"leading edge 10 ns ramps 20 V open circuit in 1.25 x 10 ns = 12.5 ns, 1.6 V per ns", "at least 22 ns"}},
        {"period too short for the amplitude",
         [](RefusalDetail& t) { return t.Pulse(0, 30, 0, 20e-9, 16e-9, 16e-9, 50e-9); },
         VORPEL_ERROR_TIME_RELATION,
         VORPEL_ATTR_PULSE_PERIOD,
         {"shorter than the 90 ns the card needs for 30 V"}},
        {"load out of range",
         [](RefusalDetail& t) { return t.Pulse(0, 1, 0, 500e-9, 100e-9, 100e-9, 2e-6, 2e6); },
         VORPEL_ERROR_RESISTANCE_RANGE,
         VORPEL_ATTR_OUTPUT_IMPEDANCE,
         {"load impedance 2 Mohm", "at most 1 Mohm"}},
        {"additional pulse named as such",
         [](RefusalDetail& t) { return t.DoublePulse(1, 1, 700e-9, 3e-9); },
         VORPEL_ERROR_TIME_RESOLUTION,
         VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE,
         {"additional pulse leading edge 3 ns is not a whole multiple of 2 ns"}},
        {"additional pulse's value not a number",
         [](RefusalDetail& t) { return t.DoublePulse(1, std::nan(""), 700e-9, 100e-9); },
         VORPEL_ERROR_INVALID_VALUE,
         VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL,
         {"additional pulse level is not a finite number"}},
        {"double pulse's sum beyond 40 V",
         [](RefusalDetail& t) { return t.DoublePulse(25, 25, 200e-9, 100e-9); },
         VORPEL_ERROR_VOLTAGE_RANGE,
         VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL,
         {"the two pulses add up to 50 V at", "beyond the card's +-40 V"}},
        {"pulse count",
         [](RefusalDetail& t) { return Vorpel_ConfigurePulseCount(t.vi, "0", 0); },
         VORPEL_ERROR_COUNT_RANGE,
         VORPEL_ATTR_PULSE_COUNT,
         {"pulse count 0 is outside the card's 1..1000000"}},
        {"waveform step too long",
         [](RefusalDetail& t) {
             return t.Store({{0, 0}, {1e-6, 0}, {0.701, 1}});
         },
         VORPEL_ERROR_TRANSITION_TIME,
         0,
         {"the step from 1 us to 701 ms (points 2 and 3) lasts 701 ms", "longest step, 0.67108863 s"}},
        {"waveform step too steep",
         [](RefusalDetail& t) {
             return t.Store({{0, 0}, {20e-9, 20}});
         },
         VORPEL_ERROR_TRANSITION_TIME,
         0,
         {"changes by 20 V open circuit in 20 ns", "give it at least 30 ns"}},
        {"waveform with one point",
         [](RefusalDetail& t) {
             return t.Store({{0, 0}});
         },
         VORPEL_ERROR_TOO_MANY_POINTS,
         0,
         {"the waveform has 1 points; the card takes 2..1024"}},
        {"sequence repeat count 0",
         [](RefusalDetail& t) {
             EXPECT_EQ(t.Store({{0, 0}, {1e-6, 1}}), VI_SUCCESS);
             const ViInt32 handles[] = {0};
             const ViInt32 repeats[] = {0};
             return Vorpel_CreateArbLineSequence(t.vi, "0", handles, repeats, 1);
         },
         VORPEL_ERROR_INVALID_VALUE,
         0,
         {"repeat count of entry 1 is 0", "1..2097151"}},
        {"operation mode",
         [](RefusalDetail& t) { return Vorpel_SetAttributeViInt32(t.vi, "0", VORPEL_ATTR_OPERATION_MODE, 7); },
         VORPEL_ERROR_INVALID_VALUE,
         VORPEL_ATTR_OPERATION_MODE,
         {"operation mode 7 is outside the card's 0..3"}},
        {"channel list one channel",
         [](RefusalDetail& t) { return Vorpel_SelfCalibration(t.vi, ""); },
         VORPEL_ERROR_DEVICE_NOT_FOUND,
         0,
         {"self-calibration takes exactly one channel; the list names 2"}},
        {"start without a waveform",
         [](RefusalDetail& t) { return Vorpel_InitiateWithChannels(t.vi, "1"); },
         VORPEL_ERROR_NO_WAVEFORM,
         0,
         {"channel 1 has no waveform to start"}},
        {"commit without a waveform",
         [](RefusalDetail& t) { return Vorpel_CommitWithChannels(t.vi, "1"); },
         VORPEL_ERROR_NO_WAVEFORM,
         0,
         {"channel 1: the channel has no waveform"}},
        {"missing image",
         [](RefusalDetail& t) { return Vorpel_OnlineUpdate_U45(t.vi, "/nonexistent/image.bin"); },
         VORPEL_ERROR_OPEN_FILE,
         0,
         {"\"/nonexistent/image.bin\" does not exist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vorpel_close(vi);
        vi = Open("", VI_TRUE);
        ASSERT_EQ(c.refused(*this), c.status);
        const Detail detail = ReadDetail(vi);
        EXPECT_EQ(detail.status, c.status);
        EXPECT_EQ(detail.attribute, c.attribute);
        EXPECT_EQ(detail.sized, static_cast<ViStatus>(detail.text.size() + 1));
        for (const std::string& words : c.words) {
            EXPECT_NE(detail.text.find(words), std::string::npos) << detail.text;
        }
    }
}

TEST_F(RefusalDetail, BelongsToTheLatestRefusalOnly) {
    const Detail none = ReadDetail(vi);
    EXPECT_EQ(none.sized, VI_SUCCESS);
    EXPECT_EQ(none.status, VI_SUCCESS);
    EXPECT_EQ(none.text, "");

    ASSERT_EQ(Pulse(0, 1, 0, 10e-9, 10e-9, 10e-9), VORPEL_ERROR_TIME_RELATION);
    // A success leaves the why of the refusal before it.
    ASSERT_EQ(Pulse(0, 1, 0, 500e-9, 100e-9, 100e-9), VI_SUCCESS);
    EXPECT_EQ(ReadDetail(vi).status, VORPEL_ERROR_TIME_RELATION);
    // The next refusal replaces it, also one not recorded as the last error.
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "1"), VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_EQ(ReadDetail(vi).status, VORPEL_ERROR_NO_WAVEFORM);
    ASSERT_EQ(Vorpel_ClearError(vi), VI_SUCCESS);
    EXPECT_EQ(ReadDetail(vi).sized, VI_SUCCESS);
    EXPECT_EQ(ReadDetail(vi).text, "");

    // A failure with no detail of its own (VISA's) leaves none behind.
    ASSERT_EQ(Pulse(0, 1, 0, 10e-9, 10e-9, 10e-9), VORPEL_ERROR_TIME_RELATION);
    visa.FailAtOffset(0x600188, static_cast<ViStatus>(0xBFFF0015u));
    EXPECT_LT(Vorpel_AbortWithChannels(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(ReadDetail(vi).status, VI_SUCCESS);
    EXPECT_EQ(ReadDetail(vi).text, "");
}

TEST_F(RefusalDetail, BufferRulesAreThoseOfGetError) {
    ASSERT_EQ(Pulse(0, 1, 0, 10e-9, 10e-9, 10e-9), VORPEL_ERROR_TIME_RELATION);
    ViStatus status = 0;
    ViAttr attribute = 0;
    EXPECT_EQ(Vorpel_GetErrorDetail(vi, &status, &attribute, -1, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_GetErrorDetail(vi, nullptr, &attribute, 8, nullptr), VORPEL_ERROR_INVALID_VALUE);
    char cut[8];
    EXPECT_EQ(Vorpel_GetErrorDetail(vi, &status, &attribute, sizeof cut, cut), 8);
    EXPECT_EQ(std::string(cut, sizeof cut), "width 10") << "a long text is cut without a NUL";
    EXPECT_EQ(Vorpel_GetErrorDetail(0, &status, &attribute, 0, nullptr), VORPEL_ERROR_DEVICE_NOT_FOUND);
}

}  // namespace
}  // namespace vorpel
