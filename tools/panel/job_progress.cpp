#include "job_progress.h"

#include <algorithm>
#include <string>

#include "update_progress.h"

namespace vorpel::panel {

namespace {

constexpr std::string_view kEntryLine = "bram_write_32bit(";
constexpr std::string_view kCountLine = "//Count of delta in pattern is ";
constexpr std::string_view kPointLine = "Setting calibration point ";
constexpr int kCalibrationPoints = 6;
constexpr int kBanks = 2;

bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Seconds left at the pace so far; `nominal` before any work was seen.
double PaceLeft(double fraction, double elapsed, double nominal) {
    if (fraction <= 0.0) {
        return std::max(0.0, nominal - elapsed);
    }
    return std::max(0.0, elapsed / fraction * (1.0 - fraction));
}

class Commit final : public JobProgress {
public:
    explicit Commit(int64_t entries) : expected_(std::max<int64_t>(entries, 1)) {}

    void Line(std::string_view line, double) override {
        if (StartsWith(line, kEntryLine)) {
            ++bankWrites_;
        } else if (StartsWith(line, kCountLine)) {
            announced_ += std::atoll(std::string(line.substr(kCountLine.size())).c_str());
            expected_ = std::max(expected_, announced_);
        }
    }

    double Fraction(double) const override {
        return std::min(1.0, static_cast<double>(bankWrites_) / static_cast<double>(kBanks * expected_));
    }

    double SecondsLeft(double elapsed) const override {
        return PaceLeft(Fraction(elapsed), elapsed, kCommitSecondsPerEntry * static_cast<double>(expected_));
    }

private:
    int64_t expected_;
    int64_t announced_ = 0;
    int64_t bankWrites_ = 0;
};

class SelfCal final : public JobProgress {
public:
    void Line(std::string_view line, double) override {
        if (StartsWith(line, kPointLine)) {
            ++points_;
        }
    }

    double Fraction(double) const override {
        // A point is done when the next one starts.
        return std::max(0, points_ - 1) / static_cast<double>(kCalibrationPoints);
    }

    double SecondsLeft(double elapsed) const override {
        return PaceLeft(Fraction(elapsed), elapsed, kSelfCalSeconds);
    }

private:
    int points_ = 0;
};

class Update final : public JobProgress {
public:
    explicit Update(int64_t bytes) : estimate_(bytes) {}

    void Line(std::string_view line, double elapsed) override {
        if (const auto page = tool::PageOfProgressLine(line)) {
            estimate_.PageDone(*page, elapsed);
        }
    }

    double Fraction(double elapsed) const override { return estimate_.Fraction(elapsed); }
    double SecondsLeft(double elapsed) const override { return estimate_.SecondsLeft(elapsed); }

private:
    tool::UpdateEstimate estimate_;
};

}  // namespace

std::unique_ptr<JobProgress> CommitProgress(int64_t entries) { return std::make_unique<Commit>(entries); }
std::unique_ptr<JobProgress> SelfCalProgress() { return std::make_unique<SelfCal>(); }
std::unique_ptr<JobProgress> UpdateProgress(int64_t imageBytes) { return std::make_unique<Update>(imageBytes); }

}  // namespace vorpel::panel
