// "vorpel update IMAGE": the firmware update with a progress bar and the
// time left, driven by the library's own progress lines, which the tool
// collects in a temporary file of its own (the library's standard output).
// Once it has begun, an update stopped part-way leaves the card without
// firmware: a signal is answered with that, and the update goes on. Whether
// the image will do is the library's decision alone, and it refuses an image
// before it touches the card, at once: so the bar appears once the library
// is still at work a moment later (erasing, which prints nothing for four
// minutes) or with its first progress line, and a refused image never shows
// one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "interrupt_watch.h"
#include "units.h"
#include "update_progress.h"

namespace vorpel::tool {

namespace {

using Clock = std::chrono::steady_clock;

// Refusing an image takes the library microseconds; still running after
// this long, it has taken the image and is erasing.
constexpr double kTakenAfterSeconds = 2.0;

// A line of the library's that never ends is dropped past this length
// rather than held.
constexpr size_t kMaxTraceLineBytes = 64 * 1024;

// Follows the trace file while the update runs and redraws the bar: in
// place on a terminal, else a line per tenth. Answers each signal that
// comes meanwhile.
class ProgressWatcher {
public:
    ProgressWatcher(int file, int64_t imageBytes, bool echo, const InterruptWatch& interrupts)
        : file_(file),
          estimate_(imageBytes),
          echo_(echo),
          terminal_(isatty(fileno(Out())) != 0),
          interrupts_(interrupts) {}

    void Start() {
        thread_ = std::thread([this] { Follow(); });
    }

    void Stop(bool succeeded) {
        stop_ = true;
        thread_.join();
        ReadNewLines();
        if (succeeded) {
            estimate_.Finished();
        }
        Draw(true);
    }

private:
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    void Follow() {
        while (!stop_) {
            ReadNewLines();
            AnswerSignals();
            Draw(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // The file has no name: read through its descriptor, at an offset of
    // this reader's own (the library writes through a copy of it).
    void ReadNewLines() {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = pread(file_, chunk, sizeof chunk, static_cast<off_t>(offset_))) > 0) {
            offset_ += static_cast<size_t>(got);
            pending_.append(chunk, static_cast<size_t>(got));
        }
        size_t start = 0;
        for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
            Take(std::string_view(pending_).substr(start, end - start));
            start = end + 1;
        }
        // What is left is a line still being written: read whole next time.
        pending_.erase(0, start);
        if (pending_.size() > kMaxTraceLineBytes) {
            pending_.clear();
        }
    }

    void Take(std::string_view line) {
        if (echo_) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        }
        if (const auto page = PageOfProgressLine(line)) {
            estimate_.PageDone(*page, Elapsed());
            accepted_ = true;
        }
    }

    void AnswerSignals() {
        const unsigned count = interrupts_.Count();
        if (count == answered_) {
            return;
        }
        answered_ = count;
        const long left = std::lround(estimate_.SecondsLeft(Elapsed()));
        std::fprintf(Out(),
                     "%svorpel update: %s: the update goes on: stopped part-way, it would leave the card without "
                     "firmware (about %ld:%02ld left)\n",
                     barInPlace_ ? "\n" : "", SignalName(interrupts_.Last()), left / 60, left % 60);
        std::fflush(Out());
    }

    void Draw(bool last) {
        const double elapsed = Elapsed();
        if (!accepted_ && elapsed < kTakenAfterSeconds) {
            return;
        }
        const double fraction = estimate_.Fraction(elapsed);
        const std::string bar = ProgressBar(fraction, estimate_.SecondsLeft(elapsed), 40);
        if (terminal_) {
            std::fprintf(Out(), "\r%s%s", bar.c_str(), last ? "\n" : "");
            barInPlace_ = !last;
        } else if (last || static_cast<int>(fraction * 10) > shownTenths_) {
            shownTenths_ = static_cast<int>(fraction * 10);
            std::fprintf(Out(), "%s\n", bar.c_str());
        }
        std::fflush(Out());
    }

    int file_;
    UpdateEstimate estimate_;
    bool echo_;
    bool terminal_;
    const InterruptWatch& interrupts_;
    unsigned answered_ = 0;    // the signals answered so far
    bool barInPlace_ = false;  // a bar drawn in place ends the terminal's line
    std::atomic<bool> stop_{false};
    Clock::time_point start_ = Clock::now();
    size_t offset_ = 0;
    std::string pending_;    // the start of a line still being written
    bool accepted_ = false;  // a page line came: the library took the image and erased the region
    int shownTenths_ = -1;
    std::thread thread_;
};

// The bar's whole: the image's size as the file system tells it (0 when it
// cannot; the library then refuses the image and says why).
int64_t ImageBytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

// The file that collects the library's progress lines, in TMPDIR: without
// a name from the start where the system allows (O_TMPFILE), else named and
// unlinked at once. Either way no way out of the tool, SIGKILL included,
// leaves it behind. -1 when none can be made.
int MakeTraceFile() {
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
#ifdef O_TMPFILE
    if (const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); fd >= 0) {
        return fd;
    }
#endif
    std::string path = folder + "/vorpel-update-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

// Closes the trace file on every way out of the command.
class TraceFile {
public:
    TraceFile() : fd_(MakeTraceFile()) {}
    ~TraceFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int RunUpdate(Context& context) {
    if (context.args.positionals.size() != 1) {
        std::fprintf(Out(), "error: vorpel update needs one IMAGE file (see vorpel update --help)\n");
        return kExitUsage;
    }
    const std::string& image = context.args.positionals.front();
    const int64_t bytes = ImageBytes(image);
    const TraceFile traceFile;
    if (traceFile.Get() < 0 || !RouteLibraryTrace(TraceRoute::ToFile, traceFile.Get())) {
        std::fprintf(Out(), "note: no progress bar (cannot collect the library's progress lines)\n");
        RouteLibraryTrace(context.trace ? TraceRoute::Shown : TraceRoute::Hidden);
    }
    // Watched from before the open to after the close: until the update
    // begins a signal stops the command; from then on it is answered.
    const InterruptWatch interrupts;
    CardSession card;
    if (const int failed = card.Open(context, false); failed != kExitOk) {
        return failed;
    }
    if (const int signal = interrupts.First(); signal != 0) {
        std::fprintf(Out(), "update not started: %s came before it began; the card is as it was\n", SignalName(signal));
        return kExitInterrupted;
    }
    std::fprintf(Out(), "updating %s from %s\n", Echoed(context.resource).c_str(), image.c_str());
    ProgressWatcher watcher(traceFile.Get(), bytes, context.trace, interrupts);
    watcher.Start();
    const ViStatus status = Vorpel_OnlineUpdate_U45(card.Handle(), image.c_str());
    watcher.Stop(status == VI_SUCCESS);
    // The library's refusals of an image come before the card is touched,
    // and say what was wrong with it.
    return Report("firmware update", status) ? kExitOk : kExitFailed;
}

}  // namespace vorpel::tool
