#pragma once
// What the panel knows of the card and its channels, as the page sees it.
// The card's thread changes it; the HTTP threads read it without waiting
// for the card, so a page stays answered while a commit runs for tens of
// seconds. Every change raises the version, so a page can tell news from
// what it has.
#include <array>
#include <chrono>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "channel_settings.h"
#include "job_progress.h"
#include "refusal.h"

namespace vorpel::panel {

enum class RunState { Idle, Committed, Running, Done };
const char* RunStateName(RunState state);

struct ChannelView {
    ChannelSettings settings;
    RunState state = RunState::Idle;
    bool built = false;    // the library holds the waveform of these settings
    bool pending = false;  // the settings changed since the last commit
    std::optional<Refusal> error;      // the last refusal, until a request succeeds
    std::vector<int32_t> handles;      // the library's stored waveforms of the sequence
    nlohmann::json playback;           // what GET .../playback answers (null: nothing yet)
};

struct CardView {
    std::string resource;
    std::string visa;
    bool simulated = false;
    std::string library;
    std::string firmware;
    std::array<double, 2> temperatures{};
    std::array<uint32_t, 2> monitors{};
    std::array<double, 5> converters{};
    unsigned faultBits = 0;  // latched by the panel until cleared: reading them clears the card's latch
    std::optional<Refusal> error;  // the last refresh that failed
    bool read = false;             // refreshed at least once
};

struct JobView {
    int64_t id = 0;
    std::string kind;  // "commit", "selfcal", "update"
    int channel = -1;  // -1: the card
    std::shared_ptr<JobProgress> progress;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool done = false;
    std::optional<Refusal> result;  // once done
};

struct PanelData {
    CardView card;
    std::array<ChannelView, 2> channels;
    std::optional<JobView> job;
};

class StateStore {
public:
    // Runs `change` on the data under the lock and raises the version.
    template <typename Change>
    auto Update(Change change) {
        std::lock_guard<std::mutex> hold(mutex_);
        ++version_;
        return change(data_);
    }

    // A copy of what is known now, and its version.
    template <typename Look>
    auto Read(Look look) const {
        std::lock_guard<std::mutex> hold(mutex_);
        return look(data_, version_);
    }

private:
    mutable std::mutex mutex_;
    uint64_t version_ = 1;
    PanelData data_;
};

nlohmann::json ChannelJson(int channel, const ChannelView& view);
nlohmann::json CardJson(const CardView& card);
nlohmann::json JobJson(const std::optional<JobView>& job);
nlohmann::json StateJson(const PanelData& data, uint64_t version);

}  // namespace vorpel::panel
