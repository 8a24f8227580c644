#include "refusal_hints.h"

#include <gtest/gtest.h>

#include "vorpel.h"

namespace vorpel::tool {
namespace {

// The tool adds only what it knows, the option of the blamed attribute,
// and never shows a detail that belongs to another refusal.
TEST(RefusalHintsTest, TheLibrarysDetailGainsTheOptionOfItsAttribute) {
    const std::string width = "width 10 ns is shorter than the card's 12.5 ns";
    const struct {
        RefusalDetail detail;
        long status;
        std::string why;
    } cases[] = {
        {{VORPEL_ERROR_TIME_RELATION, VORPEL_ATTR_PRIMARY_PULSE_WIDTH, width},
         VORPEL_ERROR_TIME_RELATION,
         width + " (--width)"},
        {{VORPEL_ERROR_TIME_RELATION, VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH, "additional pulse " + width},
         VORPEL_ERROR_TIME_RELATION,
         "additional pulse " + width + " (--width2)"},
        {{VORPEL_ERROR_RESISTANCE_RANGE, VORPEL_ATTR_OUTPUT_IMPEDANCE, "load impedance 2 Mohm ..."},
         VORPEL_ERROR_RESISTANCE_RANGE,
         "load impedance 2 Mohm ... (--load)"},
        {{VORPEL_ERROR_TOO_MANY_POINTS, 0, "the 2 waveforms hold 1200 points"},
         VORPEL_ERROR_TOO_MANY_POINTS,
         "the 2 waveforms hold 1200 points"},
        // Stale or missing: the general hint stands.
        {{VORPEL_ERROR_TIME_RELATION, VORPEL_ATTR_PRIMARY_PULSE_WIDTH, width}, VORPEL_ERROR_TIME_RESOLUTION, ""},
        {{VORPEL_ERROR_TIME_RELATION, 0, ""}, VORPEL_ERROR_TIME_RELATION, ""},
        {{}, VI_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExplainRefusal(c.detail, c.status), c.why) << c.detail.text;
    }
}

TEST(RefusalHintsTest, EveryPulseAttributeHasTheOptionThatSetsIt) {
    const struct {
        unsigned attribute;
        const char* option;
    } cases[] = {
        {VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, "base"},
        {VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE, "trail"},
        {VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL, "level2"},
        {VORPEL_ATTR_ADDITIONAL_PULSE_DELAY, "delay2"},
        {VORPEL_ATTR_PULSE_PERIOD, "period"},
        {VORPEL_ATTR_PULSE_COUNT, "count"},
        {VORPEL_ATTR_PULSE_SWITCH_WIDTH, "switch-width"},
        {VORPEL_ATTR_OPERATION_MODE, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OptionFor(c.attribute), c.option) << c.attribute;
    }
}

}  // namespace
}  // namespace vorpel::tool
