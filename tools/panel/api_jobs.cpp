// POST /api/channel/N/selfcal: the channel's self-calibration as the long
// job. (The commit's job starts in api_channel.cpp, the update's in
// api_uploads.cpp; /api/state carries the job's progress.)
#include "api.h"
#include "channel_calls.h"

namespace vorpel::panel {

void AddJobRoutes(Routes& routes, PanelCore& core) {
    routes.Post(std::string(kChannelPath) + "/selfcal", [&core](const Request& request, Response& response) {
        const auto channel = ChannelOf(request, response);
        if (!channel || RefusedWhileJob(core, response)) {
            return;
        }
        const int ch = *channel;
        auto work = [ch](ViSession vi) {
            return RefusalOf(vi, Vorpel_SelfCalibration(vi, std::to_string(ch).c_str()));
        };
        // Self-calibration leaves the channel's relay off and its base
        // voltage at 0 V: the channel is to be committed again.
        auto after = [&core, ch](ViSession vi, const Refusal& result) {
            core.State().Update([&](PanelData& data) {
                ChannelView& view = data.channels[ch];
                view.state = RunState::Idle;
                if (result.status != VI_SUCCESS) {
                    view.error = result;
                }
            });
            core.UpdatePlayback(vi, ch);
        };
        SendJobStarted(core, core.StartJob("selfcal", ch, SelfCalProgress(), work, after), response);
    });
}

}  // namespace vorpel::panel
