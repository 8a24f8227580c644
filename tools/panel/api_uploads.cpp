// Uploads, held in memory and bounded: POST /api/channel/N/sequence (a CSV
// waveform appended to the channel's sequence), .../sequence/clear, and
// POST /api/update (the firmware image, then the update as the long job).
#include <cstdint>

#include "api.h"
#include "private_file.h"
#include "units.h"

namespace vorpel::panel {

namespace {

// The card's store takes 1024 points a waveform; no sound line of a CSV
// comes near 64 characters, so 64 KiB holds any waveform it can take.
constexpr size_t kCsvBytes = 64 * 1024;
constexpr size_t kImageBytes = 10 * 1024 * 1024;

// The name a waveform is shown with: what the page sent, cut as the tool
// cuts what it echoes and kept to printable characters (it names nothing
// on the machine).
std::string DisplayName(std::string name, size_t index) {
    std::string kept;
    for (const char c : name) {
        if (c >= 0x20 && c < 0x7f && kept.size() < tool::kEchoedChars) {
            kept += c;
        }
    }
    return kept.empty() ? "waveform " + std::to_string(index + 1) : kept;
}

bool TooManyPoints(const std::string& error) {
    const std::string tail = "more than " + std::to_string(tool::kMaxWaveformPoints) + " points";
    return error.size() >= tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0;
}

void AppendWaveform(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    if (!channel || RefusedWhileJob(core, response)) {
        return;
    }
    if (request.body.size() > kCsvBytes) {
        SendJson(response, 413, HttpError("too large", "a CSV waveform may have at most 64 KiB", "sequence"));
        return;
    }
    int32_t repeats = 1;
    if (request.HasParam("repeats")) {
        const tool::ParsedCount parsed = tool::ParseCount(request.Param("repeats"), INT32_MIN, INT32_MAX);
        if (!parsed.ok) {
            SendJson(response, 400, HttpError("bad value", "repeats " + parsed.error, "repeats"));
            return;
        }
        repeats = static_cast<int32_t>(parsed.value);
    }
    const size_t count = core.State().Read(
        [&](const PanelData& data, uint64_t) { return data.channels[*channel].settings.sequence.size(); });
    const std::string name = DisplayName(request.Param("name"), count);
    tool::LoadedWaveform loaded = tool::ParseWaveformCsv(request.body, name);
    if (!loaded.ok) {
        const bool tooMany = TooManyPoints(loaded.error);
        SendJson(response, tooMany ? 413 : 422, HttpError(tooMany ? "too large" : "csv", loaded.error, "sequence"));
        return;
    }
    const Refusal refusal = core.Card().Run([&](ViSession vi) {
        ChannelSettings settings =
            core.State().Read([&](const PanelData& data, uint64_t) { return data.channels[*channel].settings; });
        settings.mode = OutputMode::Sequence;
        settings.sequence.push_back({name, std::move(loaded.points), repeats});
        return core.Adopt(vi, *channel, settings);
    });
    if (refusal.status != VI_SUCCESS) {
        SendRefusal(core, *channel, refusal, response);
    } else {
        SendChannel(core, *channel, response);
    }
}

void ClearSequence(PanelCore& core, const Request& request, Response& response) {
    const auto channel = ChannelOf(request, response);
    if (!channel || RefusedWhileJob(core, response)) {
        return;
    }
    core.Card().Run([&](ViSession vi) {
        std::vector<int32_t> handles =
            core.State().Read([&](const PanelData& data, uint64_t) { return data.channels[*channel].handles; });
        if (!handles.empty()) {
            Vorpel_RemoveArbLineWaveform(vi, std::to_string(*channel).c_str(), handles.data(),
                                         static_cast<ViInt32>(handles.size()));
        }
        core.State().Update([&](PanelData& data) {
            ChannelView& view = data.channels[*channel];
            view.handles.clear();
            view.settings.sequence.clear();
            // An emptied sequence has nothing to draw, whatever the card
            // still holds from its last commit.
            if (view.settings.mode == OutputMode::Sequence) {
                view.built = false;
                view.pending = view.state != RunState::Idle;
                view.playback = nullptr;
            }
        });
    });
    SendChannel(core, *channel, response);
}

void Update(PanelCore& core, const Request& request, Response& response) {
    if (RefusedWhileJob(core, response)) {
        return;
    }
    if (request.body.size() > kImageBytes) {
        SendJson(response, 413, HttpError("too large", "a firmware image may have at most 10 MiB"));
        return;
    }
    if (request.body.empty()) {
        SendJson(response, 400, HttpError("bad request", "send the image as the request's body"));
        return;
    }
    auto image = std::make_shared<PrivateFile>();
    if (!image->Write(request.body)) {
        SendJson(response, 500, HttpError("no room", "the image could not be held for the library"));
        return;
    }
    auto work = [image](ViSession vi) { return RefusalOf(vi, Vorpel_OnlineUpdate_U45(vi, image->Path().c_str())); };
    // The image's file goes when the job's task ends, with its last owner.
    SendJobStarted(
        core, core.StartJob("update", -1, UpdateProgress(static_cast<int64_t>(request.body.size())), work, nullptr),
        response);
}

}  // namespace

void AddUploadRoutes(Routes& routes, PanelCore& core) {
    const std::string base = kChannelPath;
    routes.Post(
        base + "/sequence", [&core](const auto& q, auto& r) { AppendWaveform(core, q, r); }, kCsvBytes);
    routes.Post(base + "/sequence/clear", [&core](const auto& q, auto& r) { ClearSequence(core, q, r); });
    routes.Post(
        "/api/update", [&core](const auto& q, auto& r) { Update(core, q, r); }, kImageBytes);
}

}  // namespace vorpel::panel
