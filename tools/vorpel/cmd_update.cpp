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
#include <sys/stat.h>
#include <unistd.h>  // isatty: MinGW has it too

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <string_view>
#include <thread>

#include "background.h"
#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "interrupt_watch.h"
#include "units.h"
#include "update_log.h"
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
    ProgressWatcher(UpdateLog& log, int64_t imageBytes, bool echo, const InterruptWatch& interrupts)
        : log_(log),
          estimate_(imageBytes),
          echo_(echo),
          terminal_(isatty(fileno(Out())) != 0),
          interrupts_(interrupts) {}

    void Start() {
        thread_ = std::make_unique<Background>([this] { Follow(); });
    }

    void Stop(bool succeeded) {
        stop_ = true;
        thread_->Join();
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

    void ReadNewLines() {
        log_.ReadNew(pending_);
        size_t start = 0;
        for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
            std::string_view line = std::string_view(pending_).substr(start, end - start);
            // A library writing in text mode (Windows) ends its lines with CR LF.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            Take(line);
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

    UpdateLog& log_;
    UpdateEstimate estimate_;
    bool echo_;
    bool terminal_;
    const InterruptWatch& interrupts_;
    unsigned answered_ = 0;    // the signals answered so far
    bool barInPlace_ = false;  // a bar drawn in place ends the terminal's line
    std::atomic<bool> stop_{false};
    Clock::time_point start_ = Clock::now();
    std::string pending_;    // the start of a line still being written
    bool accepted_ = false;  // a page line came: the library took the image and erased the region
    int shownTenths_ = -1;
    std::unique_ptr<Background> thread_;
};

// The bar's whole: the image's size as the file system tells it (0 when it
// cannot; the library then refuses the image and says why).
int64_t ImageBytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

}  // namespace

int RunUpdate(Context& context) {
    if (context.args.positionals.size() != 1) {
        std::fprintf(Out(), "error: vorpel update needs one IMAGE file (see vorpel update --help)\n");
        return kExitUsage;
    }
    const std::string& image = context.args.positionals.front();
    const int64_t bytes = ImageBytes(image);
    UpdateLog log;
    if (log.WriteEnd() < 0 || !RouteLibraryTrace(TraceRoute::ToFile, log.WriteEnd())) {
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
    ProgressWatcher watcher(log, bytes, context.trace, interrupts);
    watcher.Start();
    const ViStatus status = Vorpel_OnlineUpdate_U45(card.Handle(), image.c_str());
    watcher.Stop(status == VI_SUCCESS);
    // The library's refusals of an image come before the card is touched,
    // and say what was wrong with it.
    return Report("firmware update", status) ? kExitOk : kExitFailed;
}

}  // namespace vorpel::tool
