#include "panel_core.h"

#include "channel_calls.h"
#include "playback.h"
#include "trace_feed.h"

namespace vorpel::panel {

namespace {

// Finished channels are noticed within this; the card's monitors, which
// take about 0.15 s of card time to read, are read less often.
constexpr std::chrono::milliseconds kRefreshEvery{100};
constexpr std::chrono::milliseconds kCardReadEvery{2000};

std::optional<Refusal> Failed(ViStatus status) {
    return status == VI_SUCCESS ? std::nullopt : std::optional<Refusal>(Refusal{status, {}});
}

}  // namespace

std::unique_ptr<PanelCore> PanelCore::Open(const PanelOptions& options, Refusal& failure) {
    ViSession vi = VI_NULL;
    const ViStatus status =
        Vorpel_InitializeWithChannels(options.resource.c_str(), "", options.reset ? VI_TRUE : VI_FALSE, 0, &vi);
    if (status != VI_SUCCESS) {
        // A bring-up that fails leaves the session open: it is closed all the same.
        if (vi != VI_NULL) {
            Vorpel_close(vi);
        }
        failure = {status, {}};
        return nullptr;
    }
    return std::unique_ptr<PanelCore>(new PanelCore(options, vi));
}

PanelCore::PanelCore(const PanelOptions& options, ViSession vi) : options_(options), vi_(vi) {
    state_.Update([&](PanelData& data) {
        data.card.resource = options.resource;
        data.card.visa = options.visaPath;
        ViChar library[16] = {};
        Vorpel_GetLibVersion(library);
        data.card.library = library;
    });
    worker_ = std::make_unique<CardWorker>(
        vi_, [this](ViSession card) { Refresh(card); }, kRefreshEvery);
    worker_->Run([this](ViSession card) {
        // The simulated card answers for its player (with the default load,
        // which the channels start with); any other VISA library does not.
        const ChannelSettings defaults;
        simulated_ = SimulatedPlayback(options_.visaPath, options_.resource, 0, defaults).is_object();
        state_.Update([&](PanelData& data) { data.card.simulated = simulated_; });
        for (int channel = 0; channel < 2; ++channel) {
            ChannelSettings settings;
            std::vector<int32_t> handles;
            const Refusal built = ConfigureAndBuild(card, channel, settings, handles);
            state_.Update([&](PanelData& data) { data.channels[channel].built = built.status == VI_SUCCESS; });
            UpdatePlayback(card, channel);
        }
        Refresh(card);
    });
}

ViStatus PanelCore::Close() {
    worker_.reset();
    const ViStatus status = vi_ == VI_NULL ? VI_SUCCESS : Vorpel_close(vi_);
    vi_ = VI_NULL;
    return status;
}

PanelCore::~PanelCore() { Close(); }

bool PanelCore::JobRunning() const {
    return state_.Read([](const PanelData& data, uint64_t) { return data.job && !data.job->done; });
}

void PanelCore::RefuseNewJobs() {
    state_.Update([this](PanelData&) { jobsRefused_ = true; });
}

bool PanelCore::RefusesNewJobs() const {
    return state_.Read([this](const PanelData&, uint64_t) { return jobsRefused_; });
}

std::optional<JobView> PanelCore::StartJob(const std::string& kind, int channel, std::unique_ptr<JobProgress> progress,
                                           JobWork work, std::function<void(ViSession, const Refusal&)> after) {
    std::shared_ptr<JobProgress> shared = std::move(progress);
    const std::optional<JobView> started = state_.Update([&](PanelData& data) -> std::optional<JobView> {
        if (jobsRefused_ || (data.job && !data.job->done)) {
            return std::nullopt;
        }
        JobView job;
        job.id = nextJob_++;
        job.kind = kind;
        job.channel = channel;
        job.progress = shared;
        data.job = job;
        return job;
    });
    if (!started) {
        return std::nullopt;
    }
    worker_->Post([this, id = started->id, shared, work = std::move(work), after = std::move(after)](ViSession vi) {
        const auto begin = std::chrono::steady_clock::now();
        ListenToTrace([this, shared, begin](std::string_view line) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            state_.Update([&](PanelData&) { shared->Line(line, elapsed); });
        });
        const Refusal result = work(vi);
        ListenToTrace(nullptr);
        if (after) {
            after(vi, result);
        }
        state_.Update([&](PanelData& data) {
            if (data.job && data.job->id == id) {
                data.job->done = true;
                data.job->result = result;
            }
        });
    });
    return started;
}

