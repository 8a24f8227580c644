#pragma once
// The tool's commands. Each takes its parsed options and returns the exit
// status: 0 done, 1 the card or the library refused (the status was
// printed), 2 the command line or an input file was wrong, 3 no VISA library
// could be loaded, 130 a signal stopped it.
#include <string>
#include <vector>

#include "cli_args.h"
#include "plot_path.h"
#include "visa_setup.h"

namespace vorpel::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoVisa = 3;
// Stopped by SIGINT, SIGTERM or SIGHUP, the card left as the message says
// (128 + SIGINT, as shells report Ctrl-C).
inline constexpr int kExitInterrupted = 130;

inline constexpr const char* kDefaultResource = "PXI0::10::INSTR";

struct Context {
    VisaChoice visa;
    std::string resource = kDefaultResource;
    bool trace = false;
    ParsedArgs args;           // the command's own options and operands
    PlotFile plot;             // open when --plot was given
    std::string simState;      // the simulated card's state file, when it keeps one
    bool closeFailed = false;  // a session's close failed (its error was printed)
};

inline constexpr size_t kAnyNumber = static_cast<size_t>(-1);

struct Command {
    const char* name;
    const char* summary;
    const char* help;  // the text of "vorpel NAME --help"
    std::vector<OptionSpec> options;
    int (*run)(Context& context);
    bool tracesToFile;                   // reads the library's progress lines
    size_t maxOperands = 0;              // kAnyNumber: as many as given
    const char* operands = "";           // what they are, for a message ("RESOURCE")
    std::vector<OptionRule> rules{};     // options that apply only in company
    std::vector<std::string> ignores{};  // options of every command that do nothing here
};

// Every command, in the order "vorpel --help" lists them.
const std::vector<Command>& Commands();

int RunDemo(Context& context);
int RunInfo(Context& context);
int RunPulse(Context& context);
int RunArb(Context& context);
int RunMeasure(Context& context);
int RunSelfCal(Context& context);
int RunUpdate(Context& context);
int RunErrors(Context& context);
int RunList(Context& context);
int RunPanel(Context& context);

// "vorpel explain STATUS...": prints the text of each driver status, one per
// line, without opening anything, so the failure of an open (which leaves no
// session to ask) can be explained; a raw VISA status with the driver status
// it becomes. 0, or 2 when an argument is not a number.
int Explain(int count, char** statuses);

}  // namespace vorpel::tool
