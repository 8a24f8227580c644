// "vorpel panel": the card in a web page, served from this machine until
// SIGINT or SIGTERM.
#include "commands.h"
#include "console.h"

#if VORPEL_HAVE_PANEL
#include <signal.h>

#include <ctime>

#include "access_guard.h"
#include "card_session.h"
#include "command_support.h"
#include "panel.h"
#include "units.h"
#endif

namespace vorpel::tool {

#if VORPEL_HAVE_PANEL

namespace {

constexpr int64_t kMaxPort = 65535;

// SIGINT, SIGTERM and SIGHUP (the terminal went) are taken by this thread
// alone (sigwait): blocked before the panel's threads start, so they
// inherit the mask.
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Why a long job is waited for rather than cut short, by its kind.
constexpr std::pair<const char*, const char*> kWhyJobsEnd[] = {
    {"update", "stopping now would leave the card without firmware"},
    {"commit", "stopping now would leave the channel's pattern half written"},
    {"selfcal", "stopping now would leave the channel half calibrated"},
};

std::string WhyJobEnds(const std::string& kind) {
    for (const auto& [name, why] : kWhyJobsEnd) {
        if (kind == name) {
            return why;
        }
    }
    return "stopping now would leave the card half way through it";
}

nlohmann::json RunningJob(panel::Panel& served) {
    const nlohmann::json job =
        served.Core().State().Read([](const panel::PanelData& data, uint64_t) { return panel::JobJson(data.job); });
    return job.is_object() && !job["done"].get<bool>() ? job : nlohmann::json(nullptr);
}

// Nothing is aborted: the job in hand (an update can take minutes) ends
// first. Further stop signals are answered, not obeyed.
void WaitForJobInHand(panel::Panel& served, const sigset_t& signals) {
    nlohmann::json job = RunningJob(served);
    if (job.is_null()) {
        return;
    }
    const std::string kind = job["kind"].get<std::string>();
    std::fprintf(stderr,
                 "vorpel panel: waiting for the %s in hand to end (about %.0f s); it cannot be interrupted: %s, so a "
                 "second Ctrl-C or SIGTERM is refused\n",
                 kind.c_str(), job["secondsLeft"].get<double>(), WhyJobEnds(kind).c_str());
    const timespec poll{0, 200 * 1000 * 1000};
    for (; !job.is_null(); job = RunningJob(served)) {
        if (sigtimedwait(&signals, nullptr, &poll) > 0) {
            std::fprintf(stderr, "vorpel panel: refused: the %s goes on (about %.0f s left): %s\n", kind.c_str(),
                         job["secondsLeft"].get<double>(), WhyJobEnds(kind).c_str());
        }
    }
}

}  // namespace

int RunPanel(Context& context) {
    const ParsedArgs& args = context.args;
    if (!args.positionals.empty()) {
        std::fprintf(Out(), "error: vorpel panel takes options only, not \"%s\"\n", args.positionals.front().c_str());
        return kExitUsage;
    }
    panel::PanelConfig config;
    if (const std::string* port = args.Value("port")) {
        const ParsedCount parsed = ParseCount(*port, 0, kMaxPort);
        if (!parsed.ok) {
            std::fprintf(Out(), "error: --port %s\n", parsed.error.c_str());
            return kExitUsage;
        }
        config.port = static_cast<int>(parsed.value);
    }
    if (const std::string* listen = args.Value("listen")) {
        config.listen = panel::ListenHost(*listen);
    }
    for (const std::string& given : args.Values("allow-host")) {
        const std::string name = panel::HostName(given);
        if (name.empty()) {
            std::fprintf(Out(), "error: --allow-host %s: not a host name or address (give it without scheme or port)\n",
                         Quoted(given).c_str());
            return kExitUsage;
        }
        config.allowHosts.push_back(name);
    }
    if (!panel::IsLoopback(config.listen)) {
        std::fprintf(stderr,
                     "vorpel panel: warning: listening on %s: anyone who can reach this address and "
                     "has the token can drive the card\n",
                     config.listen.c_str());
    }
    const VisaCheck visa = CheckVisaLibrary(context.visa.path);
    if (!visa.ok) {
        ExplainVisaFailure(context.visa, visa);
        return kExitNoVisa;
    }
    config.card.resource = context.resource;
    config.card.visaPath = context.visa.path;
    config.card.reset = !args.Has("no-reset");
    if (!config.card.reset) {
        WarnBuildWithoutReset("panel");
    }
    config.echoTrace = context.trace;

    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::string error;
    panel::Refusal refusal;
    std::unique_ptr<panel::Panel> served = panel::Panel::Start(config, error, refusal);
    if (!served) {
        std::fprintf(Out(), "error: %s\n", error.c_str());
        if (refusal.status != VI_SUCCESS) {
            Check("open " + context.resource, refusal.status);
            return kExitFailed;
        }
        return kExitUsage;
    }
    std::fprintf(Out(), "Panel at %s\n", served->Url().c_str());
    std::fflush(Out());
    int signal = 0;
    sigwait(&signals, &signal);
    // Before a word is said: from here on no request starts anything.
    served->BeginStop();
    std::fprintf(stderr, "vorpel panel: stopping (the card's outputs keep playing)\n");
    WaitForJobInHand(*served, signals);
    CheckClose(context, served->Stop());
    return kExitOk;
}

#else

int RunPanel(Context&) {
    std::fprintf(Out(),
                 "error: this vorpel was built without the panel (it needs libmicrohttpd and nlohmann_json "
                 "when it is built; Debian: libmicrohttpd-dev nlohmann-json3-dev)\n");
    return kExitUsage;
}

#endif

}  // namespace vorpel::tool
