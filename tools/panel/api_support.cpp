#include "api.h"

namespace vorpel::panel {

std::optional<int> ChannelOf(const Request& request, Response& response) {
    if (request.matches.size() >= 2) {
        const std::string text = request.matches[1];
        if (text == "0" || text == "1") {
            return text == "0" ? 0 : 1;
        }
    }
    SendJson(response, 404, HttpError("not found", "the card has channels 0 and 1"));
    return std::nullopt;
}

std::optional<nlohmann::json> JsonBody(const Request& request, Response& response) {
    if (request.body.empty()) {
        return nlohmann::json::object();
    }
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded()) {
        SendJson(response, 400, HttpError("bad request", "the body is not JSON"));
        return std::nullopt;
    }
    return body;
}

bool RefusedWhileJob(PanelCore& core, Response& response) {
    if (!core.JobRunning()) {
        return false;
    }
    SendJson(response, 409, HttpError("busy", "a long job (commit, self-calibration or update) is using the card"));
    return true;
}

void SendChannel(PanelCore& core, int channel, Response& response, int status) {
    const nlohmann::json view = core.State().Read(
        [channel](const PanelData& data, uint64_t) { return ChannelJson(channel, data.channels[channel]); });
    SendJson(response, status, {{"channel", view}});
}

void SendRefusal(PanelCore& core, int channel, const Refusal& refusal, Response& response) {
    core.State().Update([&](PanelData& data) { data.channels[channel].error = refusal; });
    SendJson(response, 422, {{"error", RefusalJson(refusal)}});
}

void SendJobStarted(PanelCore& core, const std::optional<JobView>& job, Response& response) {
    if (!job && core.RefusesNewJobs()) {
        SendJson(response, 503, StoppingError());
        return;
    }
    if (!job) {
        SendJson(response, 409, HttpError("busy", "another long job is using the card"));
        return;
    }
    SendJson(response, 202, {{"job", JobJson(job)}});
}

}  // namespace vorpel::panel
