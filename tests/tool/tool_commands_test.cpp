// The tool as a user runs it: its exit status and the lines it prints,
// against the simulated card it finds beside itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tool/xml_check.h"

namespace vorpel::tool {
namespace {

struct ToolRun {
    int exit = -1;
    std::string output;  // standard output and standard error
};

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Named for this test process, so that two runs of the suite side by side
// (a sanitizer build beside the ordinary one) never share a file, and
// removed when the process ends.
struct TempFiles {
    std::vector<std::string> paths;
    ~TempFiles() {
        for (const std::string& path : paths) {
            std::remove(path.c_str());
        }
    }
};
TempFiles tempFiles;

std::string TempPath(const std::string& name) {
    std::string path = ::testing::TempDir() + "vorpel_tool_" + std::to_string(getpid()) + "_" + name;
    tempFiles.paths.push_back(path);
    return path;
}

// The folder a test's tool runs keep the simulated card's state in (their
// XDG_STATE_HOME), so the runs of one test share a card as a user's runs
// do, and no test shares the user's own or another test's.
std::string StateHome() {
    static std::set<std::string> made;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string home = ::testing::TempDir() + "vorpel_tool_" + std::to_string(getpid()) + "_" + name;
    if (made.insert(home).second) {
        // Removed in this order once the process ends: the file, then its
        // folders.
        tempFiles.paths.push_back(home + "/vorpel/simcard.state");
        tempFiles.paths.push_back(home + "/vorpel/simcard.state.lock");
        tempFiles.paths.push_back(home + "/vorpel");
        tempFiles.paths.push_back(home);
    }
    return home;
}

// Runs the tool with `arguments`; `environment` is "NAME=value ..." put
// before it, `shell` a shell command put before that ("timeout 20", or
// "printf ... |" for its standard input). VORPEL_VISA_LIBRARY is unset so the
// tool picks its own, and the simulated card keeps its state in the test's
// own folder.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& environment = "",
                const std::string& shell = "") {
    const std::string home = Quoted(StateHome());
    std::string command = shell + " env -u VORPEL_VISA_LIBRARY -u VORPEL_TRACE -u VORPEL_SIM_STATE HOME=" + home +
                          " XDG_STATE_HOME=" + home + " " + environment + " " + Quoted(VORPEL_TOOL_PATH);
    for (const std::string& argument : arguments) {
        command += " " + Quoted(argument);
    }
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Has(const ToolRun& run, const std::string& line) { return run.output.find(line) != std::string::npos; }

struct DrawnLevel {
    bool ok = false;
    double volts = 0.0;
};

// The highest level a plot draws, read off the picture as a person would:
// the trace's topmost point against the lowest and highest labels of the
// voltage axis (each label sits 4 units below its grid line).
DrawnLevel TopLevelDrawn(const std::string& svg) {
    const std::regex label("<text [^>]*y=\"([-0-9.]+)\" text-anchor=\"end\">([-0-9.]+) (V|mV)</text>");
    const std::regex segment("<line class=\"segment\" [^>]*y1=\"([-0-9.]+)\" [^>]*y2=\"([-0-9.]+)\"");
    struct Mark {
        double y, volts;
    };
    std::vector<Mark> marks;
    for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
        const double scale = (*it)[3] == "mV" ? 1e-3 : 1.0;
        marks.push_back({std::stod((*it)[1]) - 4.0, std::stod((*it)[2]) * scale});
    }
    double top = 1e300;
    for (std::sregex_iterator it(svg.begin(), svg.end(), segment), end; it != end; ++it) {
        top = std::min({top, std::stod((*it)[1]), std::stod((*it)[2])});
    }
    if (marks.size() < 2 || top == 1e300) {
        return {};
    }
    const Mark& a = marks.front();
    const Mark& b = marks.back();
    return {true, a.volts + (top - a.y) * (b.volts - a.volts) / (b.y - a.y)};
}

TEST(ToolTest, HelpAndVersionExitZero) {
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.exit, 0);
    for (const char* command : {"demo", "info", "pulse", "arb", "measure", "selfcal", "update", "errors", "list"}) {
        EXPECT_TRUE(Has(help, std::string("  ") + command + " ")) << command;
        const ToolRun own = RunTool({command, "--help"});
        EXPECT_EQ(own.exit, 0) << command;
        EXPECT_TRUE(Has(own, std::string("usage: vorpel ") + command)) << own.output;
    }
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.output, "vorpel 1.1.1381\n");
}

