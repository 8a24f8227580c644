#pragma once
// The resource-name patterns of viFindRsrc: '?' matches any one character,
// '[abc]' / '[^abc]' / '[a-z]' one character of (or not of) a set, '*'
// any number and '+' one or more of what precedes it, '\' takes the next
// character literally; anything else matches itself, case ignored. So "?*"
// matches every name and "PXI?*INSTR" every PXI instrument. Alternation and
// groups ('|', '(', ')') are not offered.
#include <string_view>

namespace sim {

// False as well for a malformed pattern (an unclosed '[', a leading '*').
bool MatchesResourcePattern(std::string_view pattern, std::string_view name);

}  // namespace sim
