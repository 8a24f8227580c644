#include "hw/identity.h"

#include <cstdio>

namespace vorpel {

void FormatFirmwareVersion(uint32_t raw, char (&text)[kFirmwareVersionBytes]) {
    // Bits above 15 carry nothing about the version.
    const unsigned major = (raw >> 12) & 0xFu;
    const unsigned minor = (raw >> 4) & 0xFFu;
    const unsigned patch = raw & 0xFu;
    std::snprintf(text, sizeof text, "v%02u.%02u.%02u", major, minor, patch);
}

double TemperatureFromRaw(uint32_t raw) {
    // A word with bit 31 set is a large reading, never a negative one.
    return static_cast<double>(raw) * 0.25 * 5.0 / 65535.0 / 2.96 / 0.01;
}

}  // namespace vorpel
