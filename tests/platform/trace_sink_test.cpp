// Choosing where trace lines go from a VORPEL_TRACE value. (That the lines
// of a whole program land there and nowhere else is checked end to end.)
#include "platform/trace_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace vorpel::platform {
namespace {

TEST(TraceSink, NamedValuesPickTheStandardStreamsOrNothingAndAnythingElseIsAPath) {
    struct Case {
        const char* value;
        TraceDestination destination;
        std::FILE* stream;
    };
    const Case cases[] = {
        {nullptr, TraceDestination::kStandardOutput, stdout},
        {"", TraceDestination::kStandardOutput, stdout},
        {"stdout", TraceDestination::kStandardOutput, stdout},
        {"stderr", TraceDestination::kStandardError, stderr},
        {"off", TraceDestination::kOff, nullptr},
        {"OFF", TraceDestination::kFile, nullptr},
        {"trace.log", TraceDestination::kFile, nullptr},
        {" stdout", TraceDestination::kFile, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = c.value != nullptr ? std::string("\"") + c.value + "\"" : "unset";
        EXPECT_EQ(ClassifyTraceSetting(c.value), c.destination) << name;
        if (c.destination != TraceDestination::kFile) {
            EXPECT_EQ(OpenTraceStream(c.value, stderr), c.stream) << name;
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
    std::FILE* stream = OpenTraceStream(path.c_str(), warnings_);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream, stdout);
    std::fputs("HOLD = 0;\n", stream);
    std::fflush(stream);
    EXPECT_EQ(Contents(path), "earlier run\nHOLD = 0;\n");
    std::fclose(stream);
    EXPECT_EQ(Warnings(), "");
}

TEST_F(TraceFile, AnUnwritablePathFallsBackToStandardOutputWithOneWarningLine) {
    for (const std::string& path : {directory_, directory_ + "/missing/trace.log"}) {
        std::rewind(warnings_);
        ASSERT_EQ(ftruncate(fileno(warnings_), 0), 0);
        EXPECT_EQ(OpenTraceStream(path.c_str(), warnings_), stdout) << path;
        const std::string warning = Warnings();
        EXPECT_EQ(warning.find('\n'), warning.size() - 1) << "one line: " << warning;
        EXPECT_NE(warning.find("VORPEL_TRACE"), std::string::npos) << warning;
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
    }
}

}  // namespace
}  // namespace vorpel::platform
