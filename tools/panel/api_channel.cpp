// POST /api/channel/N/configure, build, commit, run, stop.
#include "api.h"
#include "channel_calls.h"
#include "playback.h"

namespace vorpel::panel {

namespace {

void Configure(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    const auto body = channel ? JsonBody(request, response) : std::nullopt;
    if (!body || RefusedWhileJob(core, response)) {
        return;
    }
    struct Outcome {
        SettingsChange change;
        Refusal refusal;
    };
    const Outcome outcome = core.Card().Run([&](ViSession vi) {
        Outcome o;
        const ChannelSettings current =
            core.State().Read([&](const PanelData& data, uint64_t) { return data.channels[*channel].settings; });
        o.change = ApplyChange(current, *body);
        if (o.change.ok) {
            // A sequence without waveforms is a settings change the page
            // makes before its first upload: stored, built at the upload.
            const bool empty = o.change.settings.mode == OutputMode::Sequence && o.change.settings.sequence.empty();
            if (empty) {
                // Nothing is built, so nothing is drawn: a plot of what
                // went before would not be this channel's setting.
                core.State().Update([&](PanelData& data) {
                    ChannelView& view = data.channels[*channel];
                    view.settings = o.change.settings;
                    view.built = false;
                    view.pending = view.state != RunState::Idle;
                    view.playback = nullptr;
                    view.error.reset();
                });
            } else {
                o.refusal = core.Adopt(vi, *channel, o.change.settings);
            }
        }
        return o;
    });
    if (!outcome.change.ok) {
        SendJson(response, 400, HttpError("bad value", outcome.change.error, outcome.change.field));
    } else if (outcome.refusal.status != VI_SUCCESS) {
        SendRefusal(core, *channel, outcome.refusal, response);
    } else {
        SendChannel(core, *channel, response);
    }
}

void Build(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    if (!channel || RefusedWhileJob(core, response)) {
        return;
    }
    const Refusal refusal = core.Card().Run([&](ViSession vi) {
        const ChannelSettings settings =
            core.State().Read([&](const PanelData& data, uint64_t) { return data.channels[*channel].settings; });
        return core.Adopt(vi, *channel, settings);
    });
    if (refusal.status != VI_SUCCESS) {
        SendRefusal(core, *channel, refusal, response);
    } else {
        SendChannel(core, *channel, response);
    }
}

bool Built(PanelCore& core, int channel) {
    return core.State().Read([channel](const PanelData& data, uint64_t) { return data.channels[channel].built; });
}

void CommitRoute(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    if (!channel || RefusedWhileJob(core, response)) {
        return;
    }
    if (!Built(core, *channel)) {
        SendRefusal(core, *channel, {VORPEL_ERROR_NO_WAVEFORM, {}}, response);
        return;
    }
    SendJobStarted(core, StartCommit(core, *channel, false), response);
}

void Run(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    if (!channel || RefusedWhileJob(core, response)) {
        return;
    }
    const bool idle = core.State().Read(
        [&](const PanelData& data, uint64_t) { return data.channels[*channel].state == RunState::Idle; });
    if (idle) {
        // The library commits a channel never committed before it starts
        // it: that can take tens of seconds, so it runs as the long job.
        if (!Built(core, *channel)) {
            SendRefusal(core, *channel, {VORPEL_ERROR_NO_WAVEFORM, {}}, response);
            return;
        }
        SendJobStarted(core, StartCommit(core, *channel, true), response);
        return;
    }
    const Refusal refusal = core.Card().Run([&](ViSession vi) {
        const Refusal started = Start(vi, *channel);
        if (started.status == VI_SUCCESS) {
            core.State().Update([&](PanelData& data) {
                data.channels[*channel].state = RunState::Running;
                data.channels[*channel].error.reset();
            });
        }
        return started;
    });
    if (refusal.status != VI_SUCCESS) {
        SendRefusal(core, *channel, refusal, response);
    } else {
        SendChannel(core, *channel, response);
    }
}

void StopRoute(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    if (!channel || RefusedWhileJob(core, response)) {
        return;
    }
    const Refusal refusal = core.Card().Run([&](ViSession vi) {
        const Refusal stopped = Stop(vi, *channel);
        if (stopped.status == VI_SUCCESS) {
            core.State().Update([&](PanelData& data) {
                data.channels[*channel].state = RunState::Idle;
                data.channels[*channel].pending = false;
                data.channels[*channel].error.reset();
            });
            core.UpdatePlayback(vi, *channel);
        }
        return stopped;
    });
    if (refusal.status != VI_SUCCESS) {
        SendRefusal(core, *channel, refusal, response);
    } else {
        SendChannel(core, *channel, response);
    }
}

}  // namespace

std::optional<JobView> StartCommit(PanelCore& core, int channel, bool thenStart) {
    const int64_t entries = core.Card().Run([&](ViSession vi) {
        const ChannelSettings settings =
            core.State().Read([&](const PanelData& data, uint64_t) { return data.channels[channel].settings; });
        return BuiltEntries(vi, channel, settings);
    });
    auto work = [channel, thenStart](ViSession vi) {
        Refusal result = Commit(vi, channel);
        if (result.status == VI_SUCCESS && thenStart) {
            result = Start(vi, channel);
        }
        return result;
    };
    auto after = [&core, channel, thenStart](ViSession vi, const Refusal& result) {
        core.State().Update([&](PanelData& data) {
            ChannelView& view = data.channels[channel];
            if (result.status == VI_SUCCESS) {
                view.state = thenStart ? RunState::Running : RunState::Committed;
                view.pending = false;
                view.error.reset();
            } else {
                view.error = result;
            }
        });
        core.UpdatePlayback(vi, channel);
    };
    return core.StartJob("commit", channel, CommitProgress(entries), work, after);
}

void AddChannelRoutes(Routes& routes, PanelCore& core) {
    const std::string base = kChannelPath;
    routes.Post(base + "/configure", [&core](const auto& q, auto& r) { Configure(core, q, r); });
    routes.Post(base + "/build", [&core](const auto& q, auto& r) { Build(core, q, r); });
    routes.Post(base + "/commit", [&core](const auto& q, auto& r) { CommitRoute(core, q, r); });
    routes.Post(base + "/run", [&core](const auto& q, auto& r) { Run(core, q, r); });
    routes.Post(base + "/stop", [&core](const auto& q, auto& r) { StopRoute(core, q, r); });
}

}  // namespace vorpel::panel
