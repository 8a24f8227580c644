#include "cli_args.h"

#include <gtest/gtest.h>

namespace vorpel::tool {
namespace {

const std::vector<OptionSpec> kSpecs = {{"width", true}, {"run", false}, {"plot", true}};

TEST(CliArgsTest, ReadsValuesFlagsAndOperandsInAnyOrder) {
    const ParsedArgs args = ParseArgs({"a.csv", "--width", "500ns", "--run", "--plot=out.svg", "b.csv", "--", "--c"}, kSpecs);
    ASSERT_TRUE(args.ok) << args.error;
    EXPECT_EQ(*args.Value("width"), "500ns");
    EXPECT_EQ(*args.Value("plot"), "out.svg");
    EXPECT_TRUE(args.Has("run"));
    EXPECT_FALSE(args.Has("help"));
    EXPECT_EQ(args.positionals, (std::vector<std::string>{"a.csv", "b.csv", "--c"}));
    // A value that looks like a negative number is still the value.
    EXPECT_EQ(*ParseArgs({"--width", "-5"}, kSpecs).Value("width"), "-5");
}

TEST(CliArgsTest, RefusesWhatTheCommandDoesNotKnow) {
    EXPECT_EQ(ParseArgs({"--widht", "5"}, kSpecs).error, "unknown option --widht");
    EXPECT_EQ(ParseArgs({"--width"}, kSpecs).error, "--width needs a value");
    EXPECT_EQ(ParseArgs({"--run=yes"}, kSpecs).error, "--run takes no value");
    EXPECT_FALSE(ParseArgs({"--run=yes"}, kSpecs).ok);
}

}  // namespace
}  // namespace vorpel::tool