Refusal PanelCore::Adopt(ViSession vi, int channel, const ChannelSettings& settings) {
    auto [previous, handles] = state_.Read([channel](const PanelData& data, uint64_t) {
        return std::make_pair(data.channels[channel].settings, data.channels[channel].handles);
    });
    Refusal result = ConfigureAndBuild(vi, channel, settings, handles);
    const bool built = result.status == VI_SUCCESS;
    if (!built) {
        ConfigureAndBuild(vi, channel, previous, handles);
    }
    state_.Update([&](PanelData& data) {
        ChannelView& view = data.channels[channel];
        view.handles = handles;
        if (built) {
            view.settings = settings;
            view.built = true;
            view.pending = view.state != RunState::Idle;
            view.error.reset();
        }
    });
    if (built) {
        UpdatePlayback(vi, channel);
    }
    return result;
}

void PanelCore::UpdatePlayback(ViSession vi, int channel) {
    const auto [settings, state, built, pending] = state_.Read([channel](const PanelData& data, uint64_t) {
        const ChannelView& view = data.channels[channel];
        return std::make_tuple(view.settings, view.state, view.built, view.pending);
    });
    const bool committed = state != RunState::Idle && !pending;
    nlohmann::json playback = nullptr;
    // The simulated card says what it plays once something was committed;
    // settings built since then are not on the card yet, so their plot is
    // the driver's points, said to be not yet committed.
    if (simulated_ && committed) {
        playback = SimulatedPlayback(options_.visaPath, options_.resource, channel, settings);
    }
    if (playback.is_null() && built) {
        playback = BuiltPlayback(vi, channel, settings, committed);
    }
    state_.Update([&](PanelData& data) { data.channels[channel].playback = std::move(playback); });
}

void PanelCore::Refresh(ViSession vi) {
    for (int channel = 0; channel < 2; ++channel) {
        const bool running = state_.Read(
            [channel](const PanelData& data, uint64_t) { return data.channels[channel].state == RunState::Running; });
        if (running && Finished(vi, channel).value_or(false)) {
            state_.Update([channel](PanelData& data) {
                if (data.channels[channel].state == RunState::Running) {
                    data.channels[channel].state = RunState::Done;
                }
            });
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < nextCardRead_) {
        return;
    }
    nextCardRead_ = now + kCardReadEvery;
    ViChar firmware[16] = {};
    ViReal64 temperatures[2] = {};
    ViUInt32 bit0 = 0;
    ViUInt32 bit1 = 0;
    ViUInt8 faults = 0;
    ViReal64 values[5] = {};
    std::optional<Refusal> error;
    if (!(error = Failed(Vorpel_GetVersion(vi, firmware))) &&
        !(error = Failed(Vorpel_GetTemprature(vi, temperatures))) &&
        !(error = Failed(Vorpel_GetVoltMonitorValue(vi, &bit0, &bit1))) &&
        !(error = Failed(Vorpel_ReadAdcValues(vi, &values[0], &values[1], &values[2], &values[3], &values[4])))) {
        error = Failed(Vorpel_ErrorDetection(vi, &faults));
    }
    state_.Update([&](PanelData& data) {
        CardView& card = data.card;
        card.error = error;
        if (error) {
            return;
        }
        card.read = true;
        card.firmware = firmware;
        card.temperatures = {temperatures[0], temperatures[1]};
        card.monitors = {bit0, bit1};
        for (size_t i = 0; i < card.converters.size(); ++i) {
            card.converters[i] = values[i];
        }
        card.faultBits |= faults;
    });
}

}  // namespace vorpel::panel
