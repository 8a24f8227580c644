#pragma once
// A bare number typed for a time or a level ("--width 500") is read in
// seconds or volts; when that lands outside what the card takes at all and
// a smaller unit would not, it was most likely a unit left off. The tool's
// options and the panel's fields share this one reading.
#include <string>
#include <string_view>

#include "units.h"

namespace vorpel::tool {

// "read as 500 s, outside ...; did you mean 500ns, 500us or 500ms?" for
// `text` given to the option or field `name` ("width", "width2", "level"),
// empty when the text has a unit, is within range, or the name has no range.
std::string OptionSlip(std::string_view name, std::string_view text, Quantity quantity);

}  // namespace vorpel::tool
