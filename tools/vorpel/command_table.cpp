// The commands, their options and their help texts.
#include "commands.h"

namespace vorpel::tool {

namespace {

int RunExplain(Context& context) {
    std::vector<char*> texts;
    for (std::string& operand : context.args.positionals) {
        texts.push_back(operand.data());
    }
    return Explain(static_cast<int>(texts.size()), texts.data());
}

const char* const kDemoHelp =
    "usage: vorpel demo [--plot FILE.svg] [RESOURCE]\n"
    "The typical use, end to end: open the card with reset, configure a pulse train on\n"
    "channel 0 (0 V to 2.5 V, 500 ns wide, 2 us period, 3 pulses), build it, commit it,\n"
    "start it, poll until it is done, stop it and close; each step with its status.\n"
    "Then shows the waveform the card plays: a sketch here, or an SVG with --plot.\n"
    "RESOURCE names the card as --resource does; give one or the other.\n";

const char* const kInfoHelp =
    "usage: vorpel info [--reset]\n"
    "The library's and the card's firmware version, the two temperatures, the voltage\n"
    "monitor bits, the latched fault bits (reading them clears the latch) and whether\n"
    "the output is playing.\n"
    "  --reset   open with reset (brings the card up first, about 1.3 s)\n";

const char* const kPulseHelp =
    "usage: vorpel pulse [OPTIONS]\n"
    "Configures a single or double pulse on a channel, builds and downloads it; with\n"
    "--run also starts it and waits until it is done. Times take units (s, ms, us, ns),\n"
    "levels volts (V, mV), the load ohms (ohm, k, M); plain numbers are s, V and ohms.\n"
    "A plain number the card cannot take in s or V but could in ns, us, ms or mV is\n"
    "refused with that suggestion (--width 500 is not 500 s). When the card refuses\n"
    "the pulse, the 'why:' line names the value and the limit it broke.\n"
    "The width runs from the start of the leading ramp to the start of the trailing\n"
    "ramp; each ramp lasts 1.25 x its 10-90 % edge time, and the pulse must end\n"
    "(delay + width + 1.25 x trail) within the period:\n"
    "  |<--- delay --->|<-------- width -------->|\n"
    "                     _______________________         level\n"
    "                    /                       \\\n"
    "  _________________/                         \\________  base\n"
    "                  |<->| 1.25 x lead         |<->| 1.25 x trail\n"
    "  0                                                  period\n"
    "  --channel N         0 or 1 (default 0)\n"
    "  --base V            base level (default 0 V)\n"
    "  --level V           pulse level (default 0.5 V)\n"
    "  --delay T           delay of the leading edge in the period (default 0)\n"
    "  --width T           width (default 500ns)\n"
    "  --lead T, --trail T 10-90 % edge times (default 100ns each)\n"
    "  --period T          period (default 2us)\n"
    "  --count N           pulses (default 1)\n"
    "  --load R            load impedance (default 1M, open circuit)\n"
    "  --switch-delay T, --switch-width T\n"
    "                      drive the pulse-switch output (the marker) from T for T\n"
    "                      (defaults 0 and 100ns) instead of holding it idle\n"
    "  --double            add the additional pulse: --base2 --level2 --delay2 --width2\n"
    "                      --lead2 --trail2, which apply only with it (defaults 0 V,\n"
    "                      0.5 V, 700ns, 500ns, 100ns, 100ns)\n"
    "  --run               start it and wait until it is done; Ctrl-C (or SIGTERM)\n"
    "                      stops the wait, not the output: the session is closed,\n"
    "                      the output plays on, exit status 130\n"
    "  --abort             stop the channel and do nothing else (only --channel applies)\n"
    "  --no-reset          open without reset: keeps what the card holds, for --abort;\n"
    "                      a pulse built so plays 0 V (no calibration loaded)\n"
    "  --plot FILE.svg     draw what the channel plays; without it, a sketch here (the\n"
    "                      file is opened before the card is: a place that cannot\n"
    "                      take it is a wrong command line)\n";

const char* const kArbHelp =
    "usage: vorpel arb [OPTIONS] FILE.csv...\n"
    "Loads arbitrary linear waveforms from CSV files, one point per line as\n"
    "time,level[,marker] (seconds or with units, volts at the load, marker 0 or 1; a\n"
    "header line and '#' comments are skipped, and so is a UTF-8 byte-order mark;\n"
    "lines end with LF, CR LF or CR; a NUL byte is refused as a binary file), plays\n"
    "them one after the other as a sequence, downloads it and with --run starts it.\n"
    "Times start at 0, increase, and lie on the card's 10 ns grid. A file holds at\n"
    "most 1024 points in lines of at most 256 characters and is read as it arrives:\n"
    "a regular file, or a FIFO such as a pipe or /dev/stdin; a FIFO that no writer\n"
    "opens within 1 s is refused, and so are directories and devices. When the card\n"
    "refuses a file, the 'why:' line names the step or level and the limit it broke.\n"
    "  --channel N       0 or 1 (default 0)\n"
    "  --repeat N,N,...  how often each file plays (default 1 each)\n"
    "  --load R          load impedance (default 1M, open circuit)\n"
    "  --run             start it and wait until it is done (Ctrl-C stops the wait,\n"
    "                    not the output; exit status 130)\n"
    "  --no-reset        open without reset: what is built so plays 0 V (no\n"
    "                    calibration loaded, no waveform slot free)\n"
    "  --plot FILE.svg   draw what the channel plays; without it, a sketch here (the\n"
    "                    file is opened before the card is: a place that cannot take\n"
    "                    it is a wrong command line)\n";

const char* const kMeasureHelp =
    "usage: vorpel measure [--reset]\n"
    "Measures both channels' output voltage with the card's monitor ADC and reads the\n"
    "five board converters.\n"
    "  --reset   open with reset first\n";

const char* const kSelfCalHelp =
    "usage: vorpel selfcal [--channel N]\n"
    "Calibrates a channel against the card's own monitor ADC (six points in both\n"
    "ranges) and stores the result in the card's calibration flash; it takes effect at\n"
    "the next device reset or external-calibration open (an open with reset loads the\n"
    "outside meter's calibration instead). Needs no waveform; opens with reset first\n"
    "and leaves the channel's relay off.\n"
    "  --channel N   0 or 1 (default 0)\n";

const char* const kUpdateHelp =
    "usage: vorpel update IMAGE\n"
    "Reprograms the card's configuration flash from the raw image file (a regular,\n"
    "non-empty file): erases the 10 MiB update region (about four minutes), then\n"
    "programs it page by page (about 0.6 s per 256 bytes). The progress bar and the\n"
    "time left run from the start: the erase by the clock, then page by page. Use the\n"
    "card for nothing else meanwhile; a failure part-way leaves the region to be\n"
    "written again. An image the library refuses is named with the library's reason.\n"
    "Once begun, the update cannot be stopped safely (the card\n"
    "would be left without firmware): Ctrl-C, SIGTERM and SIGHUP are answered with\n"
    "that and it goes on; before it begins (while the card is opened), they stop it\n"
    "with exit status 130. The progress lines are collected in an unnamed file in\n"
    "$TMPDIR.\n";

const char* const kErrorsHelp =
    "usage: vorpel errors [STATUS...]\n"
    "The text of each status (decimal or 0x hex) and what to try; without statuses,\n"
    "every status of the driver with its text. A raw VISA status (0xBFFF0011, or\n"
    "-1073807343) is shown with the driver status it becomes. Needs no card:\n"
    "--visa, --resource and --trace do nothing here.\n";

const char* const kExplainHelp =
    "usage: vorpel explain STATUS...\n"
    "The text of each status, one per line (as 'vorpel errors', without suggestions);\n"
    "a raw VISA status is shown with the driver status it becomes. Needs no card:\n"
    "--visa, --resource and --trace do nothing here.\n";

const char* const kListHelp =
    "usage: vorpel list\n"
    "The instruments the VISA library offers (viFindRsrc), each opened without reset\n"
    "to tell whether it is this card; --resource does nothing here.\n";

// The additional pulse's options shape nothing of a single pulse.
std::vector<OptionRule> PulseRules() {
    std::vector<OptionRule> rules = {{"abort", nullptr, {"channel", "no-reset"}}};
    for (const char* option : {"base2", "level2", "delay2", "width2", "lead2", "trail2"}) {
        rules.push_back({option, "double", {}});
    }
    return rules;
}

const char* const kPanelHelp =
    "usage: vorpel panel [--port N] [--listen ADDR] [--allow-host NAME]... [--no-reset]\n"
    "The card in a web page: opens one session (with reset), serves the page and its\n"
    "JSON API on this machine, and prints as its first line\n"
    "  Panel at http://HOST:PORT/?token=TOKEN\n"
    "to open in a browser. Every API request must carry the token; the page keeps it\n"
    "for its tab. Serves until SIGINT (Ctrl-C), SIGTERM or SIGHUP, then starts nothing\n"
    "new, waits for a long job in hand (an update is never cut short) and closes the\n"
    "session; the outputs keep playing.\n"
    "  --port N           the port (default 0: a free one)\n"
    "  --listen ADDR      the address to listen on (default 127.0.0.1, this machine\n"
    "                     only; any other is reachable from the network: a warning is\n"
    "                     printed). On 0.0.0.0 or :: HOST is one of the machine's\n"
    "                     addresses\n"
    "  --allow-host NAME  a name the page may also be opened under (repeatable): the\n"
    "                     page works under 127.0.0.1, localhost and [::1], under the\n"
    "                     machine's addresses and name when listening beyond it, and\n"
    "                     under these; requests naming any other host are refused\n"
    "  --no-reset         open without reset: keeps what the card holds to look at it;\n"
    "                     what is built so plays 0 V (no calibration loaded)\n";

}  // namespace

const std::vector<Command>& Commands() {
    // errors, explain and list name every instrument or none: the options
    // that choose the card do nothing for them.
    static const std::vector<Command> commands = {
        {"demo",
         "the typical use end to end on the card, step by step",
         kDemoHelp,
         {{"plot", true}},
         RunDemo,
         false,
         1,
         "RESOURCE"},
        {"info", "versions, temperatures, monitor and fault bits", kInfoHelp, {{"reset", false}}, RunInfo, false},
        {"pulse",
         "configure, download and start a single or double pulse",
         kPulseHelp,
         {{"channel", true}, {"base", true},      {"level", true},        {"delay", true},        {"width", true},
          {"lead", true},    {"trail", true},     {"period", true},       {"count", true},        {"load", true},
          {"double", false}, {"base2", true},     {"level2", true},       {"delay2", true},       {"width2", true},
          {"lead2", true},   {"trail2", true},    {"switch-delay", true}, {"switch-width", true}, {"run", false},
          {"abort", false},  {"no-reset", false}, {"plot", true}},
         RunPulse,
         false,
         0,
         "",
         PulseRules()},
        {"arb",
         "play arbitrary linear waveforms from CSV files",
         kArbHelp,
         {{"channel", true}, {"repeat", true}, {"load", true}, {"run", false}, {"no-reset", false}, {"plot", true}},
         RunArb,
         false,
         kAnyNumber,
         "FILE.csv"},
        {"measure", "output voltages and board converters", kMeasureHelp, {{"reset", false}}, RunMeasure, false},
        {"selfcal",
         "calibrate a channel against the card's own monitor",
         kSelfCalHelp,
         {{"channel", true}},
         RunSelfCal,
         false},
        {"update",
         "reprogram the card's flash from an image, with progress",
         kUpdateHelp,
         {},
         RunUpdate,
         true,
         1,
         "IMAGE"},
        {"errors",
         "explain status codes (all of them without arguments)",
         kErrorsHelp,
         {},
         RunErrors,
         false,
         kAnyNumber,
         "STATUS",
         {},
         {"visa", "resource", "trace"}},
        {"explain",
         "the text of status codes, one per line",
         kExplainHelp,
         {},
         RunExplain,
         false,
         kAnyNumber,
         "STATUS",
         {},
         {"visa", "resource", "trace"}},
        {"list",
         "the instruments VISA offers, and which are this card",
         kListHelp,
         {},
         RunList,
         false,
         0,
         "",
         {},
         {"resource"}},
        {"panel",
         "the card in a web page (a local server), until Ctrl-C",
         kPanelHelp,
         {{"port", true}, {"listen", true}, {"allow-host", true}, {"no-reset", false}},
         RunPanel,
         false},
    };
    return commands;
}

}  // namespace vorpel::tool
