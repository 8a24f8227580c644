#pragma once
// The library's trace lines, followed while it runs: the only word of
// progress a commit, a self-calibration or an update gives is what it
// prints. The library writes them where VORPEL_TRACE names, chosen once per
// process; the panel names a FIFO of its own (mode 0600 in a private
// folder, both removed once the library has opened it) and reads it on a
// thread, so nothing grows and no file of the machine is involved.
#include <functional>
#include <string_view>

namespace vorpel::panel {

using TraceListener = std::function<void(std::string_view line)>;

// Sets the feed up, once per process, before the library's first line:
// false when it cannot (the lines then go nowhere and progress is judged by
// the clock alone). `echo` copies every line to standard error (--trace).
bool StartTraceFeed(bool echo);

// Every line from now on goes to `listener` (on the feed's thread) until
// another listener, or none, is set.
void ListenToTrace(TraceListener listener);

}  // namespace vorpel::panel
