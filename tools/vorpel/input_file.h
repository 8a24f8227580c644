#pragma once
// A file the user names as input, read without ever hanging the tool on it
// and without holding more than one line of it at a time.
//
// Opening never blocks: the file is opened non-blocking and must be a
// regular file or a FIFO (a pipe, /dev/stdin fed by one); a directory, a
// device such as /dev/zero or a socket is refused. A FIFO that has no
// writer is given kWriterWaitMs for one to appear and is then refused; once
// a writer holds it, it is read as long as the writer keeps it open.
#include <functional>
#include <string>
#include <string_view>

namespace vorpel::tool {

inline constexpr int kWriterWaitMs = 1000;

// Feeds every line of the file at `path` to `line`, without its '\n', in
// order; a line longer than maxLineChars is handed on cut to
// maxLineChars + 1 characters, so the receiver can tell and refuse it.
// `line` returns false to stop reading. Returns "" when the file was read
// (or the receiver stopped), else "PATH: what is wrong".
std::string ReadInputLines(const std::string& path, size_t maxLineChars,
                           const std::function<bool(std::string_view)>& line, int writerWaitMs = kWriterWaitMs);

}  // namespace vorpel::tool
