#pragma once
// A PXI resource name read as viParseRsrc reads it: "PXI", an optional
// board number, then parts separated by "::", none empty. The last part is
// the resource class when it is all letters ("PXI0::MEMACC",
// "PXI0::10::INSTR"); a name that ends in an address ("PXI0::10") is an
// instrument. Case is ignored; the class is given in capitals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct PxiResourceName {
    uint16_t board = 0;
    std::string resourceClass;
};

// nullopt for anything else, a board number beyond 16 bits included.
std::optional<PxiResourceName> ParsePxiResourceName(std::string_view name);

// Where a PXI instrument's name puts it on the bus: "PXI[bus]::device
// [::function]" or "PXI[board]::bus-device[.function]", the function 0
// when not given. nullopt for a name that places it otherwise (by chassis
// and slot) or not at all, or a number beyond 16 bits.
struct PxiAddress {
    uint16_t bus = 0;
    uint16_t device = 0;
    uint16_t function = 0;
};
std::optional<PxiAddress> ParsePxiAddress(std::string_view name);

}  // namespace sim
