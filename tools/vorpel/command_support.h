#pragma once
// What several commands share: reading option values with their units
// (a wrong one is reported and ends the command with exit status 2), and
// starting a channel and waiting for it to finish.
#include <string>

#include "cli_args.h"
#include "units.h"
#include "vorpel.h"

namespace vorpel::tool {

// The option's value, or `fallback` when it was not given. False after
// printing what was wrong.
bool QuantityOption(const ParsedArgs& args, const char* name, Quantity quantity, double fallback, double& value);
bool CountOption(const ParsedArgs& args, const char* name, int64_t min, int64_t max, int64_t fallback, int64_t& value);

struct Context;
class InterruptWatch;

// How the user stops a channel that plays on after the tool has ended:
// "vorpel pulse --abort --channel 1", with the resource when it is not the
// default one.
std::string StopCommand(const Context& context, int channel);

enum class WaitEnd {
    Done,         // the channel finished, or plays on past the wait
    Failed,       // a call failed (the status was printed)
    Interrupted,  // a signal came: the channel was not started, or plays on
};

// Starts the channel (committing it first when idle), then polls until it
// is done, for at most `expected` seconds plus a second. Prints each step.
// A signal that `interrupts` caught (nullptr: none is watched) ends the wait
// early, or keeps the channel from starting when it came before.
WaitEnd StartAndWait(const Context& context, ViSession vi, int channel, double expected,
                     const InterruptWatch* interrupts = nullptr);

// The exit status a command ends with after such a wait, kExitOk when it
// goes on.
int ExitStatusAfter(WaitEnd end);

// One warning line before a command builds in a session opened without
// reset: such a session starts from zero-filled records (no calibration
// loaded, no waveform slot free), so what it builds and downloads plays
// 0 V while every call returns 0.
void WarnBuildWithoutReset(const char* command);

}  // namespace vorpel::tool
