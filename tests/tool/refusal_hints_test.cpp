#include "refusal_hints.h"

#include <gtest/gtest.h>

#include <functional>

#include "vorpel.h"

namespace vorpel::tool {
namespace {

// "vorpel pulse" with no options.
PulseRequest DefaultPulse() {
    PulseRequest r;
    r.primary = {0.0, 0.5, 0.0, 500e-9, 100e-9, 100e-9};
    r.additional = {0.0, 0.5, 700e-9, 500e-9, 100e-9, 100e-9};
    r.period = 2e-6;
    r.load = 1e6;
    return r;
}

struct PulseCase {
    const char* name;
    std::function<void(PulseRequest&)> ask;
    long status;          // what the library returned
    const char* because;  // a part of the explanation; "" for none
};

TEST(RefusalHintsTest, APulseRefusalNamesTheValueAndTheLimit) {
    const PulseCase cases[] = {
        {"period shorter than the pulse", [](PulseRequest& r) { r.primary.width = 3e-6; }, VORPEL_ERROR_INVALID_VALUE,
         "--period 2 us is shorter than the pulse, which ends at --delay 0 s + --width 3 us + 1.25 x --trail 100 ns = "
         "3.125 us"},
        {"the additional pulse's own options",
         [](PulseRequest& r) {
             r.isDouble = true;
             r.additional.width = 2e-6;
         },
         VORPEL_ERROR_INVALID_VALUE, "which ends at --delay2 700 ns + --width2 2 us + 1.25 x --trail2 100 ns"},
        {"level beyond 40 V", [](PulseRequest& r) { r.primary.level = 45.0; }, VORPEL_ERROR_VOLTAGE_RANGE,
         "--level 45 V is 45 V open circuit, beyond the card's +-40 V"},
        {"the load doubles the level",
         [](PulseRequest& r) {
             r.load = 50.0;
             r.primary.base = -30.0;
         },
         VORPEL_ERROR_VOLTAGE_RANGE, "--base -30 V is -60 V open circuit (x 2 = 1 + 50 ohm / 50 ohm load)"},
        {"load out of range", [](PulseRequest& r) { r.load = 2e6; }, VORPEL_ERROR_RESISTANCE_RANGE,
         "--load 2 Mohm is outside the card's range"},
        {"negative delay", [](PulseRequest& r) { r.primary.delay = -1e-6; }, VORPEL_ERROR_TIME_RELATION,
         "--delay -1 us is negative"},
        {"off the grid", [](PulseRequest& r) { r.primary.width = 501e-9; }, VORPEL_ERROR_TIME_RESOLUTION,
         "--width 501 ns is not a whole multiple of 2.5 ns"},
        {"off the coarse grid",
         [](PulseRequest& r) {
             r.primary.lead = 9e-6;
             r.primary.width = 20.0025e-6;
             r.period = 100e-6;
         },
         VORPEL_ERROR_TIME_RESOLUTION, "--width 20.0025 us is not a whole multiple of 10 ns (edges longer than 8 us"},
        {"width below the minimum", [](PulseRequest& r) { r.primary.width = 10e-9; }, VORPEL_ERROR_TIME_RELATION,
         "--width 10 ns is shorter than the card's 12.5 ns"},
        {"ramp longer than the width", [](PulseRequest& r) { r.primary.lead = 500e-9; }, VORPEL_ERROR_TIME_RELATION,
         "the leading ramp, 1.25 x --lead 500 ns = 625 ns, is longer than --width 500 ns"},
        {"period beyond 10 s", [](PulseRequest& r) { r.period = 12.0; }, VORPEL_ERROR_TIME_RELATION,
         "--period 12 s is outside the card's 40 ns..10 s"},
        {"period too short for the amplitude",
         [](PulseRequest& r) {
             r.primary = {0.0, 30.0, 0.0, 25e-9, 10e-9, 10e-9};
             r.period = 50e-9;
         },
         VORPEL_ERROR_TIME_RELATION, "--period 50 ns is shorter than the 90 ns the card needs for 30 V"},
        {"edge below 10 ns", [](PulseRequest& r) { r.primary.trail = 8e-9; }, VORPEL_ERROR_TIME_RELATION,
         "--trail 8 ns is outside the card's 10 ns..0.4 s"},
        {"short period with a large amplitude",
         [](PulseRequest& r) {
             r.primary = {0.0, 21.0, 0.0, 40e-9, 20e-9, 20e-9};
             r.period = 100e-9;
         },
         VORPEL_ERROR_SHORT_PERIOD_VOLTAGE, "is 21 V open circuit, above the card's 20 V for a --period of 100 ns"},
        {"switch window off the ticks",
         [](PulseRequest& r) {
             r.switchWindow = true;
             r.switchDelay = 101e-9;
             r.switchWidth = 100e-9;
         },
         VORPEL_ERROR_TIME_RESOLUTION, "--switch-delay 101 ns is not a whole multiple of 2.5 ns"},
        // 20 V into 1 Mohm is 20.001 V open circuit: 20 ns of edge is just
        // too steep, the next step of the 2 ns grid is not.
        {"edge too steep", [](PulseRequest& r) { r.primary = {0.0, 20.0, 0.0, 500e-9, 10e-9, 100e-9}; },
         VORPEL_ERROR_TRANSITION_TIME,
         "--lead 10 ns ramps 20 V open circuit in 1.25 x 10 ns = 12.5 ns, 1.6 V per ns, steeper than the card's 0.8 V "
         "per ns: make it at least 22 ns"},
        // A double pulse plays the sum of its pulses.
        {"two pulses add up beyond 40 V",
         [](PulseRequest& r) {
             r.isDouble = true;
             r.primary.level = 25.0;
             r.additional = {0.0, 25.0, 200e-9, 500e-9, 100e-9, 100e-9};
         },
         VORPEL_ERROR_VOLTAGE_RANGE, "the two pulses add up to 50 V at 325 ns, 50 V open circuit, beyond the card's"},
        {"overlapping edges steeper together",
         [](PulseRequest& r) {
             r.isDouble = true;
             r.primary = {0.0, 10.0, 0.0, 500e-9, 16e-9, 100e-9};
             r.additional = r.primary;
         },
         VORPEL_ERROR_TRANSITION_TIME,
         "the two pulses' edges overlap from 0 s to 20 ns: the output changes by 20 V open circuit, 1 V per ns"},
        // The library's status decides: a check that raises another status
        // explains nothing, and a pulse every check passes neither.
        {"another status than the check's", [](PulseRequest& r) { r.primary.width = 501e-9; },
         VORPEL_ERROR_TIME_RELATION, ""},
        {"a pulse the checks pass", [](PulseRequest&) {}, VORPEL_ERROR_TRANSITION_TIME, ""},
    };
    for (const PulseCase& c : cases) {
        PulseRequest request = DefaultPulse();
        c.ask(request);
        const std::string why = ExplainPulseRefusal(request, c.status);
        if (c.because[0] == '\0') {
            EXPECT_EQ(why, "") << c.name;
        } else {
            EXPECT_NE(why.find(c.because), std::string::npos) << c.name << "\n  gave: " << why;
        }
    }
}

struct WaveformCase {
    const char* name;
    std::vector<WaveformPoint> points;
    double load;
    long status;
    const char* because;
};

TEST(RefusalHintsTest, AWaveformRefusalNamesTheStepOrLevelAndTheLimit) {
    const WaveformCase cases[] = {
        {"a step longer than the card's longest", {{0.0, 0.0}, {1e-6, 0.0}, {0.700001, 1.0}}, 1e6,
         VORPEL_ERROR_TRANSITION_TIME,
         "the step from 1 us to 700 ms (points 2 and 3) lasts 700 ms, longer than the card's longest step, "
         "0.67108863 s"},
        {"a step off the 10 ns grid", {{0.0, 0.0}, {25e-9, 1.0}}, 1e6, VORPEL_ERROR_TIME_RESOLUTION,
         "lasts 25 ns, not a whole multiple of the card's 10 ns"},
        {"a step shorter than 20 ns", {{0.0, 0.0}, {10e-9, 0.0}}, 1e6, VORPEL_ERROR_TRANSITION_TIME,
         "lasts 10 ns, shorter than the card's 20 ns"},
        {"a step too steep", {{0.0, 0.0}, {20e-9, 20.0}}, 1e6, VORPEL_ERROR_TRANSITION_TIME,
         "changes by 20 V open circuit in 20 ns, 1 V per ns, steeper than the card's 0.8 V per ns: give it at least "
         "30 ns"},
        {"a level beyond 40 V", {{0.0, 0.0}, {1e-6, 45.0}}, 1e6, VORPEL_ERROR_VOLTAGE_RANGE,
         "the level 45 V at 1 us (point 2) is 45 V open circuit"},
        {"a level the load doubles", {{0.0, 0.0}, {1e-6, 30.0}}, 50.0, VORPEL_ERROR_VOLTAGE_RANGE,
         "is 60 V open circuit (x 2 = 1 + 50 ohm / 50 ohm load)"},
        {"a short waveform's swing", {{0.0, -11.0}, {50e-9, 0.0}, {100e-9, 11.0}}, 1e6,
         VORPEL_ERROR_SHORT_PERIOD_VOLTAGE, "lasts 100 ns and swings 22 V open circuit, above the card's 20 V"},
        {"another status than the check's", {{0.0, 0.0}, {0.7, 1.0}}, 1e6, VORPEL_ERROR_TIME_RELATION, ""},
    };
    for (const WaveformCase& c : cases) {
        const std::string why = ExplainWaveformRefusal(c.points, c.load, c.status);
        if (c.because[0] == '\0') {
            EXPECT_EQ(why, "") << c.name;
        } else {
            EXPECT_NE(why.find(c.because), std::string::npos) << c.name << "\n  gave: " << why;
        }
    }
    EXPECT_EQ(ExplainSequenceRefusal({600, 500}, VORPEL_ERROR_TOO_MANY_POINTS),
              "the 2 waveforms hold 1100 points in all; the card plays at most 1024 in a sequence");
    EXPECT_EQ(ExplainSequenceRefusal({600, 424}, VORPEL_ERROR_TOO_MANY_POINTS), "");
}

TEST(RefusalHintsTest, AnImageRefusalNamesItsSizeAndTheLimit) {
    using Kind = ImageFacts::Kind;
    struct Case {
        ImageFacts image;
        long status;
        const char* why;
    };
    const Case cases[] = {
        {{Kind::Regular, 12u << 20}, VORPEL_ERROR_INVALID_VALUE,
         "i.bin holds 12 MiB (12582912 bytes), more than the card's update region of 10 MiB (10485760 bytes)"},
        {{Kind::Regular, 0}, VORPEL_ERROR_INVALID_VALUE, "i.bin is empty"},
        {{Kind::Directory, 4096}, VORPEL_ERROR_INVALID_VALUE, "i.bin is a directory, not an image file"},
        {{Kind::Device, 0}, VORPEL_ERROR_INVALID_VALUE, "i.bin is a device, not an image file"},
        {{Kind::Missing, 0}, VORPEL_ERROR_OPEN_FILE, "i.bin does not exist"},
        // An image of a size the card takes explains no refusal.
        {{Kind::Regular, 10u << 20}, VORPEL_ERROR_INVALID_VALUE, ""},
        {{Kind::Regular, 1024}, VORPEL_ERROR_OPEN_FILE, ""},
        // Nothing known of a file that could not be looked at.
        {{Kind::Unknown, 0}, VORPEL_ERROR_INVALID_VALUE, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExplainImageRefusal("i.bin", c.image, c.status), c.why);
    }
}

}  // namespace
}  // namespace vorpel::tool
