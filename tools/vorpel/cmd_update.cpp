// "vorpel update IMAGE": the firmware update with a progress bar and the
// time left, driven by the library's own progress lines, which the tool
// collects through the VORPEL_TRACE setting in a file of its own. Whether
// the image will do is the library's decision alone, and it refuses an image
// before it touches the card, at once: so the bar appears once the library
// is still at work a moment later (erasing, which prints nothing for four
// minutes) or with its first progress line, and a refused image never shows
// one.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "refusal_hints.h"
#include "update_progress.h"

namespace vorpel::tool {

namespace {

using Clock = std::chrono::steady_clock;

// Refusing an image takes the library microseconds; still running after
// this long, it has taken the image and is erasing.
constexpr double kTakenAfterSeconds = 2.0;

// Follows the trace file while the update runs and redraws the bar: in
// place on a terminal, else a line per tenth.
class ProgressWatcher {
public:
    ProgressWatcher(std::string path, int64_t imageBytes, bool echo)
        : path_(std::move(path)), estimate_(imageBytes), echo_(echo), terminal_(isatty(fileno(Out())) != 0) {}

    void Start() { thread_ = std::thread([this] { Follow(); }); }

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
            Draw(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    void ReadNewLines() {
        std::ifstream file(path_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(offset_));
        std::string line;
        while (std::getline(file, line)) {
            if (file.eof()) {
                break;  // a line still being written: read it whole next time
            }
            offset_ += line.size() + 1;
            if (echo_) {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
            if (const auto page = PageOfProgressLine(line)) {
                estimate_.PageDone(*page, Elapsed());
                accepted_ = true;
            }
        }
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
        } else if (last || static_cast<int>(fraction * 10) > shownTenths_) {
            shownTenths_ = static_cast<int>(fraction * 10);
            std::fprintf(Out(), "%s\n", bar.c_str());
        }
        std::fflush(Out());
    }

    std::string path_;
    UpdateEstimate estimate_;
    bool echo_;
    bool terminal_;
    std::atomic<bool> stop_{false};
    Clock::time_point start_ = Clock::now();
    size_t offset_ = 0;
    bool accepted_ = false;  // a page line came: the library took the image and erased the region
    int shownTenths_ = -1;
    std::thread thread_;
};

ImageFacts FactsOf(const std::string& path) {
    using Kind = ImageFacts::Kind;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return {errno == ENOENT ? Kind::Missing : Kind::Unknown, 0};
    }
    const Kind kind = S_ISREG(info.st_mode)                             ? Kind::Regular
                      : S_ISDIR(info.st_mode)                           ? Kind::Directory
                      : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? Kind::Device
                                                                        : Kind::Other;
    return {kind, static_cast<uint64_t>(info.st_size)};
}

std::string MakeTraceFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/vorpel-update-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return {};
    }
    close(fd);
    return path;
}

}  // namespace

int RunUpdate(Context& context) {
    if (context.args.positionals.size() != 1) {
        std::fprintf(Out(), "error: vorpel update needs one IMAGE file (see vorpel update --help)\n");
        return kExitUsage;
    }
    const std::string& image = context.args.positionals.front();
    const ImageFacts facts = FactsOf(image);
    const auto bytes = static_cast<int64_t>(facts.bytes);
    const std::string traceFile = MakeTraceFile();
    if (traceFile.empty() || !RouteLibraryTrace(TraceRoute::ToFile, traceFile)) {
        std::fprintf(Out(), "note: no progress bar (cannot collect the library's progress lines)\n");
        RouteLibraryTrace(context.trace ? TraceRoute::Shown : TraceRoute::Hidden, {});
    }
    int result = kExitOk;
    {
        CardSession card;
        result = card.Open(context, false);
        if (result == kExitOk) {
            std::fprintf(Out(), "updating %s from %s\n", context.resource.c_str(), image.c_str());
            ProgressWatcher watcher(traceFile, bytes, context.trace);
            watcher.Start();
            const ViStatus status = Vorpel_OnlineUpdate_U45(card.Handle(), image.c_str());
            watcher.Stop(status == VI_SUCCESS);
            // The library's refusals of an image come before the card is
            // touched; the general hint for -4002 is about pulse values.
            std::string why = ExplainImageRefusal(image, facts, status);
            if (why.empty() && status == VORPEL_ERROR_INVALID_VALUE) {
                why = "give a regular, non-empty image file of at most 10 MiB";
            }
            result = Report("firmware update", status, why) ? kExitOk : kExitFailed;
        }
    }
    if (!traceFile.empty()) {
        unlink(traceFile.c_str());
    }
    return result;
}

}  // namespace vorpel::tool
