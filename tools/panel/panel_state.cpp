#include "panel_state.h"

namespace vorpel::panel {

namespace {

using nlohmann::json;

// The card names its board values only by the converter word each is read
// from (the first is the sensor of temperature 0, the third channel 0's
// monitor word).
constexpr const char* kConverterNames[5] = {"converter 1 (word 0x0C0000, temperature 0 sensor)",
                                            "converter 2 (word 0x0C0008)", "converter 3 (word 0x0D0000)",
                                            "converter 4 (word 0x0E0000)", "converter 5 (word 0x0E0008)"};

json OptionalRefusal(const std::optional<Refusal>& refusal) {
    return refusal ? RefusalJson(*refusal) : json(nullptr);
}

}  // namespace

const char* RunStateName(RunState state) {
    switch (state) {
        case RunState::Committed:
            return "committed";
        case RunState::Running:
            return "running";
        case RunState::Done:
            return "done";
        case RunState::Idle:
            break;
    }
    return "idle";
}

json ChannelJson(int channel, const ChannelView& view) {
    return {{"channel", channel},
            {"state", RunStateName(view.state)},
            {"settings", SettingsJson(view.settings)},
            {"built", view.built},
            {"pending", view.pending},
            {"error", OptionalRefusal(view.error)}};
}

json CardJson(const CardView& card) {
    json converters = json::array();
    for (size_t i = 0; i < card.converters.size(); ++i) {
        converters.push_back({{"name", kConverterNames[i]}, {"value", card.converters[i]}});
    }
    json faultNames = json::array();
    for (unsigned bit = 0; bit < 3; ++bit) {
        if ((card.faultBits >> bit) & 1u) {
            faultNames.push_back("fault bit " + std::to_string(bit));
        }
    }
    return {{"resource", card.resource},
            {"visa", card.visa},
            {"simulated", card.simulated},
            {"model", "Vorpel two-channel pulse and arbitrary-waveform card"},
            {"serial", nullptr},
            {"library", card.library},
            {"firmware", card.firmware},
            {"read", card.read},
            {"temperatures", {{"sensor 0", card.temperatures[0]}, {"sensor 1", card.temperatures[1]}}},
            {"monitors", {{"bit 0", card.monitors[0]}, {"bit 1", card.monitors[1]}}},
            {"converters", converters},
            {"faults", {{"bits", card.faultBits}, {"names", faultNames}}},
            {"error", OptionalRefusal(card.error)}};
}

json JobJson(const std::optional<JobView>& job) {
    if (!job) {
        return nullptr;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - job->started).count();
    const bool measured = !job->done && job->progress != nullptr;
    json out = {{"id", job->id},
                {"kind", job->kind},
                {"channel", job->channel < 0 ? json(nullptr) : json(job->channel)},
                {"fraction", measured ? job->progress->Fraction(elapsed) : 1.0},
                {"secondsLeft", measured ? job->progress->SecondsLeft(elapsed) : 0.0},
                {"done", job->done},
                {"status", nullptr},
                {"text", nullptr},
                {"error", nullptr}};
    if (job->result) {
        const json refusal = RefusalJson(*job->result);
        out["status"] = refusal["status"];
        out["text"] = refusal["text"];
        if (job->result->status != VI_SUCCESS) {
            out["error"] = refusal;
        }
    }
    return out;
}

json StateJson(const PanelData& data, uint64_t version) {
    json channels = json::array();
    for (size_t i = 0; i < data.channels.size(); ++i) {
        channels.push_back(ChannelJson(static_cast<int>(i), data.channels[i]));
    }
    return {{"version", version}, {"card", CardJson(data.card)}, {"channels", channels}, {"job", JobJson(data.job)}};
}

}  // namespace vorpel::panel
