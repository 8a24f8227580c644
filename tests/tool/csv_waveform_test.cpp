#include "csv_waveform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "input_file.h"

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
        // A runaway token is echoed cut short, a runaway line not at all.
        {"0,0\n10ns,abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ\n",
         "w.csv:2: level \"abcdefghijklmnopqrstuvwxyz0123456789ABCD...\": not a number; expected a voltage (V, mV)"},
        {"0,0,1\n10ns,0,0123456789abcdefghijklmnopqrstuvwxyz0123456789\n",
         "w.csv:2: marker \"0123456789abcdefghijklmnopqrstuvwxyz0123...\": expected 0 or 1"},
    };
    for (const BadCsv& c : cases) {
        const LoadedWaveform loaded = ParseWaveformCsv(c.text, "w.csv");
        EXPECT_FALSE(loaded.ok) << c.text;
        EXPECT_TRUE(loaded.points.empty()) << c.text;
        EXPECT_EQ(loaded.error, c.message) << c.text;
    }
}

// Text as other programs save it: a spreadsheet's UTF-8 byte-order mark,
// old Mac line ends (CR alone), Windows ones (CR LF). The same text through
// both readers, the one for a whole text and the one for a file.
TEST(WaveformCsvTest, ReadsTheLineEndsAndMarkOtherProgramsWrite) {
    const struct {
        const char* name;
        std::string text;
        size_t points;
        double firstLevel;
    } cases[] = {
        {"mark, no header",
         "\xEF\xBB\xBF"
         "0,1.5\n1us,2\n2us,0\n",
         3, 1.5},
        {"mark and header",
         "\xEF\xBB\xBF"
         "time,level\n0,1.5\n1us,2\n",
         2, 1.5},
        {"CR alone", "time,level\r0,1.5\r1us,2\r2us,0\r3us,1", 4, 1.5},
        {"CR LF", "0,1.5\r\n1us,2\r\n\r\n2us,0\r\n", 3, 1.5},
        {"mark and CR alone",
         "\xEF\xBB\xBF"
         "0,1.5\r1us,2\r",
         2, 1.5},
    };
    const std::string path = ::testing::TempDir() + "vorpel_line_ends_" + std::to_string(::getpid()) + ".csv";
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        for (const LoadedWaveform& loaded : {ParseWaveformCsv(c.text, "w.csv"), LoadWaveformCsv(path)}) {
            ASSERT_TRUE(loaded.ok) << c.name << ": " << loaded.error;
            ASSERT_EQ(loaded.points.size(), c.points) << c.name;
            EXPECT_DOUBLE_EQ(loaded.points[0].time, 0.0) << c.name;
            EXPECT_DOUBLE_EQ(loaded.points[0].level, c.firstLevel) << c.name;
            EXPECT_DOUBLE_EQ(loaded.points[1].time, 1e-6) << c.name;
        }
    }
    // Counted as lines wherever they end: the fault is named where it is.
    const LoadedWaveform late = ParseWaveformCsv("0,0\r1us,1\r\n2us,oops\r", "w.csv");
    EXPECT_EQ(late.error, "w.csv:3: level \"oops\": not a number; expected a voltage (V, mV)");
    std::remove(path.c_str());
}

// A NUL byte has no place in CSV text: the file is binary (or UTF-16), and
// is refused as such at the line that shows it, whatever the line holds.
TEST(WaveformCsvTest, RefusesABinaryFileAtItsFirstNulByte) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"0,0\n1us,2\0junk\n2us,0\n"s, "w.csv:2: a NUL byte: a binary file, not CSV text"},
        {"\0"s, "w.csv:1: a NUL byte: a binary file, not CSV text"},
        {"# a comment\0\n0,0\n1us,1\n"s, "w.csv:1: a NUL byte: a binary file, not CSV text"},
        {"time,level\n0,0\n1us,1\nabc\0"s, "w.csv:4: a NUL byte: a binary file, not CSV text"},
        // UTF-16 text, as some programs save "CSV".
        {"\xFF\xFE"
         "0\0,\0"
         "0\0\n\0"s,
         "w.csv:1: a NUL byte: a binary file, not CSV text"},
    };
    const std::string path = ::testing::TempDir() + "vorpel_nul_" + std::to_string(::getpid()) + ".csv";
    for (const auto& c : cases) {
        const LoadedWaveform parsed = ParseWaveformCsv(c.text, "w.csv");
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.error);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const LoadedWaveform loaded = LoadWaveformCsv(path);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.error, path + std::string(c.error).substr(5));
    }
    std::remove(path.c_str());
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

