// The output fit and the monitor-ADC fit: worked examples, the bounds of the
// ADC fit, and the defaults for blocks that give no line.
#include "calibration/coefficient_fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorpel {
namespace {

void ExpectCoefficients(const RangeCoefficients& actual, const RangeCoefficients& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.k10, expected.k10, 1e-12);
    EXPECT_NEAR(actual.b10, expected.b10, 1e-12);
    EXPECT_NEAR(actual.k40, expected.k40, 1e-12);
    EXPECT_NEAR(actual.b40, expected.b40, 1e-12);
}

CalibrationValues Affine(const CalibrationValues& x, double k, double b) {
    CalibrationValues y{};
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = k * x[i] + b;
    }
    return y;
}

struct OutputCase {
    const char* name;
    CalibrationValues measured;
    RangeCoefficients expected;
};

TEST(OutputFit, WorkedExamples) {
    const double erased = -0.000001;  // what an erased block (bytes FF) reads as
    const OutputCase cases[] = {
        {"exact nominal block", kNominalPoints, {1.0, 0.0, 1.0, 0.0}},
        {"10 V points 0.1 V low", {-10.1, 9.9, -0.1, -40.0, 40.0, 0.0}, {1.0, 0.1, 1.0, 0.0}},
        {"40 V stage at half gain", {-10.0, 10.0, 0.0, -20.0, 20.0, 0.0}, {1.0, 0.0, 2.0, 0.0}},
        // A stage that turns u into (u - b) / k measures (P - b) / k at
        // nominal point P; the fit gives k and b back.
        {"stage k 1.02, b -0.05 in both ranges",
         Affine(kNominalPoints, 1.0 / 1.02, 0.05 / 1.02),
         {1.02, -0.05, 1.02, -0.05}},
        {"erased block", {erased, erased, erased, erased, erased, erased}, {1.0, 0.0, 1.0, 0.0}},
        {"equal 40 V values only", {-9.0, 11.0, 1.0, 5.0, 5.0, 5.0}, {1.0, -1.0, 1.0, 0.0}},
        {"positive end equal to zero", {-10.0, 0.0, 0.0, -40.0, 40.0, 0.0}, {1.0, 0.0, 1.0, 0.0}},
    };
    for (const OutputCase& c : cases) {
        const RangeCoefficients fit = FitOutputCoefficients(c.measured);
        ExpectCoefficients(fit, c.expected, c.name);
        EXPECT_TRUE(std::isfinite(fit.k10) && std::isfinite(fit.b10) && std::isfinite(fit.k40) &&
                    std::isfinite(fit.b40))
            << c.name;
    }
}

struct AdcCase {
    const char* name;
    CalibrationValues readings;
    CalibrationValues truth;
    RangeCoefficients expected;
};

TEST(AdcFit, BoundsAndDefaults) {
    const CalibrationValues& p = kNominalPoints;
    const CalibrationValues flat = {3.0, 3.0, 3.0, 3.0, 3.0, 3.0};
    // The 10 V readings' positive half twice too steep for the truth: slope
    // of that half 2.5.
    const CalibrationValues steep10 = {-10.0, 4.0, 0.0, -40.0, 40.0, 0.0};
    const AdcCase cases[] = {
        {"readings equal to the truth", p, p, {1.0, 0.0, 1.0, 0.0}},
        {"gain 1.01 and offset 0.02", p, Affine(p, 1.01, 0.02), {1.01, 0.02, 1.01, 0.02}},
        {"gain 2 and offset 1 are still accepted", p, Affine(p, 2.0, 1.0), {2.0, 1.0, 2.0, 1.0}},
        {"offset beyond 1 V", p, Affine(p, 1.0, 1.5), {1.0, 0.0, 1.0, 0.0}},
        {"negative slope", p, Affine(p, -1.0, 0.0), {1.0, 0.0, 1.0, 0.0}},
        {"one half of 10 V above slope 2", steep10, p, {1.0, 0.0, 1.0, 0.0}},
        {"undefined slope: all readings and truths equal", flat, flat, {1.0, 0.0, 1.0, 0.0}},
        {"infinite slope: readings equal, truths differ", flat, p, {1.0, 0.0, 1.0, 0.0}},
    };
    for (const AdcCase& c : cases) {
        ExpectCoefficients(FitAdcCoefficients(c.readings, c.truth), c.expected, c.name);
    }
}

TEST(AdcFit, ARangeOutOfBoundsDoesNotDisturbTheOther) {
    // 10 V readings too steep on their positive half; the 40 V readings read
    // 0.5 % high with 10 mV of offset.
    CalibrationValues readings = {-10.0, 4.0, 0.0, 0.0, 0.0, 0.0};
    for (size_t i = 3; i < 6; ++i) {
        readings[i] = 1.005 * kNominalPoints[i] + 0.01;
    }
    const RangeCoefficients fit = FitAdcCoefficients(readings, kNominalPoints);
    EXPECT_EQ(fit.k10, 1.0);
    EXPECT_EQ(fit.b10, 0.0);
    EXPECT_NEAR(fit.k40, 1.0 / 1.005, 1e-12);
    EXPECT_NEAR(fit.b40, -0.01 / 1.005, 1e-12);
}

TEST(AdcFit, HalvesOfARangeAreAveraged) {
    // Negative half gain 1.0, positive half gain 1.2, both through (0, 0.1).
    const CalibrationValues readings = {-10.0, 10.0, 0.0, -40.0, 40.0, 0.0};
    const CalibrationValues truth = {-9.9, 12.1, 0.1, -40.0, 40.0, 0.0};
    const RangeCoefficients fit = FitAdcCoefficients(readings, truth);
    EXPECT_NEAR(fit.k10, 1.1, 1e-12);
    EXPECT_NEAR(fit.b10, 0.1, 1e-12);
    EXPECT_NEAR(fit.k40, 1.0, 1e-12);
    EXPECT_NEAR(fit.b40, 0.0, 1e-12);
}

}  // namespace
}  // namespace vorpel
