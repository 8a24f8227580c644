#pragma once
// Progress and trace lines. Their texts are part of the library's
// behaviour, so every line goes through this one function; where they go
// (standard output unless VORPEL_TRACE says otherwise) is up to the trace
// sink.
#include <functional>
#include <string_view>

namespace vorpel::platform {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void TraceLine(const char* format, ...);

// Test seam: receives every formatted line instead of standard output while
// set; pass an empty function to restore standard output.
void SetTraceSinkForTesting(std::function<void(std::string_view)> sink);

}  // namespace vorpel::platform