TEST(WaveformCsvTest, RefusesALineLongerThanTheLimitWhereverItEnds) {
    // "10ns,1" and spaces: a line of exactly the limit.
    const std::string longest(kMaxCsvLineChars - 6, ' ');
    const LoadedWaveform fits = ParseWaveformCsv("0,0\n10ns,1" + longest + "\n", "w.csv");
    EXPECT_TRUE(fits.ok) << fits.error;
    for (const std::string& tail : {std::string("\n20ns,0\n"), std::string()}) {
        const LoadedWaveform loaded = ParseWaveformCsv("0,0\n10ns,1" + longest + " " + tail, "w.csv");
        EXPECT_EQ(loaded.error, "w.csv:2: line longer than 256 characters");
    }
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

// Runs `load` on a thread of its own and gives up on it after a watchdog
// time far beyond any honest wait: a reader that blocks shows as nullopt
// instead of hanging the suite (the thread is left to the process's end).
std::optional<LoadedWaveform> LoadUnlessItHangs(const std::string& path) {
    auto done = std::make_shared<std::promise<LoadedWaveform>>();
    std::future<LoadedWaveform> result = done->get_future();
    std::thread([done, path] { done->set_value(LoadWaveformCsv(path)); }).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        return std::nullopt;
    }
    return result.get();
}

class WaveformInputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0) << std::strerror(errno);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    const std::filesystem::path dir_ =
        std::filesystem::path(::testing::TempDir()) / ("vorpel_input_" + std::to_string(::getpid()));
    const std::string fifo_ = (dir_ / "wave.fifo").string();
};

TEST_F(WaveformInputFileTest, RefusesWhatIsNotAFileToReadInsteadOfHangingOnIt) {
    const std::string directory = dir_.string();
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {directory, directory + ": is a directory"},
        {"/dev/zero", "/dev/zero: is a device"},
        {"/dev/null", "/dev/null: is a device"},
        {fifo_, fifo_ + ": is a FIFO with no writer (waited 1000 ms)"},
    };
    for (const auto& c : cases) {
        const std::optional<LoadedWaveform> loaded = LoadUnlessItHangs(c.path);
        ASSERT_TRUE(loaded.has_value()) << c.path << " blocked the reader";
        EXPECT_FALSE(loaded->ok);
        EXPECT_EQ(loaded->error, c.error);
    }
}

TEST_F(WaveformInputFileTest, ReadsAFifoWhoseWriterIsSlowerThanTheWait) {
    // The writer opens at once but says nothing for longer than the reader
    // waits for a writer, then sends the file in two pieces.
    std::thread writer([this] {
        const int fd = ::open(fifo_.c_str(), O_WRONLY);
        if (fd < 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWriterWaitMs + 300));
        const std::string first = "time,level\n0,0\n1u";
        const std::string rest = "s,2.5\n2us,0\n";
        bool written = ::write(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        written = written && ::write(fd, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
        ::close(fd);
        EXPECT_TRUE(written);
    });
    const std::optional<LoadedWaveform> loaded = LoadUnlessItHangs(fifo_);
    writer.join();
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->ok) << loaded->error;
    ASSERT_EQ(loaded->points.size(), 3u);
    EXPECT_DOUBLE_EQ(loaded->points[1].time, 1e-6);
    EXPECT_DOUBLE_EQ(loaded->points[1].level, 2.5);
}

TEST_F(WaveformInputFileTest, NamesTheLineWhereAFileOverflows) {
    // Far more than the card holds, in a file: refused at point 1025 and at
    // the first overlong line, wherever the rest of the file goes.
    const std::string many = (dir_ / "many.csv").string();
    {
        std::ofstream out(many);
        for (int i = 0; i < 20000; ++i) {
            out << i * 10 << "ns,0\n";
        }
    }
    EXPECT_EQ(LoadWaveformCsv(many).error, many + ":1025: more than 1024 points");

    const std::string wide = (dir_ / "wide.csv").string();
    std::ofstream(wide) << "0,0\n" << std::string(1 << 20, '7') << "\n";
    EXPECT_EQ(LoadWaveformCsv(wide).error, wide + ":2: line longer than 256 characters");
}

}  // namespace
}  // namespace vorpel::tool
