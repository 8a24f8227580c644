#pragma once
// What the API handlers share: the session (through the card's thread), the
// state the page reads, and the one long job that may run at a time.
#include <functional>
#include <memory>
#include <string>

#include "card_worker.h"
#include "panel_state.h"

namespace vorpel::panel {

struct PanelOptions {
    std::string resource;
    std::string visaPath;  // the VISA library the driver loads
    bool reset = true;     // open with reset
};

class PanelCore {
public:
    // Opens the session, sets both channels to the default pulse and builds
    // it. Nothing (and the status in `failure`) when the card cannot be
    // opened.
    static std::unique_ptr<PanelCore> Open(const PanelOptions& options, Refusal& failure);
    // Waits for the job in hand, then closes the session; the channels keep
    // playing (nothing is aborted). The close's status, once.
    ViStatus Close();
    ~PanelCore();

    const PanelOptions& Options() const { return options_; }
    StateStore& State() { return state_; }
    CardWorker& Card() { return *worker_; }

    // Whether a long job runs now (card calls then wait for it).
    bool JobRunning() const;
    // From now on StartJob starts nothing (the panel is stopping); the job
    // in hand, if any, runs on. True when no job will start again.
    void RefuseNewJobs();
    bool RefusesNewJobs() const;

    using JobWork = std::function<Refusal(ViSession)>;
    // Runs `work` on the card's thread as the one long job, with `progress`
    // fed from the library's lines; `after` runs on the card's thread once
    // it ends, with its result. Nothing when another job runs or the panel
    // is stopping.
    std::optional<JobView> StartJob(const std::string& kind, int channel, std::unique_ptr<JobProgress> progress,
                                    JobWork work, std::function<void(ViSession, const Refusal&)> after);

    // Stores and builds `settings` (on the card's thread); a refused build
    // puts the previous settings back in the session, so a refusal changes
    // nothing.
    Refusal Adopt(ViSession vi, int channel, const ChannelSettings& settings);
    // Refreshes the card's monitors and finds the channels that finished.
    void Refresh(ViSession vi);
    // Refreshes the playback of a channel from what it now holds.
    void UpdatePlayback(ViSession vi, int channel);

private:
    PanelCore(const PanelOptions& options, ViSession vi);

    PanelOptions options_;
    ViSession vi_;
    bool simulated_ = false;  // the VISA library is the simulated card's: its player says what the card plays
    StateStore state_;
    std::unique_ptr<CardWorker> worker_;
    int64_t nextJob_ = 1;
    bool jobsRefused_ = false;  // under the state's lock, as the job it guards
    std::chrono::steady_clock::time_point nextCardRead_{};
};

}  // namespace vorpel::panel
