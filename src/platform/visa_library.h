#pragma once
// The operating-system half of the platform layer, one file per OS.
#include "platform/visa_abi.h"

namespace vorpel::platform {

// Loads the VISA shared library (VORPEL_VISA_LIBRARY, else the platform's
// standard name) and fills all six entry points. False, with nothing kept
// loaded, when the library or one of the entry points is missing.
bool LoadVisaLibrary(VisaFunctions& functions);

// An operating-system sleep as close to ms as the OS allows; 0 yields.
void SleepMilliseconds(unsigned ms);

}  // namespace vorpel::platform