TEST(ToolTest, AWrongCommandLineExitsTwoAndSaysWhy) {
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    const Case cases[] = {
        {{}, "usage: vorpel"},
        {{"frobnicate"}, "vorpel: unknown command \"frobnicate\""},
        {{"pulse", "--widht", "5ns"}, "vorpel pulse: unknown option --widht (see vorpel pulse --help)"},
        {{"pulse", "--width"}, "--width needs a value"},
        {{"pulse", "--width", "5xs"}, "error: --width \"5xs\": \"xs\" is not a unit of a time (s, ms, us, ns)"},
        {{"pulse", "--level", "two"}, "error: --level \"two\": not a number; expected a voltage (V, mV)"},
        {{"pulse", "--count", "3000000000"}, "error: --count \"3000000000\": out of range"},
        {{"pulse", "--channel", "2"}, "error: --channel \"2\": out of range 0..1"},
        {{"arb"}, "error: vorpel arb needs at least one CSV file"},
        {{"update"}, "error: vorpel update needs one IMAGE file"},
        {{"errors", "bogus"}, "bogus: not a status number"},
        // Refused before the card is opened: nothing is downloaded for a
        // picture that cannot be written.
        {{"pulse", "--plot", "pulse.png"}, "vorpel pulse: --plot pulse.png: the plot is an SVG picture"},
        {{"demo", "--plot", "/nonexistent/dir/d.svg"},
         "--plot /nonexistent/dir/d.svg: no such folder /nonexistent/dir"},
        {{"arb", "--plot", "/tmp", "a.csv"}, "--plot /tmp: is a folder"},
        // A plain number the card cannot take in s or V, but could in a
        // smaller unit, was meant in one.
        {{"pulse", "--width", "500"},
         "error: --width 500: read as 500 s, outside the card's 12.5 ns..10 s; did you mean 500ns, 500us or 500ms?"},
        {{"pulse", "--period", "20"},
         "--period 20: read as 20 s, outside the card's 40 ns..10 s; did you mean 20us or 20ms?"},
        {{"pulse", "--double", "--level2", "2500"},
         "--level2 2500: read as 2500 V, outside the card's -40 V..40 V; "
         "did you mean 2500mV?"},
        // Operands and options that would do nothing.
        {{"demo", "--plot", "d.svg", "extra", "args"},
         "error: vorpel demo takes at most 1 RESOURCE, not also \"args\""},
        {{"demo", "--resource", "PXI0::10::INSTR", "PXI3::1::INSTR"},
         "error: vorpel demo: two resources, --resource PXI0::10::INSTR and PXI3::1::INSTR: give one"},
        {{"pulse", "--abort", "--level", "3V"}, "error: vorpel pulse: --level does not apply with --abort"},
        {{"pulse", "--run", "--abort"}, "error: vorpel pulse: --run does not apply with --abort"},
        {{"pulse", "--width2", "1us"}, "error: vorpel pulse: --width2 applies only with --double"},
        {{"pulse", "2us"}, "error: vorpel pulse takes options only, not \"2us\""},
        {{"info", "extra"}, "error: vorpel info takes options only, not \"extra\""},
        {{"measure", "0"}, "error: vorpel measure takes options only, not \"0\""},
        {{"selfcal", "1"}, "error: vorpel selfcal takes options only, not \"1\""},
        {{"list", "PXI0::10::INSTR"}, "error: vorpel list takes options only"},
        {{"update", "a.bin", "b.bin"}, "error: vorpel update takes at most 1 IMAGE, not also \"b.bin\""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exit, 2) << run.output;
        EXPECT_TRUE(Has(run, c.says)) << run.output;
    }
}

// Whatever a user types, a message names it in at most 40 characters and
// "...": a runaway argument cannot flood the line that names it.
TEST(ToolTest, EchoedInputIsCutToFortyCharacters) {
    const std::string x60(60, 'x');
    const std::string cutX = std::string(40, 'x') + "...";
    const std::string zeros = std::string(57, '0') + "500";  // 500, as 60 characters
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        std::string typed;  // the runaway text
        std::string says;   // where the message names it, cut
    };
    const Case cases[] = {
        {{"pulse", "--" + x60}, 2, "--" + x60, "unknown option \"--" + std::string(38, 'x') + "...\""},
        {{"pulse", "--" + x60 + "=1"}, 2, "--" + x60, "unknown option \"--" + std::string(38, 'x') + "...\""},
        {{x60}, 2, x60, "vorpel: unknown command \"" + cutX + "\""},
        {{"info", "--resource", "PXI" + x60}, 1, "PXI" + x60, "error: open \"PXI" + std::string(37, 'x') + "...\": "},
        {{"--resource", "PXI" + x60, "info"}, 1, "PXI" + x60, "resource        \"PXI" + std::string(37, 'x') + "...\""},
        {{"demo", "--resource", "PXI0::10::INSTR", x60}, 2, x60, " and \"" + cutX + "\": give one"},
        {{"explain", x60}, 2, x60, "\"" + cutX + "\": not a status number"},
        {{"pulse", "--width", "5" + x60}, 2, x60, "error: --width \"5" + std::string(39, 'x') + "...\": \""},
        {{"pulse", "--count", x60}, 2, x60, "error: --count \"" + cutX + "\": not a whole number"},
        {{"arb", "--repeat", x60, "a.csv"}, 2, x60, "error: --repeat \"" + cutX + "\": not a whole number"},
        // A number the card cannot take as typed: the suggestion is the
        // number, not the text.
        {{"pulse", "--width", zeros}, 2, zeros, "did you mean 500ns, 500us or 500ms?"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exit, c.exit) << run.output;
        EXPECT_TRUE(Has(run, c.says)) << c.says << "\n" << run.output;
        EXPECT_FALSE(Has(run, c.typed.substr(0, 41))) << run.output;
    }
}

