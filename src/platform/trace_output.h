#pragma once
// The operating-system half of the trace sink, one file per OS: a trace file
// whose opening never waits, and writes that neither wait long nor end the
// process. Failures come back as errno values, for the sink to report.
#include <cstdio>
#include <string_view>

namespace vorpel::platform {

// How long one line may wait for a trace file that is not taking it (a FIFO
// whose reader stopped reading) before its write counts as failed.
inline constexpr int kTraceWriteWaitMs = 1000;

// Opens `path` for appending, creating it when missing, without waiting for
// anything: a FIFO that nobody reads is refused at once. A handle, or -1
// with *error set.
int OpenTraceFile(const char* path, int* error);
void CloseTraceFile(int handle);

// Writes all of `text` to a trace file: 0, or the error that stopped it. A
// reader that went away is an error here (the process gets no signal), and
// a reader that stops reading one after kTraceWriteWaitMs.
int WriteTraceFile(int handle, std::string_view text);

// Writes and flushes `text` on a standard stream, through the stream so the
// lines keep their order with the program's own: 0, or the error. A reader
// that went away is an error here, never a signal.
int WriteTraceStream(std::FILE* stream, std::string_view text);

}  // namespace vorpel::platform
