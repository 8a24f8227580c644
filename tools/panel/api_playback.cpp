// GET /api/channel/N/playback: what the channel plays at its load, as the
// card's thread last read it (after each build, commit and stop), so a page
// never waits for the card to draw its plot.
#include "api.h"

namespace vorpel::panel {

void AddPlaybackRoutes(Routes& routes, PanelCore& core) {
    routes.Get(std::string(kChannelPath) + "/playback", [&core](const Request& request, Response& response) {
        const auto channel = ChannelOf(request, response);
        if (!channel) {
            return;
        }
        const nlohmann::json playback =
            core.State().Read([&](const PanelData& data, uint64_t) { return data.channels[*channel].playback; });
        if (playback.is_null()) {
            SendJson(response, 404, HttpError("no playback", "the channel has no waveform built yet"));
            return;
        }
        SendJson(response, 200, playback);
    });
}

}  // namespace vorpel::panel
