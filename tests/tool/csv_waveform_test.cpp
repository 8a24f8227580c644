#include "csv_waveform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace vorpel::tool {
namespace {

TEST(WaveformCsvTest, ReadsPointsWithHeaderCommentsUnitsAndMarkers) {
    const LoadedWaveform loaded = ParseWaveformCsv(
        "time,level,marker\n# a ramp, then a step\n0,0,1\n\n100ns, 2.5V ,1\r\n1e-6,2.5,0\n1.2us,-250mV\n", "ramp.csv");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.points.size(), 4u);
    EXPECT_DOUBLE_EQ(loaded.points[1].time, 100e-9);
    EXPECT_DOUBLE_EQ(loaded.points[1].level, 2.5);
    EXPECT_TRUE(loaded.points[1].marker);
    EXPECT_FALSE(loaded.points[2].marker);
    EXPECT_DOUBLE_EQ(loaded.points[3].time, 1.2e-6);
    EXPECT_DOUBLE_EQ(loaded.points[3].level, -0.25);
    EXPECT_FALSE(loaded.points[3].marker);  // no marker column: off
}

struct BadCsv {
    const char* text;
    const char* message;  // the whole message, line number included
};

TEST(WaveformCsvTest, NamesTheLineAndWhatIsWrongWithIt) {
    const BadCsv cases[] = {
        {"0,0\n10ns\n", "w.csv:2: expected time,level[,marker], found 1 column"},
        {"0,0\n10ns,1,0,7\n", "w.csv:2: expected time,level[,marker], found 4 columns"},
        {"time,level\n0,0\n10ns,high\n", "w.csv:3: level \"high\": not a number; expected a voltage (V, mV)"},
        {"0,0\nlater,1\n", "w.csv:2: time \"later\": not a number; expected a time (s, ms, us, ns)"},
        {"0,0\n10ns,1,2\n", "w.csv:2: marker \"2\": expected 0 or 1"},
        {"0,0\n20ns,1\n10ns,0\n", "w.csv:3: time 10 ns is not after the previous point's 20 ns (times must increase)"},
        {"0,0\n20ns,1\n20ns,0\n", "w.csv:3: time 20 ns is not after the previous point's 20 ns (times must increase)"},
        {"# starts late\n10ns,0\n20ns,1\n", "w.csv:2: the first point must be at time 0, found 10 ns"},
        {"0,0,1V\n10ns,1\n", "w.csv:1: marker \"1V\": expected 0 or 1"},
        {"time,level\n", "w.csv: needs at least 2 points, found 0"},
        {"0,1\n", "w.csv: needs at least 2 points, found 1"},
        {"", "w.csv: needs at least 2 points, found 0"},
    };
    for (const BadCsv& c : cases) {
        const LoadedWaveform loaded = ParseWaveformCsv(c.text, "w.csv");
        EXPECT_FALSE(loaded.ok) << c.text;
        EXPECT_TRUE(loaded.points.empty()) << c.text;
        EXPECT_EQ(loaded.error, c.message) << c.text;
    }
}

TEST(WaveformCsvTest, RefusesMoreThanTheCardHoldsAtTheLineThatOverflows) {
    std::string text;
    for (int i = 0; i < 1025; ++i) {
        text += std::to_string(i * 10) + "ns,0\n";
    }
    const LoadedWaveform loaded = ParseWaveformCsv(text, "long.csv");
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error, "long.csv:1025: more than 1024 points");
}

TEST(WaveformCsvTest, AFileThatCannotBeReadIsNamed) {
    const LoadedWaveform missing = LoadWaveformCsv("/nonexistent/wave.csv");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.rfind("/nonexistent/wave.csv: cannot open: ", 0), 0u) << missing.error;

    const std::string path = ::testing::TempDir() + "vorpel_wave_test.csv";
    std::ofstream(path) << "0,0\n1us,1\n1.5us,oops\n";
    const LoadedWaveform bad = LoadWaveformCsv(path);
    EXPECT_EQ(bad.error, path + ":3: level \"oops\": not a number; expected a voltage (V, mV)");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vorpel::tool
