// "vorpel pulse": a single or double pulse from options with units.
#include <cstdint>
#include <optional>

#include "card_session.h"
#include "command_support.h"
#include "commands.h"
#include "console.h"
#include "interrupt_watch.h"
#include "pulse_shape.h"
#include "waveform_view.h"

namespace vorpel::tool {

namespace {

// The six values of one pulse; `suffix` is "" for the primary pulse and
// "2" for the additional one.
bool ReadPulse(const ParsedArgs& args, const std::string& suffix, const PulseShape& defaults, PulseShape& values) {
    // The temporaries live to the end of the whole expression below.
    auto name = [&](const char* base) { return std::string(base) + suffix; };
    return QuantityOption(args, name("base").c_str(), Quantity::Voltage, defaults.base, values.base) &&
           QuantityOption(args, name("level").c_str(), Quantity::Voltage, defaults.level, values.level) &&
           QuantityOption(args, name("delay").c_str(), Quantity::Time, defaults.delay, values.delay) &&
           QuantityOption(args, name("width").c_str(), Quantity::Time, defaults.width, values.width) &&
           QuantityOption(args, name("lead").c_str(), Quantity::Time, defaults.lead, values.lead) &&
           QuantityOption(args, name("trail").c_str(), Quantity::Time, defaults.trail, values.trail);
}

bool ReadRequest(const ParsedArgs& args, PulseRequest& r) {
    int64_t channel = 0;
    if (!CountOption(args, "channel", 0, 1, 0, channel)) {
        return false;
    }
    r.channel = static_cast<int>(channel);
    r.isDouble = args.Has("double");
    r.switchWindow = args.Has("switch-delay") || args.Has("switch-width");
    return ReadPulse(args, "", {0.0, 0.5, 0.0, 500e-9, 100e-9, 100e-9}, r.primary) &&
           ReadPulse(args, "2", {0.0, 0.5, 700e-9, 500e-9, 100e-9, 100e-9}, r.additional) &&
           QuantityOption(args, "period", Quantity::Time, 2e-6, r.period) &&
           QuantityOption(args, "load", Quantity::Resistance, 1e6, r.load) &&
           CountOption(args, "count", INT32_MIN, INT32_MAX, 1, r.count) &&
           QuantityOption(args, "switch-delay", Quantity::Time, 0.0, r.switchDelay) &&
           QuantityOption(args, "switch-width", Quantity::Time, 100e-9, r.switchWidth);
}

bool ConfigureSwitch(ViSession vi, const PulseRequest& r) {
    const std::string ch = std::to_string(r.channel);
    if (!r.switchWindow) {
        return Check("pulse switch",
                     Vorpel_SetAttributeViBoolean(vi, ch.c_str(), VORPEL_ATTR_PULSE_SWITCH_SYNC, VI_FALSE));
    }
    // The window is where the switch leaves its idle state: idle low, so the
    // window is where the marker is on.
    return Check("pulse switch",
                 Vorpel_SetAttributeViBoolean(vi, ch.c_str(), VORPEL_ATTR_PULSE_SWITCH_SYNC, VI_TRUE)) &&
           Check("pulse switch idle state",
                 Vorpel_SetAttributeViBoolean(vi, ch.c_str(), VORPEL_ATTR_PULSE_SWITCH_NORMAL, VI_FALSE)) &&
           Check("switch delay",
                 Vorpel_SetAttributeViReal64(vi, ch.c_str(), VORPEL_ATTR_PULSE_SWITCH_DELAY, r.switchDelay)) &&
           Check("switch width",
                 Vorpel_SetAttributeViReal64(vi, ch.c_str(), VORPEL_ATTR_PULSE_SWITCH_WIDTH, r.switchWidth));
}

bool Configure(ViSession vi, const PulseRequest& r) {
    const std::string ch = std::to_string(r.channel);
    const PulseShape& p = r.primary;
    const PulseShape& a = r.additional;
    return Check("output mode pulse", Vorpel_ConfigureOutputMode(vi, ch.c_str(), VORPEL_VAL_OUTPUT_MODE_PULSE)) &&
           Check("load", Vorpel_ConfigureOutputImpedance(vi, ch.c_str(), r.load)) &&
           Check("primary pulse",
                 Vorpel_ConfigurePrimaryPulse(vi, ch.c_str(), p.base, p.level, p.delay, p.width, p.lead, p.trail)) &&
           Check("additional pulse",
                 Vorpel_ConfigureAdditionalPulse(vi, ch.c_str(), a.base, a.level, a.delay, a.width, a.lead, a.trail)) &&
           Check("pulse type",
                 Vorpel_ConfigurePulseType(vi, ch.c_str(),
                                           r.isDouble ? VORPEL_VAL_PULSE_TYPE_DOUBLE : VORPEL_VAL_PULSE_TYPE_SINGLE)) &&
           Check("period", Vorpel_ConfigurePulsePeriod(vi, ch.c_str(), r.period)) &&
           Check("pulse count", Vorpel_ConfigurePulseCount(vi, ch.c_str(), static_cast<ViInt32>(r.count)));
}

}  // namespace

int RunPulse(Context& context) {
    const ParsedArgs& args = context.args;
    PulseRequest request;
    if (!ReadRequest(args, request)) {
        return kExitUsage;
    }
    // Watched from before the open to after the close: a signal during the
    // wait ends it with the session closed and the output playing on.
    std::optional<InterruptWatch> interrupts;
    if (args.Has("run")) {
        interrupts.emplace();
    }
    CardSession card;
    if (const int failed = card.Open(context, !args.Has("no-reset") && !args.Has("abort")); failed != kExitOk) {
        return failed;
    }
    const ViSession vi = card.Handle();
    const std::string ch = std::to_string(request.channel);
    if (args.Has("abort")) {
        return Report("stop channel " + ch, Vorpel_AbortWithChannels(vi, ch.c_str())) ? kExitOk : kExitFailed;
    }
    if (args.Has("no-reset")) {
        WarnBuildWithoutReset("pulse");
    }
    if (!Configure(vi, request) || !ConfigureSwitch(vi, request)) {
        return kExitFailed;
    }
    const ViStatus built = Vorpel_CreatePulseWaveform(vi, ch.c_str());
    if (!Report("build the pulse on channel " + ch, built) ||
        !Report("download channel " + ch, Vorpel_CommitWithChannels(vi, ch.c_str()))) {
        return kExitFailed;
    }
    if (interrupts) {
        const double seconds = request.period * static_cast<double>(request.count);
        if (const int ended = ExitStatusAfter(StartAndWait(context, vi, request.channel, seconds, &*interrupts));
            ended != kExitOk) {
            return ended;
        }
    }
    PlotCaption caption;
    caption.title = PulseTitle("vorpel pulse", request.channel, request.primary,
                               request.isDouble ? &request.additional : nullptr, request.period, request.count);
    // ConfigureSwitch sets the switch idle at 0 around a window; without one
    // the switch stays where the builder puts it, at 1.
    caption.marker = SwitchWindowKey(!request.switchWindow);
    caption.patterns = {{"", request.count}};
    return ShowWaveform(context, vi, request.channel, caption) ? kExitOk : kExitFailed;
}

}  // namespace vorpel::tool
