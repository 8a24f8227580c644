#pragma once
// How far a long job has come and how long it has left, judged from the
// library's trace lines and the clock. Pure: lines and elapsed seconds in,
// a fraction and seconds left out.
#include <cstdint>
#include <memory>
#include <string_view>

namespace vorpel::panel {

class JobProgress {
public:
    virtual ~JobProgress() = default;
    // A trace line arrived `elapsed` seconds after the job started.
    virtual void Line(std::string_view line, double elapsed) = 0;
    virtual double Fraction(double elapsed) const = 0;
    virtual double SecondsLeft(double elapsed) const = 0;
};

// A commit writes each delta entry of the waveform to two banks, one
// "bram_write_32bit(" line each, with the card's mandated pause after each
// entry: about 29 ms an entry on the simulated card (a 999-entry sequence
// took 28 to 29 s in the panel). That pace is the estimate until the first
// entries are written, then the pace measured so far. `entries` is what the
// built waveform holds; the library announces each pattern's count
// ("//Count of delta in pattern is N;") before writing it, which corrects
// the estimate.
inline constexpr double kCommitSecondsPerEntry = 0.029;
std::unique_ptr<JobProgress> CommitProgress(int64_t entries);

// Self-calibration announces each of its six points ("Setting calibration
// point K: ..."); about 3 s in all on the simulated card.
inline constexpr double kSelfCalSeconds = 3.0;
std::unique_ptr<JobProgress> SelfCalProgress();

// The firmware update: the erase by the clock, then the library's page
// lines (the tool's own estimate).
std::unique_ptr<JobProgress> UpdateProgress(int64_t imageBytes);

}  // namespace vorpel::panel
