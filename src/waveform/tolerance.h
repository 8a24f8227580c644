#pragma once
// Level and time comparisons with the dead band the whole driver shares:
// values computed from seconds and volts carry rounding noise far below
// anything the card can resolve, so differences within 1e-12 count as equal.
#include <cmath>
#include <initializer_list>

namespace vorpel {

inline constexpr double kTolerance = 1e-12;

// The sign of x with a dead band: 0 when |x| <= 1e-12, 1 when x > 1e-12,
// -1 when x < -1e-12. Exactly +-1e-12 counts as equal. NaN also gives 0, so
// callers refuse non-finite numbers before they compare them.
constexpr int CompareWithTolerance(double x) {
    if (x > kTolerance) {
        return 1;
    }
    if (x < -kTolerance) {
        return -1;
    }
    return 0;
}

// "a exceeds b by more than the tolerance".
constexpr bool Exceeds(double a, double b) { return CompareWithTolerance(a - b) == 1; }

inline bool AllFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

}  // namespace vorpel
