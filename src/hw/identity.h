#pragma once
// What the card says about itself: its firmware version and how warm it is.
// Pure functions of the raw register words.
#include <array>
#include <cstddef>
#include <cstdint>

#include "hw/register_map.h"

namespace vorpel {

// "v%02d.%02d.%02d" of major (bits 15..12), minor (bits 11..4) and patch
// (bits 3..0): at most 10 characters ("v15.255.15") and the NUL.
inline constexpr size_t kFirmwareVersionBytes = 11;
void FormatFirmwareVersion(uint32_t raw, char (&text)[kFirmwareVersionBytes]);

// The board's two temperature sensors, in the order they are reported.
inline constexpr std::array<reg::Offset, 2> kTemperatureSensors = {reg::kTemperatureSensor0,
                                                                   reg::kTemperatureSensor1};

// Degrees Celsius of a temperature sensor's word, taken as unsigned.
double TemperatureFromRaw(uint32_t raw);

}  // namespace vorpel
