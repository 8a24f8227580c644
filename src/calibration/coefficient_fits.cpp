#include "calibration/coefficient_fits.h"

#include <cmath>

namespace vorpel {

namespace {

struct Line {
    double k;
    double b;
};

// Point indices of one range in a block: the negative end, the positive end
// and zero, and the range's full scale.
struct RangePoints {
    size_t negative;
    size_t positive;
    size_t zero;
    double fullScale;
};

constexpr RangePoints kRange10{0, 1, 2, 10.0};
constexpr RangePoints kRange40{3, 4, 5, 40.0};
constexpr Line kIdentity{1.0, 0.0};

// A zero divisor (an erased block reads the same value at every point) gives
// no line at all; the identity then keeps the output at its uncalibrated
// level instead of turning every level into a meaningless code.
Line FitOutputRange(const CalibrationValues& x, const RangePoints& r) {
    const double negativeSpan = x[r.negative] - x[r.zero];
    const double positiveSpan = x[r.positive] - x[r.zero];
    const double k = (r.fullScale / positiveSpan + (-r.fullScale) / negativeSpan) * 0.5;
    const double b =
        ((0.0 - x[r.zero] * (-r.fullScale) / negativeSpan) + (0.0 - x[r.zero] * r.fullScale / positiveSpan)) * 0.5;
    if (!std::isfinite(k) || !std::isfinite(b)) {
        return kIdentity;
    }
    return {k, b};
}

// Written so that NaN, which fails every comparison, is implausible too.
bool Plausible(const Line& line) { return line.k >= 0.0 && line.k <= 2.0 && line.b >= -1.0 && line.b <= 1.0; }

// Both halves of the range must look like a converter with a small error.
Line FitAdcRange(const CalibrationValues& x, const CalibrationValues& y, const RangePoints& r) {
    const double kPositive = (y[r.positive] - y[r.zero]) / (x[r.positive] - x[r.zero]);
    const Line positive{kPositive, y[r.zero] - x[r.zero] * kPositive};
    const double kNegative = (y[r.negative] - y[r.zero]) / (x[r.negative] - x[r.zero]);
    const Line negative{kNegative, y[r.zero] - x[r.zero] * kNegative};
    if (!Plausible(positive) || !Plausible(negative)) {
        return kIdentity;
    }
    return {(negative.k + positive.k) * 0.5, (negative.b + positive.b) * 0.5};
}

RangeCoefficients Combine(const Line& range10, const Line& range40) {
    return {range10.k, range10.b, range40.k, range40.b};
}

}  // namespace

RangeCoefficients FitOutputCoefficients(const CalibrationValues& measured) {
    return Combine(FitOutputRange(measured, kRange10), FitOutputRange(measured, kRange40));
}

RangeCoefficients FitAdcCoefficients(const CalibrationValues& readings, const CalibrationValues& truth) {
    return Combine(FitAdcRange(readings, truth, kRange10), FitAdcRange(readings, truth, kRange40));
}

}  // namespace vorpel
