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

// Cuts bytes, as they arrive, into lines for a receiver, holding at most
// one line of at most maxLineChars + 1 characters. A line ends at "\n",
// "\r\n" or a "\r" alone, as the programs that write text save it (the
// last from old Mac programs and some instruments), and is handed on
// without its ending; one longer than maxLineChars is handed on cut to
// maxLineChars + 1 characters, so the receiver can tell and refuse it, and
// should it go on, the rest of that line is dropped.
class LineSplitter {
public:
    LineSplitter(size_t maxLineChars, const std::function<bool(std::string_view)>& line)
        : maxLineChars_(maxLineChars), line_(line) {}

    // False once the receiver has had enough.
    bool Feed(std::string_view bytes);
    // The last line when the input does not end with a line end.
    void Finish();

private:
    bool EndLine();

    size_t maxLineChars_;
    const std::function<bool(std::string_view)>& line_;
    std::string current_;
    bool skipping_ = false;
    bool afterCarriageReturn_ = false;  // a "\n" now ends nothing: it completes "\r\n"
};

// Feeds every line of the file at `path` to `line`, in order, as
// LineSplitter cuts them. `line` returns false to stop reading. Returns "" when the file was read
// (or the receiver stopped), else "PATH: what is wrong".
std::string ReadInputLines(const std::string& path, size_t maxLineChars,
                           const std::function<bool(std::string_view)>& line, int writerWaitMs = kWriterWaitMs);

}  // namespace vorpel::tool