// A session opened without reset has no calibration loaded: what it builds
// plays 0 V while every call returns 0, so a build says so; a stop, which
// is what --no-reset is for, does not.
TEST(ToolTest, BuildingWithoutResetIsWarnedOf) {
    const std::string warning = "warning: --no-reset: a session opened without reset has no calibration loaded";
    const ToolRun pulse = RunTool({"pulse", "--no-reset", "--level", "2V"});
    EXPECT_EQ(pulse.exit, 0) << pulse.output;
    EXPECT_TRUE(Has(pulse, "vorpel pulse: " + warning)) << pulse.output;
    const ToolRun arb = RunTool({"arb", "--no-reset", "/dev/stdin"}, "", "printf 'time,level\\n0,0\\n1us,2\\n' |");
    EXPECT_TRUE(Has(arb, "vorpel arb: " + warning)) << arb.output;
    const ToolRun stop = RunTool({"pulse", "--abort", "--no-reset"});
    EXPECT_EQ(stop.exit, 0) << stop.output;
    EXPECT_FALSE(Has(stop, "warning")) << stop.output;
    const ToolRun withReset = RunTool({"pulse", "--level", "2V"});
    EXPECT_FALSE(Has(withReset, "warning")) << withReset.output;
}

// The options that choose a card do nothing for a command that needs none:
// named, and the command runs.
TEST(ToolTest, OptionsThatDoNothingForACommandAreNamed) {
    const ToolRun errors = RunTool({"--resource", "PXI3::1::INSTR", "errors", "--trace", "-4019"});
    EXPECT_EQ(errors.exit, 0) << errors.output;
    EXPECT_TRUE(Has(errors, "vorpel errors: note: --resource does not apply to this command; ignored"))
        << errors.output;
    EXPECT_TRUE(Has(errors, "vorpel errors: note: --trace does not apply to this command; ignored")) << errors.output;
    EXPECT_TRUE(Has(errors, "-4019: Time parameter")) << errors.output;

    // --abort takes the channel it stops.
    const ToolRun abort = RunTool({"pulse", "--abort", "--channel", "1"});
    EXPECT_EQ(abort.exit, 0) << abort.output;
    EXPECT_TRUE(Has(abort, "  stop channel 1: ok")) << abort.output;
    EXPECT_FALSE(Has(abort, "note:")) << abort.output;
}

TEST(ToolTest, DemoRunsEveryStepAndSketchesWhatTheCardPlays) {
    const ToolRun run = RunTool({"demo"});
    EXPECT_EQ(run.exit, 0) << run.output;
    for (const char* line : {"open both channels with reset", "build the pulse on channel 0",
                             "commit channel 0 (download)", "abort channel 0", "0 Success.", "channel 0: done after",
                             "what the simulated card plays, channel 0 (5 segments"}) {
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
    }
    // The library's own trace lines stay hidden without --trace ...
    EXPECT_FALSE(Has(run, "bram_write")) << run.output;
    // ... and show with it.
    EXPECT_TRUE(Has(RunTool({"--trace", "demo"}), "bram_write"));
}

