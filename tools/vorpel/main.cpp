// vorpel: try, drive, plot, calibrate and update the card (or the simulated
// card) from the shell, through the driver's public interface.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "plot_path.h"
#include "sim_state.h"
#include "units.h"
#include "vorpel.h"

namespace vorpel::tool {

namespace {

const std::vector<OptionSpec> kCommonOptions = {
    {"visa", true}, {"resource", true}, {"trace", false}, {"help", false}, {"fresh-sim", false}};

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: vorpel [--visa PATH] [--resource NAME] [--trace] [--fresh-sim] COMMAND [OPTIONS]\n"
                 "       vorpel COMMAND --help | --help | --version\n\ncommands:\n");
    for (const Command& command : Commands()) {
        std::fprintf(out, "  %-9s %s\n", command.name, command.summary);
    }
    std::fprintf(out,
                 "\noptions of every command:\n"
                 "  --visa PATH      the VISA library to load (default: VORPEL_VISA_LIBRARY, else the\n"
                 "                   simulated card installed with the tool, else libvisa.so)\n"
                 "  --resource NAME  the card's VISA resource (default %s)\n"
                 "  --trace          show the library's trace lines (the words it writes to the card)\n"
                 "  --fresh-sim      start from a simulated card fresh from power-on: the simulated\n"
                 "                   card keeps its state between runs, like a card that stays\n"
                 "                   powered (in $XDG_STATE_HOME/vorpel/simcard.state, else\n"
                 "                   ~/.local/state/vorpel/simcard.state; VORPEL_SIM_STATE=FILE\n"
                 "                   names another, VORPEL_SIM_STATE= keeps every run fresh);\n"
                 "                   the run's save replaces the state file, of any version; a file\n"
                 "                   that is not a state file, or a symbolic link, is refused\n"
                 "exit status: 0 done, 1 the card or the library refused (the simulated card's\n"
                 "state file refused or not saved included), 2 a wrong command line\n"
                 "(operands or options that do not apply included) or input file, 3 no VISA\n"
                 "library could be loaded, 130 stopped by a signal (Ctrl-C) while it waited\n",
                 kDefaultResource);
}

const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

std::vector<OptionSpec> OptionsOf(const Command& command) {
    std::vector<OptionSpec> specs = kCommonOptions;
    specs.insert(specs.end(), command.options.begin(), command.options.end());
    return specs;
}

// Operands beyond what the command takes, or an option that does nothing
// beside the others given: "" when there is none.
std::string Inapplicable(const Command& command, const ParsedArgs& args) {
    if (std::string extra = ExtraOperands(args.positionals, command.maxOperands, command.name, command.operands);
        !extra.empty()) {
        return extra;
    }
    if (std::string option = InapplicableOption(args, command.rules, kCommonOptions); !option.empty()) {
        return std::string("vorpel ") + command.name + ": " + option;
    }
    return {};
}

// Options given before the command count as if given after it.
void Merge(const ParsedArgs& leading, ParsedArgs& args) {
    for (const auto& [name, value] : leading.values) {
        args.values.emplace(name, value);
    }
    args.flags.insert(leading.flags.begin(), leading.flags.end());
}

// The simulated card stays powered between runs, in its state file; with
// --fresh-sim this run starts from power-on. Any other VISA library has
// nothing to keep.
void PrepareSimulatedCard(Context& context, const Command& command) {
    const bool fresh = context.args.Has("fresh-sim");
    if (!IsSimulatedCard(context.visa.path)) {
        if (fresh) {
            std::fprintf(stderr, "vorpel %s: warning: --fresh-sim ignored: %s is not the simulated card\n",
                         command.name, context.visa.path.c_str());
        }
        return;
    }
    context.simState = KeepSimulatedCardState();
    if (fresh) {
        StartSimulatedCardFresh();
    }
}

int Run(const std::vector<std::string>& all) {
    // The leading options, up to the command's name.
    size_t at = 0;
    std::vector<std::string> leadingArgs;
    while (at < all.size() && all[at].rfind("--", 0) == 0) {
        leadingArgs.push_back(all[at]);
        const bool takesValue = all[at] == "--visa" || all[at] == "--resource";
        ++at;
        if (takesValue && at < all.size()) {
            leadingArgs.push_back(all[at++]);
        }
    }
    std::vector<OptionSpec> leadingSpecs = kCommonOptions;
    leadingSpecs.push_back({"version", false});
    const ParsedArgs leading = ParseArgs(leadingArgs, leadingSpecs);
    if (!leading.ok) {
        std::fprintf(stderr, "vorpel: %s\n", leading.error.c_str());
        Usage(stderr);
        return kExitUsage;
    }
    if (leading.Has("version")) {
        ViChar version[16] = {};
        Vorpel_GetLibVersion(version);
        std::printf("vorpel %s\n", version);
        return kExitOk;
    }
    if (at == all.size()) {
        Usage(leading.Has("help") ? stdout : stderr);
        return leading.Has("help") ? kExitOk : kExitUsage;
    }
    const Command* command = FindCommand(all[at]);
    if (command == nullptr) {
        std::fprintf(stderr, "vorpel: unknown command %s\n", Quoted(all[at]).c_str());
        Usage(stderr);
        return kExitUsage;
    }
    Context context;
    context.args =
        ParseArgs(std::vector<std::string>(all.begin() + static_cast<long>(at) + 1, all.end()), OptionsOf(*command));
    if (!context.args.ok) {
        std::fprintf(stderr, "vorpel %s: %s (see vorpel %s --help)\n", command->name, context.args.error.c_str(),
                     command->name);
        return kExitUsage;
    }
    Merge(leading, context.args);
    if (context.args.Has("help")) {
        std::printf("%s", command->help);
        return kExitOk;
    }
    if (const std::string problem = Inapplicable(*command, context.args); !problem.empty()) {
        std::fprintf(stderr, "error: %s (see vorpel %s --help)\n", problem.c_str(), command->name);
        return kExitUsage;
    }
    for (const std::string& ignored : command->ignores) {
        if (context.args.Has(ignored)) {
            std::fprintf(stderr, "vorpel %s: note: --%s does not apply to this command; ignored\n", command->name,
                         ignored.c_str());
        }
    }
    if (const std::string* plot = context.args.Value("plot")) {
        std::string problem = PlotPathProblem(*plot);
        if (problem.empty()) {
            problem = context.plot.Open(*plot);
        }
        if (!problem.empty()) {
            std::fprintf(stderr, "vorpel %s: --plot %s: %s\n", command->name, plot->c_str(), problem.c_str());
            return kExitUsage;
        }
    }
    if (const std::string* resource = context.args.Value("resource")) {
        context.resource = *resource;
    }
    context.trace = context.args.Has("trace");
    context.visa = ChooseVisaLibrary(context.args.Value("visa"));
    UseVisaLibrary(context.visa);
    PrepareSimulatedCard(context, *command);
    // Before the first library call, so the library's lines go where the
    // command wants them from the start.
    if (!command->tracesToFile) {
        RouteLibraryTrace(context.trace ? TraceRoute::Shown : TraceRoute::Hidden);
    }
    int result = command->run(context);
    // The close comes after the command's own verdict: a command that did
    // all it was asked still fails when its session could not close (the
    // simulated card could not save the card).
    if (result == kExitOk && context.closeFailed) {
        result = kExitFailed;
    }
    std::fflush(Out());
    return result;
}

}  // namespace

}  // namespace vorpel::tool

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return vorpel::tool::Run(args);
}
