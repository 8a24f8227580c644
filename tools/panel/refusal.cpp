#include "refusal.h"

#include <cmath>
#include <functional>
#include <vector>

#include "card_session.h"
#include "refusal_hints.h"
#include "units.h"

namespace vorpel::panel {

namespace {

// The card's limits a build checks, as the header documents them.
constexpr double kMinWidth = 12.5e-9;
constexpr double kEdgeToWidth = 1.25;
constexpr double kMinEdge = 10e-9;
constexpr double kMaxEdge = 0.4;
constexpr double kMinPeriod = 40e-9;
constexpr double kMaxPeriod = 10.0;
constexpr double kMaxDelay = 9.999;
constexpr double kMaxOpenCircuit = 40.0;
constexpr double kSourceOhms = 50.0;
constexpr double kFineGrid = 2.5e-9;
constexpr double kEdgeGrid = 2e-9;
constexpr double kPeriodGrid = 5e-9;

bool OffGrid(double value, double grid) {
    const double steps = value / grid;
    return std::fabs(steps - std::round(steps)) > 1e-6;
}

double OpenCircuit(double volts, double load) { return std::fabs(volts * (1.0 + kSourceOhms / load)); }

// One rule: the field, and whether its value breaks the rule.
struct Rule {
    const char* field;
    std::function<bool(const PulseShape&, const ChannelSettings&)> breaks;
};

std::string FirstBroken(const std::vector<Rule>& rules, const ChannelSettings& settings) {
    const bool both = settings.mode == OutputMode::Double;
    for (const bool second : {false, true}) {
        if (second && !both) {
            break;
        }
        const PulseShape& pulse = second ? settings.additional : settings.primary;
        for (const Rule& rule : rules) {
            if (rule.breaks(pulse, settings)) {
                const bool perPulse = std::string(rule.field) != "period" && std::string(rule.field) != "load";
                return std::string(rule.field) + (second && perPulse ? "2" : "");
            }
        }
    }
    return {};
}

const std::vector<Rule>& RelationRules() {
    static const std::vector<Rule> rules = {
        {"width", [](const PulseShape& p, const ChannelSettings&) { return p.width < kMinWidth; }},
        {"width", [](const PulseShape& p, const ChannelSettings&) { return kEdgeToWidth * p.lead > p.width; }},
        {"lead", [](const PulseShape& p, const ChannelSettings&) { return p.lead < kMinEdge || p.lead > kMaxEdge; }},
        {"trail", [](const PulseShape& p, const ChannelSettings&) { return p.trail < kMinEdge || p.trail > kMaxEdge; }},
        {"delay", [](const PulseShape& p, const ChannelSettings&) { return p.delay < 0.0 || p.delay > kMaxDelay; }},
        {"period",
         [](const PulseShape& p, const ChannelSettings& s) {
             return s.period < kMinPeriod || s.period > kMaxPeriod || p.width > s.period - kMinWidth;
         }},
    };
    return rules;
}

const std::vector<Rule>& ResolutionRules() {
    static const std::vector<Rule> rules = {
        {"delay", [](const PulseShape& p, const ChannelSettings&) { return OffGrid(p.delay, kFineGrid); }},
        {"width", [](const PulseShape& p, const ChannelSettings&) { return OffGrid(p.width, kFineGrid); }},
        {"lead", [](const PulseShape& p, const ChannelSettings&) { return OffGrid(p.lead, kEdgeGrid); }},
        {"trail", [](const PulseShape& p, const ChannelSettings&) { return OffGrid(p.trail, kEdgeGrid); }},
        {"period", [](const PulseShape&, const ChannelSettings& s) { return OffGrid(s.period, kPeriodGrid); }},
    };
    return rules;
}

const std::vector<Rule>& VoltageRules() {
    static const std::vector<Rule> rules = {
        {"level",
         [](const PulseShape& p, const ChannelSettings& s) { return OpenCircuit(p.level, s.load) > kMaxOpenCircuit; }},
        {"base",
         [](const PulseShape& p, const ChannelSettings& s) { return OpenCircuit(p.base, s.load) > kMaxOpenCircuit; }},
    };
    return rules;
}

}  // namespace

std::string FieldAtFault(ViStatus status, const ChannelSettings& settings) {
    const bool sequence = settings.mode == OutputMode::Sequence;
    switch (status) {
        case VORPEL_ERROR_RESISTANCE_RANGE:
            return "load";
        case VORPEL_ERROR_COUNT_RANGE:
            return "count";
        case VORPEL_ERROR_TOO_MANY_POINTS:
        case VORPEL_ERROR_NO_WAVEFORM:
            return sequence ? "sequence" : "";
        case VORPEL_ERROR_SHORT_PERIOD_VOLTAGE:
            return "period";
        case VORPEL_ERROR_TRANSITION_TIME:
            return sequence ? "sequence" : "lead";
        case VORPEL_ERROR_TIME_RELATION:
            return sequence ? "sequence" : FirstBroken(RelationRules(), settings);
        case VORPEL_ERROR_TIME_RESOLUTION:
            return sequence ? "sequence" : FirstBroken(ResolutionRules(), settings);
        case VORPEL_ERROR_VOLTAGE_RANGE:
            return sequence ? "sequence" : FirstBroken(VoltageRules(), settings);
        default:
            return {};
    }
}

namespace {

// The tool's explanations name its options ("--width 10 ns"); the page's
// fields carry the same names without the dashes.
std::string InFieldNames(std::string text) {
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) {
        text.erase(at, 2);
    }
    return text;
}

}  // namespace

std::string ExplainBuildRefusal(ViStatus status, const ChannelSettings& settings) {
    if (settings.mode != OutputMode::Sequence) {
        tool::PulseRequest request;
        request.primary = settings.primary;
        request.additional = settings.additional;
        request.period = settings.period;
        request.load = settings.load;
        request.count = settings.count;
        request.isDouble = settings.mode == OutputMode::Double;
        return InFieldNames(tool::ExplainPulseRefusal(request, status));
    }
    std::vector<size_t> pointCounts;
    for (const SequenceEntry& entry : settings.sequence) {
        const std::string why = tool::ExplainWaveformRefusal(entry.points, settings.load, status);
        if (!why.empty()) {
            return InFieldNames(entry.name + ": " + why);
        }
        pointCounts.push_back(entry.points.size());
    }
    return InFieldNames(tool::ExplainSequenceRefusal(pointCounts, status));
}

nlohmann::json RefusalJson(const Refusal& refusal) {
    const char* hint = tool::HintFor(refusal.status);
    const std::string text = tool::StatusText(refusal.status);
    return {{"status", refusal.status},
            {"text", text.empty() ? "not a status of this driver" : text},
            {"hint", !refusal.why.empty() ? refusal.why
                     : hint != nullptr    ? hint
                                          : ""},
            {"field", refusal.field.empty() ? nlohmann::json(nullptr) : nlohmann::json(refusal.field)}};
}

nlohmann::json HttpError(const std::string& code, const std::string& text, const std::string& field) {
    nlohmann::json error = {{"http", code}, {"text", text}};
    error["field"] = field.empty() ? nlohmann::json(nullptr) : nlohmann::json(field.substr(0, tool::kEchoedChars));
    return {{"error", error}};
}

nlohmann::json StoppingError() { return HttpError("stopping", "the panel is stopping: nothing new is started"); }

}  // namespace vorpel::panel