TEST(ToolTest, PulsePlotIsAnSvgWithOneLinePerPlayedSegment) {
    const std::string single = TempPath("single.svg");
    const ToolRun run = RunTool(
        {"pulse", "--level", "3V", "--width", "1us", "--period", "4us", "--count", "10", "--run", "--plot", single});
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_TRUE(Has(run, "channel 0: done after")) << run.output;
    EXPECT_TRUE(Has(run, "plotted what the simulated card plays, channel 0 (4 segments), to " + single)) << run.output;
    testing::XmlCheck xml = testing::CheckXml(ReadFile(single));
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    EXPECT_EQ(xml.classes["segment"], 4);

    // A double pulse plays the additional pulse in the same period: each
    // pulse rises, holds and falls, with the base between and after them.
    const std::string twice = TempPath("double.svg");
    const ToolRun second = RunTool({"pulse", "--channel", "1", "--double", "--delay2", "1us", "--plot", twice});
    EXPECT_EQ(second.exit, 0) << second.output;
    const std::string doubleSvg = ReadFile(twice);
    xml = testing::CheckXml(doubleSvg);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    EXPECT_EQ(xml.classes["segment"], 8);
    // The title names the count and the second pulse; without a switch
    // window the card plays marker 1 throughout, said in words, not shaded.
    EXPECT_NE(doubleSvg.find(", plus 0 V to 500 mV, 500 ns wide, delay 1 us; period 2 us, count 1"), std::string::npos)
        << doubleSvg;
    EXPECT_NE(doubleSvg.find(">pulse-switch output at 1 throughout: no switch window</text>"), std::string::npos)
        << doubleSvg;
    EXPECT_EQ(xml.classes.count("swatch"), 0u);

    // With a window the card plays marker 1 in it and 0 around it: one band.
    const std::string window = TempPath("window.svg");
    const ToolRun windowed = RunTool({"pulse", "--switch-delay", "100ns", "--switch-width", "900ns", "--plot", window});
    EXPECT_EQ(windowed.exit, 0) << windowed.output;
    const std::string windowSvg = ReadFile(window);
    EXPECT_NE(windowSvg.find(">shaded: switch window, pulse-switch output at 1 (0 outside)</text>"), std::string::npos)
        << windowSvg;
    EXPECT_EQ(testing::CheckXml(windowSvg).classes["swatch"], 1);
}

// A plot the tool cannot write is a wrong command line, found before the
// card is opened: exit 2 naming the place, and the card as it was (its
// state file not even rewritten).
TEST(ToolTest, APlotThatCannotBeWrittenIsRefusedBeforeTheCardIsTouched) {
    // A folder that refuses a new file to this user: sysfs refuses everyone,
    // root included; a read-only folder refuses all but root.
    const std::string readOnly = TempPath("read_only");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0500), 0);
    std::vector<std::string> places;
    for (const std::string& folder : {readOnly, std::string("/sys")}) {
        const std::string probe = folder + "/vorpel-probe.svg";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            close(fd);
            std::remove(probe.c_str());
            continue;
        }
        places.push_back(folder);
    }
    if (places.empty()) {
        GTEST_SKIP() << "no folder here refuses this user a new file";
    }
    ASSERT_EQ(RunTool({"pulse", "--level", "1V"}).exit, 0);
    const std::string state = StateHome() + "/vorpel/simcard.state";
    const std::string before = ReadFile(state);
    ASSERT_FALSE(before.empty());
    for (const std::string& folder : places) {
        const std::string plot = folder + "/p.svg";
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"pulse", "--level", "3V", "--run", "--plot", plot},
              std::vector<std::string>{"demo", "--plot", plot}}) {
            const ToolRun run = RunTool(arguments);
            EXPECT_EQ(run.exit, 2) << run.output;
            EXPECT_TRUE(Has(run, "vorpel " + arguments[0] + ": --plot " + plot + ": cannot create a file in " + folder))
                << run.output;
            EXPECT_FALSE(Has(run, "ok")) << "the card was touched\n" << run.output;
            EXPECT_TRUE(ReadFile(state) == before) << "the card's state file was rewritten";
        }
    }
    const ToolRun info = RunTool({"info"});
    EXPECT_TRUE(Has(info, "output          idle")) << info.output;

    // Where it can be written, the plot is put in place whole or not at
    // all: an earlier picture stays when the command fails after the plot's
    // file was opened, and nothing is left beside it either way.
    const std::string folder = TempPath("plots");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string plot = folder + "/p.svg";
    std::ofstream(plot) << "an older picture";
    const ToolRun refused = RunTool({"pulse", "--count", "0", "--plot", plot});
    EXPECT_EQ(refused.exit, 1) << "the card refuses the count\n" << refused.output;
    EXPECT_EQ(ReadFile(plot), "an older picture");
    const ToolRun drawn = RunTool({"pulse", "--level", "2V", "--plot", plot});
    EXPECT_EQ(drawn.exit, 0) << drawn.output;
    EXPECT_TRUE(testing::CheckXml(ReadFile(plot)).wellFormed);
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        beside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"p.svg"});
    std::remove(plot.c_str());
}

