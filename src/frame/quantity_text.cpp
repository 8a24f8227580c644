#include "frame/quantity_text.h"

#include <cmath>
#include <cstdio>
#include <span>

namespace vorpel {

namespace {

struct Prefix {
    double scale;
    const char* unit;
};

constexpr Prefix kTimePrefixes[] = {{1.0, "s"}, {1e-3, "ms"}, {1e-6, "us"}, {1e-9, "ns"}, {1e-12, "ps"}};
constexpr Prefix kVoltPrefixes[] = {{1.0, "V"}, {1e-3, "mV"}};
constexpr Prefix kOhmPrefixes[] = {{1e6, "Mohm"}, {1e3, "kohm"}, {1.0, "ohm"}};

// The largest prefix the value reaches (a hair under counts, so 999.9 ns
// reads 1 us, not 999.9 ns), the smallest for tiny values, and the base
// unit for zero: "0 s", never "0 ps".
std::string WithPrefix(double value, std::span<const Prefix> prefixes, int digits) {
    const double magnitude = std::fabs(value);
    const Prefix* chosen = &prefixes.back();
    for (const Prefix& prefix : prefixes) {
        if (magnitude == 0.0 ? prefix.scale == 1.0 : magnitude >= prefix.scale * 0.9995) {
            chosen = &prefix;
            break;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.*g %s", digits, value / chosen->scale, chosen->unit);
    return text;
}

}  // namespace

std::string SecondsText(double seconds, int digits) { return WithPrefix(seconds, kTimePrefixes, digits); }

std::string VoltsText(double volts) { return WithPrefix(volts, kVoltPrefixes, 4); }

std::string OhmsText(double ohms) { return WithPrefix(ohms, kOhmPrefixes, 3); }

std::string QuotedText(std::string_view text, size_t shown) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, shown)) {
        quoted += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return quoted + (text.size() > shown ? "...\"" : "\"");
}

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

}  // namespace vorpel
