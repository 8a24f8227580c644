#pragma once
// The secret every request must carry.
#include <string>
#include <string_view>

namespace vorpel::panel {

inline constexpr size_t kTokenBytes = 16;  // 128 bits

// kTokenBytes from the kernel's random source, as lower-case hex; empty
// when the source cannot be read in full (the panel then does not start:
// a guessable token is no token).
std::string NewToken();

// Equal, in a time that does not depend on where the texts first differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace vorpel::panel
