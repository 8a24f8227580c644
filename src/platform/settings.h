#pragma once
// Settings the library takes from its environment. They are read here and
// nowhere else, so the list in the README stays complete.
#include <string>

namespace vorpel::platform {

// The password that unlocks external calibration: the value of
// VORPEL_EXTCAL_PASSWORD, or "739" when the variable is unset or empty (an
// empty password would let any empty argument through). Read afresh on every
// call, so a changed environment counts from the next open. It is a secret:
// never print or log it.
std::string ExtCalPassword();

}  // namespace vorpel::platform