// The card's levels are asked for at the load: plotted and sketched, a 1 V
// pulse into 50 ohm or 1 kohm shows 1 V, on an axis that names the load.
TEST(ToolTest, PlotsAndSketchesShowTheLevelAskedForAtTheLoad) {
    struct Case {
        const char* load;
        const char* axis;
    };
    for (const Case& c : {Case{"50", "volts at the load (50 ohm)"}, Case{"1k", "volts at the load (1 kohm)"}}) {
        const std::string plot = TempPath(std::string("load") + c.load + ".svg");
        const ToolRun run = RunTool({"pulse", "--load", c.load, "--level", "1V", "--plot", plot});
        EXPECT_EQ(run.exit, 0) << run.output;
        const std::string svg = ReadFile(plot);
        ASSERT_TRUE(testing::CheckXml(svg).wellFormed) << c.load;
        EXPECT_NE(svg.find("<title>vorpel pulse: channel 0, 0 V to 1 V,"), std::string::npos) << svg;
        EXPECT_NE(svg.find(std::string(">") + c.axis + "</text>"), std::string::npos) << svg;
        const DrawnLevel top = TopLevelDrawn(svg);
        ASSERT_TRUE(top.ok) << svg;
        EXPECT_NEAR(top.volts, 1.0, 0.002) << c.load;

        const ToolRun sketch = RunTool({"pulse", "--load", c.load, "--level", "1V"});
        EXPECT_EQ(sketch.exit, 0) << sketch.output;
        EXPECT_TRUE(Has(sketch, std::string("--plot FILE.svg draws it), ") + c.axis + ":\n1 V |")) << sketch.output;
    }
}

// The card's refusal names the value the user gave and the limit it broke.
TEST(ToolTest, APulseTheCardCannotPlayExitsOneNamingTheValueAndTheLimit) {
    struct Case {
        std::vector<std::string> arguments;
        const char* status;
        const char* why;
    };
    const Case cases[] = {
        {{"--width", "501ns"},
         "error: build the pulse on channel 0: -4019 Time parameter does not match resolution",
         "  why: width 501 ns is not a whole multiple of 2.5 ns (--width)\n"},
        {{"--level", "45V"},
         ": -4022 ",
         "  why: level 45 V is 45 V open circuit, beyond the card's +-40 V open circuit (--level)"},
        {{"--period", "2us", "--width", "3us"},
         ": -4002 Invalid value.\n",
         "  why: pulse period 2 us is shorter than the pulse, which ends at 3.125 us (delay 0 s + width 3 us + "
         "1.25 x trailing edge 100 ns): lengthen the period or shorten the pulse (--period)"},
        {{"--level", "20V", "--lead", "10ns"},
         ": -4025 ",
         "  why: leading edge 10 ns ramps 20 V open circuit in 1.25 x 10 ns = 12.5 ns, 1.6 V per ns, steeper than the "
         "card's 0.8 V per ns: make it at least 22 ns (--lead)"},
        {{"--level", "30V", "--width", "25ns", "--lead", "10ns", "--trail", "10ns", "--period", "50ns"},
         ": -4020 ",
         "  why: pulse period 50 ns is shorter than the 90 ns the card needs for 30 V of open-circuit amplitude"},
        {{"--count", "0"}, ": -4027 ", "  why: pulse count 0 is outside the card's 1..1000000 (--count)"},
        {{"--double", "--level", "25V", "--level2", "25V", "--delay2", "200ns"},
         ": -4022 ",
         "  why: the two pulses add up to 50 V at 325 ns, 50 V open circuit, beyond the card's +-40 V"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"pulse", "--no-reset"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exit, 1) << run.output;
        EXPECT_TRUE(Has(run, c.status)) << run.output;
        EXPECT_TRUE(Has(run, c.why)) << run.output;
        EXPECT_FALSE(Has(run, "try:")) << "the general hint gives way to the reason\n" << run.output;
    }
}

TEST(ToolTest, ArbPlaysCsvFilesInSequenceAndNamesABadLine) {
    const std::string ramp = TempPath("ramp.csv");
    const std::string step = TempPath("step.csv");
    std::ofstream(ramp) << "time,level,marker\n0,0,1\n1us,2,1\n2us,2,0\n";
    std::ofstream(step) << "0,2\n500ns,-1V\n1us,-1\n";
    const std::string plot = TempPath("arb.svg");
    const ToolRun run = RunTool({"arb", "--repeat", "2,1", "--run", "--plot", plot, ramp, step});
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_TRUE(Has(run, "  sequence of 2 on channel 0: ok")) << run.output;
    const std::string svg = ReadFile(plot);
    const testing::XmlCheck xml = testing::CheckXml(svg);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    EXPECT_GE(xml.classes.at("segment"), 4);
    // Each file named with the repeat count the card plays it with, a line
    // between the two.
    EXPECT_EQ(xml.classes.at("boundary"), 1);
    for (const std::string& label :
         {ramp.substr(ramp.rfind('/') + 1) + " x2", step.substr(step.rfind('/') + 1) + " x1"}) {
        EXPECT_NE(svg.find(">" + label + "</text>"), std::string::npos) << label << "\n" << svg;
    }

    const std::string bad = TempPath("bad.csv");
    std::ofstream(bad) << "0,0\n1us,2\n900ns,1\n";
    const ToolRun refused = RunTool({"arb", ramp, bad});
    EXPECT_EQ(refused.exit, 2);
    EXPECT_TRUE(Has(refused, "error: " + bad + ":3: time 900 ns is not after the previous point's 1 us"))
        << refused.output;

    const ToolRun counts = RunTool({"arb", "--repeat", "2", ramp, step});
    EXPECT_EQ(counts.exit, 2);
    EXPECT_TRUE(Has(counts, "--repeat gives 1 count(s) for 2 file(s)")) << counts.output;
}

