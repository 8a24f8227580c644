/*
 * Tests the tool's option parser, from parsing through the checks the commands run afterwards. It
 * covers options with and without values, the "=" form, and operands placed anywhere. It also
 * covers "--" as the end of options, repeated options, and the exact wording of each refusal. The
 * later tests check which options a rule allows beside another and how surplus operands are named.
 */
#include "cli_args.h"

#include <gtest/gtest.h>

namespace vorpel::tool {
namespace {

// width and plot take a value and run does not; help is not listed, so Has("help") shows an
// unknown name reads as absent.
const std::vector<OptionSpec> kSpecs = {{"width", true}, {"run", false}, {"plot", true}};

TEST(CliArgsTest, ReadsValuesFlagsAndOperandsInAnyOrder) {
    // The "--" makes the following "--c" an operand, not an option.
    const ParsedArgs args =
        ParseArgs({"a.csv", "--width", "500ns", "--run", "--plot=out.svg", "b.csv", "--", "--c"}, kSpecs);
    ASSERT_TRUE(args.ok) << args.error;
    EXPECT_EQ(*args.Value("width"), "500ns");
    EXPECT_EQ(*args.Value("plot"), "out.svg");
    EXPECT_TRUE(args.Has("run"));
    EXPECT_FALSE(args.Has("help"));
    EXPECT_EQ(args.positionals, (std::vector<std::string>{"a.csv", "b.csv", "--c"}));
    // A value that looks like a negative number is still the value.
    EXPECT_EQ(*ParseArgs({"--width", "-5"}, kSpecs).Value("width"), "-5");
}

TEST(CliArgsTest, KeepsEveryValueOfARepeatedOption) {
    const ParsedArgs args = ParseArgs({"--plot", "a.svg", "--run", "--plot=b.svg", "--plot", "a.svg"}, kSpecs);
    ASSERT_TRUE(args.ok) << args.error;
    EXPECT_EQ(args.Values("plot"), (std::vector<std::string>{"a.svg", "b.svg", "a.svg"}));
    // The first and last values are both a.svg, so this holds whichever of them Value returns.
    EXPECT_EQ(*args.Value("plot"), "a.svg");
    EXPECT_TRUE(args.Values("width").empty());
}

TEST(CliArgsTest, RefusesWhatTheCommandDoesNotKnow) {
    // The misspelled name is echoed as typed, with no guess at the intended one.
    EXPECT_EQ(ParseArgs({"--widht", "5"}, kSpecs).error, "unknown option --widht");
    EXPECT_EQ(ParseArgs({"--width"}, kSpecs).error, "--width needs a value");
    EXPECT_EQ(ParseArgs({"--run=yes"}, kSpecs).error, "--run takes no value");
    // A refusal also clears ok, not just fills error.
    EXPECT_FALSE(ParseArgs({"--run=yes"}, kSpecs).ok);
}

TEST(CliArgsTest, NamesAnOptionThatDoesNothingBesideTheOthers) {
    const std::vector<OptionSpec> specs = {{"channel", true}, {"level", true},  {"level2", true},
                                           {"double", false}, {"abort", false}, {"trace", false}};
    const std::vector<OptionSpec> everywhere = {{"trace", false}};
    // From the cases below, --abort allows only --channel besides the options every command takes,
    // and --level2 needs --double to be present.
    const std::vector<OptionRule> rules = {{"abort", nullptr, {"channel"}}, {"level2", "double", {}}};
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--abort", "--level", "3V"}, "--level does not apply with --abort"},
        {{"--abort", "--channel", "1", "--trace"}, ""},  // what it takes, and what every command takes
        {{"--level2", "1V"}, "--level2 applies only with --double"},
        {{"--double", "--level2", "1V", "--level", "2V"}, ""},
        {{"--level", "2V"}, ""},
    };
    for (const Case& c : cases) {
        const ParsedArgs args = ParseArgs(c.args, specs);
        ASSERT_TRUE(args.ok) << args.error;
        // The first argument names the failing case in the message.
        EXPECT_EQ(InapplicableOption(args, rules, everywhere), c.says) << c.args.front();
    }
}

TEST(CliArgsTest, NamesTheFirstOperandTooMany) {
    // With a limit of 1 and two operands, the message names the second one, "args", the first past
    // the limit.
    EXPECT_EQ(ExtraOperands({"extra", "args"}, 1, "demo", "RESOURCE"),
              "vorpel demo takes at most 1 RESOURCE, not also \"args\"");
    // A limit of 0 changes the wording to "options only".
    EXPECT_EQ(ExtraOperands({"x"}, 0, "info", ""), "vorpel info takes options only, not \"x\"");
    EXPECT_EQ(ExtraOperands({"a.bin"}, 1, "update", "IMAGE"), "");
    // No operands against a limit of 0 is no error, so the result is "".
    EXPECT_EQ(ExtraOperands({}, 0, "list", ""), "");
}

}  // namespace
}  // namespace vorpel::tool
