// "vorpel demo": the typical use of the driver, end to end, each step with
// its status and the library's text for it.
#include "card_session.h"
#include "command_support.h"
#include "commands.h"
#include "console.h"
#include "units.h"
#include "waveform_view.h"

namespace vorpel::tool {

namespace {

// The demo's pulse, played kCount times; its steps and its plot say the same.
constexpr PulseShape kPulse{0.0, 2.5, 100e-9, 500e-9};
constexpr double kLead = 20e-9;
constexpr double kTrail = 40e-9;
constexpr double kPeriod = 2e-6;
constexpr int kCount = 3;

// "  step ..................... 0 Success." for every step, failed or not.
bool Step(const std::string& what, ViStatus status) {
    std::fprintf(Out(), "  %-56s %ld %s\n", what.c_str(), static_cast<long>(status), StatusText(status).c_str());
    if (status != VI_SUCCESS) {
        if (const char* hint = HintFor(status)) {
            std::fprintf(Out(), "  try: %s\n", hint);
        }
    }
    return status == VI_SUCCESS;
}

}  // namespace

int RunDemo(Context& context) {
    if (!context.args.positionals.empty()) {
        if (const std::string* option = context.args.Value("resource")) {
            std::fprintf(Out(), "error: vorpel demo: two resources, --resource %s and %s: give one\n",
                         Echoed(*option).c_str(), Echoed(context.args.positionals.front()).c_str());
            return kExitUsage;
        }
        context.resource = context.args.positionals.front();
    }
    ViChar version[16] = {};
    Vorpel_GetLibVersion(version);
    std::fprintf(Out(), "Vorpel driver %s, %s through %s (%s)\n", version, Echoed(context.resource).c_str(),
                 context.visa.path.c_str(), context.visa.reason.c_str());
    CardSession card;
    if (const int failed = card.Open(context, true); failed != kExitOk) {
        return failed;
    }
    const ViSession vi = card.Handle();
    Step("open both channels with reset", VI_SUCCESS);
    bool ok = Step(
        "pulse: 0 V base, 2.5 V top, 100 ns delay, 500 ns wide",
        Vorpel_ConfigurePrimaryPulse(vi, "0", kPulse.base, kPulse.level, kPulse.delay, kPulse.width, kLead, kTrail));
    ok = ok && Step("period 2 us", Vorpel_ConfigurePulsePeriod(vi, "0", kPeriod));
    ok = ok && Step("3 pulses", Vorpel_ConfigurePulseCount(vi, "0", kCount));
    ok = ok && Step("build the pulse on channel 0", Vorpel_CreatePulseWaveform(vi, "0"));
    ok = ok && Step("commit channel 0 (download)", Vorpel_CommitWithChannels(vi, "0"));
    ok = ok && StartAndWait(context, vi, 0, kCount * kPeriod) != WaitEnd::Failed;
    ok = Step("abort channel 0", Vorpel_AbortWithChannels(vi, "0")) && ok;
    // The reset left the switch sync off: no window, the switch at 1 throughout.
    const PlotCaption caption{
        PulseTitle("vorpel demo", 0, kPulse, nullptr, kPeriod, kCount), SwitchWindowKey(true), {{"", kCount}}};
    ok = ok && ShowWaveform(context, vi, 0, caption);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace vorpel::tool
