#pragma once
// The JSON API under /api/ (documented in API.md), one file per area. Each
// adds its routes; the handlers read the shared state or hand card work to
// the card's thread.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http_types.h"
#include "panel_core.h"
#include "routes.h"

namespace vorpel::panel {

void AddCardRoutes(Routes& routes, PanelCore& core);      // state, fault clear
void AddChannelRoutes(Routes& routes, PanelCore& core);   // configure, build, commit, run, stop
void AddPlaybackRoutes(Routes& routes, PanelCore& core);  // what a channel plays
void AddUploadRoutes(Routes& routes, PanelCore& core);    // CSV waveforms, the firmware image
void AddJobRoutes(Routes& routes, PanelCore& core);       // self-calibration

// What the handlers share.
inline constexpr const char* kChannelPath = R"(/api/channel/([0-9]+))";

// The channel of a /api/channel/N/... path; nothing (after a 404) for none.
std::optional<int> ChannelOf(const Request& request, Response& response);
// The request's JSON body ({} when empty); nothing (after a 400) when it is not JSON.
std::optional<nlohmann::json> JsonBody(const Request& request, Response& response);
// 409 while a long job holds the card; true when it did.
bool RefusedWhileJob(PanelCore& core, Response& response);
// {"channel":{...}} with `status`.
void SendChannel(PanelCore& core, int channel, Response& response, int status = 200);
// The refusal stored at the channel and answered with 422.
void SendRefusal(PanelCore& core, int channel, const Refusal& refusal, Response& response);
// 202 {"job":{...}}, 409 when another job runs, 503 once the panel stops.
void SendJobStarted(PanelCore& core, const std::optional<JobView>& job, Response& response);

// The channel's commit as the long job; with `thenStart` the channel starts
// once committed (a run of a channel never committed).
std::optional<JobView> StartCommit(PanelCore& core, int channel, bool thenStart);

}  // namespace vorpel::panel
