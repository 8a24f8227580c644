// Choosing where trace lines go from a VORPEL_TRACE value, and giving up on
// a place that stops taking them. (That the lines of a whole program land
// there and nowhere else is checked end to end.)
#include "platform/trace_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vorpel::platform {
namespace {

TEST(TraceSink, NamedValuesPickTheStandardStreamsOrNothingAndAnythingElseIsAPath) {
    struct Case {
        const char* value;
        TraceDestination destination;
    };
    const Case cases[] = {
        {nullptr, TraceDestination::kStandardOutput}, {"", TraceDestination::kStandardOutput},
        {"stdout", TraceDestination::kStandardOutput}, {"stderr", TraceDestination::kStandardError},
        {"off", TraceDestination::kOff},                {"OFF", TraceDestination::kFile},
        {"trace.log", TraceDestination::kFile},         {" stdout", TraceDestination::kFile},
    };
    for (const Case& c : cases) {
        const std::string name = c.value != nullptr ? std::string("\"") + c.value + "\"" : "unset";
        EXPECT_EQ(ClassifyTraceSetting(c.value), c.destination) << name;
        if (c.destination != TraceDestination::kFile) {
            EXPECT_EQ(TraceSink(c.value, stderr).Enabled(), c.destination != TraceDestination::kOff) << name;
        }
    }
}

class TraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorpel-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        warnings_ = std::tmpfile();
        ASSERT_NE(warnings_, nullptr);
    }
    void TearDown() override {
        if (warnings_ != nullptr) {
            std::fclose(warnings_);
        }
        std::remove((directory_ + "/trace.log").c_str());
        rmdir(directory_.c_str());
    }

    static std::string Contents(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string Warnings() {
        std::rewind(warnings_);
        std::string text;
        for (int c = std::fgetc(warnings_); c != EOF; c = std::fgetc(warnings_)) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    std::string directory_;
    std::FILE* warnings_ = nullptr;
};

TEST_F(TraceFile, APathIsAppendedToAndKeepsWhatItHeld) {
    const std::string path = directory_ + "/trace.log";
    {
        std::ofstream earlier(path);
        earlier << "earlier run\n";
    }
    {
        TraceSink sink(path.c_str(), warnings_);
        sink.Write("HOLD = 0;\n");
        EXPECT_EQ(Contents(path), "earlier run\nHOLD = 0;\n") << "written through at once";
    }
    EXPECT_EQ(Warnings(), "");
}

TEST_F(TraceFile, AnUnwritablePathFallsBackToStandardOutputWithOneWarningLine) {
    for (const std::string& path : {directory_, directory_ + "/missing/trace.log"}) {
        std::rewind(warnings_);
        ASSERT_EQ(ftruncate(fileno(warnings_), 0), 0);
        const TraceSink sink(path.c_str(), warnings_);
        const std::string warning = Warnings();
        EXPECT_EQ(warning.find('\n'), warning.size() - 1) << "one line: " << warning;
        EXPECT_NE(warning.find("VORPEL_TRACE"), std::string::npos) << warning;
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
    }
}

// A FIFO whose reader stops reading fills up; the sink must give up on it
// rather than hold the caller. If it held one anyway, draining the FIFO
// after a generous time lets the test end and report it.
TEST_F(TraceFile, AFifoThatIsNoLongerReadIsGivenUpWithOneWarningLine) {
    const std::string path = directory_ + "/trace.log";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::atomic<bool> writing{true};
    std::atomic<bool> drained{false};
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (writing && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        char buffer[4096];
        while (writing && read(reader, buffer, sizeof buffer) > 0) {
            drained = true;
        }
    });
    {
        TraceSink sink(path.c_str(), warnings_);
        const std::string line(100, 'x');
        // Far more than a pipe holds; the lines after the give-up go to
        // standard output, so the loop stops at the warning.
        for (int i = 0; i < 4000 && Warnings().empty(); ++i) {
            sink.Write(line + "\n");
        }
    }
    writing = false;
    watchdog.join();
    close(reader);
    EXPECT_FALSE(drained) << "a write waited for the reader";
    const std::string warning = Warnings();
    EXPECT_EQ(warning.find('\n'), warning.size() - 1) << "one line: " << warning;
    EXPECT_NE(warning.find("cannot write to \"" + path + "\""), std::string::npos) << warning;
}

}  // namespace
}  // namespace vorpel::platform
