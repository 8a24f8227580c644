#pragma once
// Access to VISA. The library is loaded on first use: the path in
// VORPEL_VISA_LIBRARY, otherwise the platform's standard VISA library.
#include <functional>

#include "platform/visa_abi.h"

namespace vorpel::platform {

// 0 once the entry points are available, VI_ERROR_LIBRARY_NFOUND (a raw VISA
// status) when no usable library could be loaded. Retries on every call until
// it succeeds, so a library installed later is still found.
ViStatus LoadVisa();

// The entry points; only valid after LoadVisa() returned 0.
const VisaFunctions& Visa();

// Blocks the caller for ms milliseconds (an operating-system sleep, never a
// busy wait); 0 yields the processor.
void Pause(unsigned ms);

// Test seam: routes VISA calls to `visa` and pauses to `pause` until
// RestorePlatform() is called.
void InstallPlatformForTesting(const VisaFunctions& visa, std::function<void(unsigned)> pause);
void RestorePlatform();

}  // namespace vorpel::platform