// A waveform the file says rightly but the card cannot play: the status,
// then the step, level or count at fault and the card's limit.
TEST(ToolTest, ArbNamesTheStepOrCountTheCardRefuses) {
    const std::string slow = TempPath("slow.csv");
    std::ofstream(slow) << "0,0\n1us,0\n700001us,1\n";
    const std::string bare = TempPath("bare.csv");
    std::ofstream(bare) << "0,0\n100,1\n";
    const std::string steep = TempPath("steep.csv");
    std::ofstream(steep) << "0,0\n20ns,20V\n";
    const std::string many = TempPath("many.csv");
    {
        std::ofstream file(many);
        for (int i = 0; i < 600; ++i) {
            file << i << "us,0\n";
        }
    }
    struct Case {
        std::vector<std::string> files;
        std::string why;
    };
    const Case cases[] = {
        {{slow},
         "-4025 Transition time is invalid.\n  why: " + slow +
             ": the step from 1 us to 700 ms (points 2 and 3) lasts 700 ms, longer than the card's longest step, "
             "0.67108863 s"},
        {{steep},
         "  why: " + steep + ": the step from 0 s to 20 ns (points 1 and 2) changes by 20 V open circuit in 20 ns"},
        {{bare},
         "longer than the card's longest step, 0.67108863 s: add points in between; times without a unit are "
         "seconds (100 is read as 100 s): did you mean 100ns, 100us or 100ms?"},
        {{many, many},
         ": -4023 AWGL points exceed.\n  why: the 2 waveforms hold 1200 points in all; the card plays at "
         "most 1024 in a sequence"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"arb", "--no-reset"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exit, 1) << run.output;
        EXPECT_TRUE(Has(run, c.why)) << run.output;
    }
}

TEST(ToolTest, ArbReadsAPipeAndRefusesWhatIsNoFileWithoutHanging) {
    const ToolRun piped = RunTool({"arb", "--no-reset", "/dev/stdin"}, "", "printf 'time,level\\n0,0\\n1us,2\\n' |");
    EXPECT_EQ(piped.exit, 0) << piped.output;
    EXPECT_TRUE(Has(piped, "  store /dev/stdin (2 points): ok")) << piped.output;

    const std::string fifo = TempPath("arb.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = ::testing::TempDir();
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"/dev/zero", "error: /dev/zero: is a device"},
        {"/dev/null", "error: /dev/null: is a device"},
        {directory, "error: " + directory + ": is a directory"},
        {fifo, "error: " + fifo + ": is a FIFO with no writer (waited 1000 ms)"},
    };
    for (const auto& c : cases) {
        // The watchdog only catches a hang; the refusals come at once, the
        // FIFO's after its one-second wait.
        const ToolRun refused = RunTool({"arb", c.path}, "", "timeout 20");
        EXPECT_EQ(refused.exit, 2) << c.path << "\n" << refused.output;
        EXPECT_TRUE(Has(refused, c.error)) << refused.output;
    }
    std::remove(fifo.c_str());
}

// Like a card that stays powered: what one run downloads is on the card in
// the next, an output started is still playing when a later run looks, and
// --fresh-sim starts from a card fresh from power-on.
TEST(ToolTest, TheSimulatedCardStaysPoweredBetweenRuns) {
    const std::string folder = StateHome() + "/vorpel";
    // A minute-long train downloaded to channel 1, not started.
    const ToolRun download =
        RunTool({"pulse", "--channel", "1", "--period", "1s", "--width", "500ms", "--count", "60"});
    ASSERT_EQ(download.exit, 0) << download.output;
    for (const auto& [path, mode] : {std::pair{folder, 0700u}, {folder + "/simcard.state", 0600u}}) {
        struct stat made {};
        ASSERT_EQ(stat(path.c_str(), &made), 0) << path;
        EXPECT_EQ(made.st_mode & 0777u, mode) << path;
    }

    // The card starts both channels together and plays as long as the
    // longer one: with channel 1's train still on the card, a short pulse
    // started on channel 0 is not done when this run stops waiting ...
    const ToolRun start = RunTool({"pulse", "--no-reset", "--run"});
    EXPECT_EQ(start.exit, 0) << start.output;
    EXPECT_TRUE(Has(start, "channel 0: still playing after")) << start.output;
    // ... and the next run finds it playing.
    const ToolRun playing = RunTool({"info"});
    EXPECT_EQ(playing.exit, 0) << playing.output;
    EXPECT_TRUE(Has(playing, "output          playing")) << playing.output;
    const std::string state = folder + "/simcard.state";
    const std::string playingState = ReadFile(state);

    const ToolRun fresh = RunTool({"--fresh-sim", "info"});
    EXPECT_EQ(fresh.exit, 0) << fresh.output;
    EXPECT_TRUE(Has(fresh, "output          idle")) << fresh.output;
    // Channel 1's train is gone with the rest: a short pulse is done at once.
    const ToolRun again = RunTool({"pulse", "--no-reset", "--run"});
    EXPECT_TRUE(Has(again, "channel 0: done after")) << again.output;

    // The file is all there is: put back, the playing card is back; damaged,
    // a fresh card (sim_state_test.cpp: files that are refused).
    const struct {
        std::string contents;
        const char* output;
    } files[] = {
        {playingState, "output          playing"},
        {playingState.substr(0, playingState.size() / 2), "output          idle"},
    };
    for (const auto& file : files) {
        std::ofstream(state, std::ios::binary | std::ios::trunc) << file.contents;
        const ToolRun run = RunTool({"info"});
        EXPECT_EQ(run.exit, 0) << run.output;
        EXPECT_TRUE(Has(run, file.output)) << file.output << "\n" << run.output;
    }
}

