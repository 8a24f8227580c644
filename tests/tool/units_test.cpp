#include "units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorpel::tool {
namespace {

struct QuantityCase {
    const char* text;
    Quantity quantity;
    double value;
};

TEST(ParseQuantityTest, ReadsNumbersWithTheirUnits) {
    const QuantityCase cases[] = {
        {"500ns", Quantity::Time, 500e-9},     {"500 ns", Quantity::Time, 500e-9}, {"2us", Quantity::Time, 2e-6},
        {"2\xC2\xB5s", Quantity::Time, 2e-6},  {"1.5ms", Quantity::Time, 1.5e-3}, {"1e-6", Quantity::Time, 1e-6},
        {"3s", Quantity::Time, 3.0},           {".5us", Quantity::Time, 0.5e-6},  {"2.5", Quantity::Voltage, 2.5},
        {"-1.2V", Quantity::Voltage, -1.2},    {"+250mV", Quantity::Voltage, 0.25}, {" 4 V ", Quantity::Voltage, 4.0},
        {"50ohm", Quantity::Resistance, 50.0}, {"1k", Quantity::Resistance, 1e3}, {"1M", Quantity::Resistance, 1e6},
        {"2.2E3", Quantity::Resistance, 2200.0},
    };
    for (const QuantityCase& c : cases) {
        const ParsedNumber parsed = ParseQuantity(c.text, c.quantity);
        ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.error;
        EXPECT_NEAR(parsed.value, c.value, std::fabs(c.value) * 1e-12) << c.text;
    }
}

struct BadCase {
    const char* text;
    Quantity quantity;
    const char* message;  // a part of the message the user reads
};

TEST(ParseQuantityTest, RefusesMalformedInputWithAClearMessage) {
    const BadCase cases[] = {
        {"", Quantity::Time, "not a number"},
        {"abc", Quantity::Time, "\"abc\": not a number; expected a time"},
        {"ns", Quantity::Time, "not a number"},
        {"nan", Quantity::Voltage, "not a number"},
        {"inf", Quantity::Voltage, "not a number"},
        {"0x10", Quantity::Voltage, "\"x10\" is not a unit of a voltage"},
        {"5xs", Quantity::Time, "\"xs\" is not a unit of a time"},
        {"500nss", Quantity::Time, "\"nss\" is not a unit"},
        {"1..2", Quantity::Time, "\".2\" is not a unit"},
        {"2.5V", Quantity::Time, "\"V\" is not a unit of a time"},
        {"2us", Quantity::Voltage, "\"us\" is not a unit of a voltage"},
        {"1e999", Quantity::Time, "too large"},
        {"1e308M", Quantity::Resistance, "too large"},
        {"-", Quantity::Voltage, "not a number"},
        {"1 2", Quantity::Voltage, "\"2\" is not a unit"},
    };
    for (const BadCase& c : cases) {
        const ParsedNumber parsed = ParseQuantity(c.text, c.quantity);
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << c.text << " gave: " << parsed.error;
    }
}

// A bare number outside what the card takes, that a smaller unit would
// bring within it, is named with the units that would; anything else is
// left to the other checks.
TEST(BareNumberSlipTest, SuggestsTheUnitsThatBringABareNumberWithinRange) {
    struct Case {
        const char* text;
        Quantity quantity;
        double least, most;
        const char* message;  // "" for no slip
    };
    const Case cases[] = {
        {"500", Quantity::Time, 12.5e-9, 10.0,
         "read as 500 s, outside the card's 12.5 ns..10 s; did you mean 500ns, 500us or 500ms?"},
        {" 0.5 ", Quantity::Time, 10e-9, 0.4, "read as 500 ms, outside the card's 10 ns..400 ms; did you mean 0.5us or 0.5ms?"},
        {"20", Quantity::Time, 40e-9, 10.0, "did you mean 20us or 20ms?"},
        {"-500", Quantity::Voltage, -40.0, 40.0, "read as -500 V, outside the card's -40 V..40 V; did you mean -500mV?"},
        {"5", Quantity::Time, 12.5e-9, 10.0, ""},        // within range
        {"500ns", Quantity::Time, 12.5e-9, 10.0, ""},    // a unit was given
        {"500 s", Quantity::Time, 12.5e-9, 10.0, ""},    // ... even the base unit
        {"1e-12", Quantity::Time, 12.5e-9, 10.0, ""},    // no unit brings it within
        {"-1", Quantity::Time, 0.0, 9.999, ""},          // nor a negative time
        {"1e12", Quantity::Time, 40e-9, 10.0, ""},       // too large in every unit
        {"abc", Quantity::Time, 0.0, 1.0, ""},           // no number: ParseQuantity's to refuse
        {"2000", Quantity::Resistance, 0.0, 1000.0, ""}, // no smaller unit of ohms
    };
    for (const Case& c : cases) {
        const std::string slip = BareNumberSlip(c.text, c.quantity, c.least, c.most);
        if (c.message[0] == '\0') {
            EXPECT_EQ(slip, "") << c.text;
        } else {
            EXPECT_NE(slip.find(c.message), std::string::npos) << c.text << " gave: " << slip;
        }
    }
}

TEST(ParseCountTest, TakesWholeNumbersWithinTheRangeOnly) {
    EXPECT_EQ(ParseCount("10", 1, 1000000).value, 10);
    EXPECT_EQ(ParseCount("1000000", 1, 1000000).value, 1000000);
    EXPECT_EQ(ParseCount("-1", -5, 5).value, -1);
    for (const char* bad : {"0", "1000001", "1.5", "1e3", "", "ten", "12a", "99999999999999999999999", "-"}) {
        const ParsedCount parsed = ParseCount(bad, 1, 1000000);
        EXPECT_FALSE(parsed.ok) << bad;
        EXPECT_FALSE(parsed.error.empty()) << bad;
    }
    EXPECT_NE(ParseCount("0", 1, 10).error.find("out of range 1..10"), std::string::npos);
}

TEST(ParseCountTest, TheWholeInt64RangeWithoutSaturating) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(ParseCount("9223372036854775807", kMin, kMax).value, kMax);
    EXPECT_EQ(ParseCount("-9223372036854775808", kMin, kMax).value, kMin);
    EXPECT_EQ(ParseCount("00000000000000000000042", kMin, kMax).value, 42);
    for (const char* beyond : {"9223372036854775808", "9999999999999999999", "-9223372036854775809"}) {
        EXPECT_FALSE(ParseCount(beyond, kMin, kMax).ok) << beyond;
    }
}

TEST(FormatTest, PicksTheReadableUnit) {
    EXPECT_EQ(FormatTime(500e-9), "500 ns");
    EXPECT_EQ(FormatTime(2e-6), "2 us");
    EXPECT_EQ(FormatTime(0.0), "0 s");
    EXPECT_EQ(FormatTime(1.5), "1.5 s");
    EXPECT_EQ(FormatVolts(2.5), "2.5 V");
    EXPECT_EQ(FormatVolts(-0.25), "-250 mV");
    EXPECT_EQ(FormatOhms(50.0), "50 ohm");
    EXPECT_EQ(FormatOhms(1e3), "1 kohm");
    EXPECT_EQ(FormatOhms(2.2e3), "2.2 kohm");
    EXPECT_EQ(FormatOhms(1e6), "1 Mohm");
    EXPECT_EQ(FormatOhms(0.0), "0 ohm");
    EXPECT_EQ(FormatVolts(0.0), "0 V");
}

}  // namespace
}  // namespace vorpel::tool
