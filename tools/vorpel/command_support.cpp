#include "command_support.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "interrupt_watch.h"
#include "option_slip.h"

namespace vorpel::tool {

bool QuantityOption(const ParsedArgs& args, const char* name, Quantity quantity, double fallback, double& value) {
    const std::string* text = args.Value(name);
    if (text == nullptr) {
        value = fallback;
        return true;
    }
    const ParsedNumber parsed = ParseQuantity(*text, quantity);
    if (!parsed.ok) {
        std::fprintf(Out(), "error: --%s %s\n", name, parsed.error.c_str());
        return false;
    }
    if (const std::string slip = OptionSlip(name, *text, quantity); !slip.empty()) {
        std::fprintf(Out(), "error: --%s %s: %s\n", name, Echoed(*text).c_str(), slip.c_str());
        return false;
    }
    value = parsed.value;
    return true;
}

bool CountOption(const ParsedArgs& args, const char* name, int64_t min, int64_t max, int64_t fallback, int64_t& value) {
    const std::string* text = args.Value(name);
    if (text == nullptr) {
        value = fallback;
        return true;
    }
    const ParsedCount parsed = ParseCount(*text, min, max);
    if (!parsed.ok) {
        std::fprintf(Out(), "error: --%s %s\n", name, parsed.error.c_str());
        return false;
    }
    value = parsed.value;
    return true;
}

void WarnBuildWithoutReset(const char* command) {
    std::fprintf(stderr,
                 "vorpel %s: warning: --no-reset: a session opened without reset has no calibration loaded and no "
                 "waveform slot free, so what it builds plays 0 V; open with reset to build\n",
                 command);
}

std::string StopCommand(const Context& context, int channel) {
    std::string command = "vorpel pulse --abort --channel " + std::to_string(channel);
    if (context.resource != kDefaultResource) {
        command += " --resource " + Echoed(context.resource);
    }
    return command;
}

WaitEnd StartAndWait(const Context& context, ViSession vi, int channel, double expected,
                     const InterruptWatch* interrupts) {
    const std::string name = std::to_string(channel);
    const auto interrupted = [interrupts] { return interrupts != nullptr ? interrupts->First() : 0; };
    if (const int signal = interrupted(); signal != 0) {
        std::fprintf(Out(), "  channel %s: downloaded, not started: %s came before the start\n", name.c_str(),
                     SignalName(signal));
        return WaitEnd::Interrupted;
    }
    if (!Report("start channel " + name, Vorpel_InitiateWithChannels(vi, name.c_str()))) {
        return WaitEnd::Failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit = start + std::chrono::duration<double>(expected + 1.0);
    const auto seconds = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    ViBoolean done = VI_FALSE;
    while (done == VI_FALSE) {
        if (!Check("poll channel " + name, Vorpel_IsDone(vi, name.c_str(), &done))) {
            return WaitEnd::Failed;
        }
        if (done != VI_FALSE) {
            break;
        }
        if (const int signal = interrupted(); signal != 0) {
            std::fprintf(Out(),
                         "  channel %s: still playing; stopped waiting at %s after %.1f s\n  it plays on until "
                         "stopped: %s\n",
                         name.c_str(), SignalName(signal), seconds(), StopCommand(context, channel).c_str());
            return WaitEnd::Interrupted;
        }
        if (Clock::now() > limit) {
            std::fprintf(Out(), "  channel %s: still playing after %.1f s; it keeps playing until stopped (%s)\n",
                         name.c_str(), seconds(), StopCommand(context, channel).c_str());
            return WaitEnd::Done;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(Out(), "  channel %s: done after %.3f s\n", name.c_str(), seconds());
    return WaitEnd::Done;
}

int ExitStatusAfter(WaitEnd end) {
    switch (end) {
        case WaitEnd::Done:
            return kExitOk;
        case WaitEnd::Failed:
            return kExitFailed;
        case WaitEnd::Interrupted:
            return kExitInterrupted;
    }
    return kExitFailed;
}

}  // namespace vorpel::tool