// A later run knows nothing of what an earlier one started; its abort must
// stop the card all the same, as a later program's would on a real card.
TEST(ToolTest, AnAbortInALaterRunStopsWhatAnEarlierRunLeftPlaying) {
    ASSERT_EQ(RunTool({"pulse", "--channel", "1", "--period", "1s", "--width", "500ms", "--count", "60"}).exit, 0);
    const ToolRun start = RunTool({"pulse", "--no-reset", "--run"});
    ASSERT_TRUE(Has(start, "channel 0: still playing after")) << start.output;
    ASSERT_TRUE(Has(RunTool({"info"}), "output          playing"));

    const ToolRun abort = RunTool({"pulse", "--abort"});
    EXPECT_EQ(abort.exit, 0) << abort.output;
    const ToolRun after = RunTool({"info"});
    EXPECT_TRUE(Has(after, "output          idle")) << after.output;
}

TEST(ToolTest, ARunWaitsForTheCardInUseThenSaysSo) {
    ASSERT_EQ(RunTool({"info"}).exit, 0);
    // The lock beside the state file, which a save never replaces.
    const std::string lock = StateHome() + "/vorpel/simcard.state.lock";
    const int held = open(lock.c_str(), O_RDONLY);
    ASSERT_GE(held, 0) << lock;
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The simulated card waits 10 s for the file; 40 s only catches a hang.
    const ToolRun refused = RunTool({"info"}, "", "timeout 40");
    close(held);
    EXPECT_EQ(refused.exit, 1) << refused.output;
    EXPECT_TRUE(Has(refused, "-5003")) << refused.output;
    EXPECT_TRUE(Has(refused, "try: another program is using the card")) << refused.output;
    EXPECT_EQ(RunTool({"info"}).exit, 0) << "free again once the other program lets go";
}

TEST(ToolTest, InfoMeasureAndSelfCalReadTheCard) {
    const ToolRun info = RunTool({"info"});
    EXPECT_EQ(info.exit, 0) << info.output;
    for (const char* line : {"library         1.1.1381", "firmware        v01.35.04", "temperatures    25.0 C, 25.0 C",
                             "voltage monitor bit0", "fault bits      0 (none)", "output          idle"}) {
        EXPECT_TRUE(Has(info, line)) << line << "\n" << info.output;
    }
    const ToolRun measure = RunTool({"measure"});
    EXPECT_EQ(measure.exit, 0) << measure.output;
    EXPECT_TRUE(Has(measure, "channel 1 output")) << measure.output;
    for (const char* label : {"board converter 1 (word 0x0C0000)", "board converter 3 (word 0x0D0000)",
                              "board converter 5 (word 0x0E0008)"}) {
        EXPECT_TRUE(Has(measure, label)) << label << "\n" << measure.output;
    }

    const ToolRun selfcal = RunTool({"selfcal", "--channel", "1"});
    EXPECT_EQ(selfcal.exit, 0) << selfcal.output;
    EXPECT_TRUE(Has(selfcal, "  self-calibrate channel 1: ok")) << selfcal.output;
}

