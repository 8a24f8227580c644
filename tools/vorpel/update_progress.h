#pragma once
// Progress of a firmware update, from the library's own progress lines: the
// erase of the whole update region (about four minutes, no lines), then one
// "while N tempLen T len L addr A" line per 256-byte page, then "Success".
// Pure: lines and elapsed times in, a fraction, a time left and a bar out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorpel::tool {

inline constexpr double kEraseSeconds = 242.0;  // 160 blocks, about 1.5 s each
inline constexpr double kPageSeconds = 0.6;
inline constexpr int64_t kPageBytes = 256;

// The page number of a progress line, nothing for any other line.
std::optional<int64_t> PageOfProgressLine(std::string_view line);

class UpdateEstimate {
public:
    explicit UpdateEstimate(int64_t imageBytes);

    // A progress line arrived `elapsed` seconds after the start.
    void PageDone(int64_t page, double elapsed);
    void Finished() { finished_ = true; }

    double Fraction(double elapsed) const;
    // Seconds left: the erase's remaining time by the clock, then the pages
    // left at the pace measured so far (the nominal pace before the first
    // page ends).
    double SecondsLeft(double elapsed) const;
    int64_t Pages() const { return pages_; }

private:
    int64_t pages_;
    int64_t pagesDone_ = 0;
    double firstPageAt_ = -1.0;  // when the first page line came (the erase is over by then)
    double lastPageAt_ = 0.0;
    bool finished_ = false;
};

// "[#########...........]  42%  3:12 left"
std::string ProgressBar(double fraction, double secondsLeft, int width);

}  // namespace vorpel::tool
