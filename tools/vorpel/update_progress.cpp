#include "update_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorpel::tool {

std::optional<int64_t> PageOfProgressLine(std::string_view line) {
    constexpr std::string_view kPrefix = "while ";
    const size_t at = line.find(kPrefix);
    if (at == std::string_view::npos || line.find("tempLen", at) == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string digits(line.substr(at + kPrefix.size(), 12));
    char* end = nullptr;
    const long long page = std::strtoll(digits.c_str(), &end, 10);
    if (end == digits.c_str() || page < 1) {
        return std::nullopt;
    }
    return page;
}

UpdateEstimate::UpdateEstimate(int64_t imageBytes)
    : pages_(std::max<int64_t>(0, (imageBytes + kPageBytes - 1) / kPageBytes)) {}

void UpdateEstimate::PageDone(int64_t page, double elapsed) {
    if (firstPageAt_ < 0.0) {
        firstPageAt_ = elapsed;
    }
    pagesDone_ = std::clamp<int64_t>(page, pagesDone_, pages_);
    lastPageAt_ = elapsed;
}

double UpdateEstimate::SecondsLeft(double elapsed) const {
    if (finished_) {
        return 0.0;
    }
    if (firstPageAt_ < 0.0) {
        return std::max(kEraseSeconds - elapsed, 0.0) + static_cast<double>(pages_) * kPageSeconds;
    }
    // The first page line comes as that page starts; pace from there on.
    const double pace =
        pagesDone_ > 1 ? (lastPageAt_ - firstPageAt_) / static_cast<double>(pagesDone_ - 1) : kPageSeconds;
    const double sinceLast = std::max(elapsed - lastPageAt_, 0.0);
    return std::max(static_cast<double>(pages_ - pagesDone_ + 1) * pace - sinceLast, 0.0);
}

double UpdateEstimate::Fraction(double elapsed) const {
    if (finished_) {
        return 1.0;
    }
    const double done = elapsed;
    const double total = done + SecondsLeft(elapsed);
    return total > 0.0 ? std::clamp(done / total, 0.0, 0.999) : 0.0;
}

std::string ProgressBar(double fraction, double secondsLeft, int width) {
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    width = std::max(width, 1);
    const int filled = static_cast<int>(fraction * width);
    const long seconds = std::isfinite(secondsLeft) ? std::lround(std::clamp(secondsLeft, 0.0, 359999.0)) : 0;
    char tail[48];
    std::snprintf(tail, sizeof tail, "] %3d%%  %ld:%02ld left", static_cast<int>(fraction * 100.0), seconds / 60,
                  seconds % 60);
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.') +
           tail;
}

}  // namespace vorpel::tool