// A refused image never shows a progress bar or a time left: the library
// refuses it before the erase, and the bar waits for the library. The
// refusal names what is wrong with the image, its size against the limit.
TEST(ToolTest, UpdateRefusesAnImageWithoutShowingProgress) {
    const std::string empty = TempPath("empty.bin");
    std::ofstream(empty).close();
    const std::string huge = TempPath("huge.bin");
    std::ofstream(huge).close();
    ASSERT_EQ(truncate(huge.c_str(), 12 << 20), 0);  // sparse: no 12 MiB written
    struct Case {
        std::string image;
        const char* error;
        std::string hint;
    };
    const Case cases[] = {
        {"/nonexistent/image.bin", "error: firmware update: -4009 ",
         "  why: the image file \"/nonexistent/image.bin\" does not exist"},
        {empty, "error: firmware update: -4002 ", "  why: the image file \"" + empty + "\" is empty"},
        {huge, "error: firmware update: -4002 ",
         "  why: the image file \"" + huge + "\" holds more than the card's update region of 10 MiB (10485760 bytes)"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool({"update", c.image});
        EXPECT_EQ(run.exit, 1) << run.output;
        EXPECT_TRUE(Has(run, c.error)) << run.output;
        EXPECT_TRUE(Has(run, c.hint)) << run.output;
        EXPECT_FALSE(Has(run, "left")) << run.output;
        EXPECT_FALSE(Has(run, "%")) << run.output;
    }
    std::remove(empty.c_str());
}

TEST(ToolTest, ListFindsTheSimulatedCards) {
    const ToolRun run = RunTool({"list"}, "VORPEL_SIM_RESOURCES='PXI0::10::INSTR,PXI3::1::INSTR'");
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_TRUE(Has(run, "2 instrument(s) through ")) << run.output;
    EXPECT_TRUE(Has(run, "  PXI3::1::INSTR           Vorpel card, firmware v01.35.04")) << run.output;
}

TEST(ToolTest, AnUnloadableVisaLibraryIsExplainedWithTheLoadersReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string environment;
        const char* reason;
    };
    const std::string notElf = TempPath("not_a_library.so");
    std::ofstream(notElf) << std::string(256, '#') << "\n";  // long enough to be judged by its header
    const Case cases[] = {
        {{"--visa", "/nonexistent/libvisa.so", "info"}, "", "No such file or directory"},
        {{"demo"}, "VORPEL_VISA_LIBRARY=" + notElf, "invalid ELF header"},
        {{"list", "--visa", "libc.so.6"}, "", "it has no viOpenDefaultRM, so it is not a VISA library"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments, c.environment);
        EXPECT_EQ(run.exit, 3) << run.output;
        EXPECT_TRUE(Has(run, "error: cannot load the VISA library ")) << run.output;
        EXPECT_TRUE(Has(run, c.reason)) << run.output;
        EXPECT_TRUE(Has(run, "  try: --visa PATH or VORPEL_VISA_LIBRARY=PATH")) << run.output;
    }
}

TEST(ToolTest, ErrorsExplainsStatusesWithAdvice) {
    const ToolRun run = RunTool({"errors", "-4019", "0x3FFF0006"});
    EXPECT_EQ(run.exit, 0);
    EXPECT_TRUE(Has(run, "-4019: Time parameter does not match resolution requirement.\n  try: ")) << run.output;
    EXPECT_TRUE(Has(run, "1073676294: not a status of this driver")) << run.output;
    const ToolRun all = RunTool({"errors"});
    EXPECT_EQ(all.exit, 0);
    EXPECT_TRUE(Has(all, "   -5071  A code library required by VISA could not be located or loaded.")) << all.output;
}

// A raw VISA status, as another VISA program reports it, is shown with the
// driver status the library returns for it, in hex or negative decimal.
TEST(ToolTest, ErrorsAndExplainTranslateARawVisaStatus) {
    const char* const notFound =
        ": VISA status 0xBFFF0011, which the driver reports as -5005: Insufficient location information or the "
        "device or resource is not present in the system.\n";
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        std::string says;
    };
    const Case cases[] = {
        {{"errors", "0xBFFF0011"}, 0, std::string("0xBFFF0011") + notFound + "  try: check --resource"},
        {{"errors", "-1073807343"}, 0, std::string("-1073807343") + notFound + "  try: check --resource"},
        {{"explain", "0xbfff009e"},
         0,
         "0xbfff009e: VISA status 0xBFFF009E, which the driver reports as -5071: A code library required by VISA "
         "could not be located or loaded.\n"},
        // A VISA number the driver has no status for, and one beyond 32 bits.
        {{"explain", "0xBFFF0001"}, 0, "-1073807359: not a status of this driver"},
        {{"explain", "0x1BFFF0011"}, 2, "0x1BFFF0011: not a status number"},
        // Typed without its sign.
        {{"explain", "4019"},
         0,
         "4019: not a status of this driver; did you mean -4019: Time parameter does not match resolution "
         "requirement.\n"},
        // Status 0 reads as the library says it.
        {{"explain", "0"}, 0, "0: Success.\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exit, c.exit) << c.arguments.back() << "\n" << run.output;
        EXPECT_TRUE(Has(run, c.says)) << c.arguments.back() << "\n" << run.output;
    }
    EXPECT_FALSE(Has(RunTool({"explain", "0xBFFF0011"}), "try:")) << "explain prints texts only";
}

}  // namespace
}  // namespace vorpel::tool
