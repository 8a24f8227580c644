#pragma once
// Register accesses and pauses written as short lines, so a test can state a
// whole card protocol and compare it with what the simulated card saw.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "visa_system.h"

namespace vorpel::testing {

using Lines = std::vector<std::string>;

inline std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

inline Lines AccessLines(const std::vector<sim::TraceEntry>& trace) {
    Lines lines;
    for (const sim::TraceEntry& entry : trace) {
        switch (entry.call) {
            case sim::Call::In32:
                lines.push_back("read " + Hex(entry.offset));
                break;
            case sim::Call::Out32:
                lines.push_back("write " + Hex(entry.offset) + " " + Hex(entry.value));
                break;
            case sim::Call::Pause:
                lines.push_back("pause " + std::to_string(entry.value));
                break;
            default:
                break;
        }
    }
    return lines;
}

// A register read as the driver makes it: 1 ms before the access.
inline Lines ReadLines(uint32_t offset) { return {"pause 1", "read " + Hex(offset)}; }

// A write that reads back at once: the write, its read-back, 2 ms.
inline Lines VerifiedWriteLines(uint32_t offset, uint32_t value) {
    return {"write " + Hex(offset) + " " + Hex(value), "read " + Hex(offset), "pause 2"};
}

inline Lines PauseLines(unsigned ms) { return {"pause " + std::to_string(ms)}; }

inline Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace vorpel::testing
