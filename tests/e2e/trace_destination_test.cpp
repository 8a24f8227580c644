// Where a program's trace lines land for each VORPEL_TRACE value: the probe
// program (a user's program in miniature, linked to the shared library) runs
// with its standard output and standard error sent to files, and each line
// must be found where it was asked for and nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kOwnLines = "probe: start\nprobe: end\n";
constexpr const char* kTraceLines = "//PULSE_DELAY : 100.000000ns\n//PULSE_DELAY : 200.000000ns\n";
constexpr const char* kTraceOnStdout =
    "probe: start\n//PULSE_DELAY : 100.000000ns\n//PULSE_DELAY : 200.000000ns\nprobe: end\n";

std::string Contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct ProbeRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

class TraceDestination : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorpel-e2e-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        for (const char* name : {"out", "err", "trace.log"}) {
            std::remove((directory_ + "/" + name).c_str());
        }
        rmdir(directory_.c_str());
    }

    // Runs the probe with VORPEL_TRACE set to `trace` (unset for none) and
    // the simulated card as its VISA library.
    ProbeRun RunProbe(std::optional<std::string> trace) {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "VORPEL_TRACE=", 13) != 0 &&
                std::strncmp(*entry, "VORPEL_VISA_LIBRARY=", 20) != 0) {
                variables.emplace_back(*entry);
            }
        }
        variables.push_back(std::string("VORPEL_VISA_LIBRARY=") + VORPEL_SIMCARD_PATH);
        if (trace) {
            variables.push_back("VORPEL_TRACE=" + *trace);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);

        const std::string out = directory_ + "/out";
        const std::string err = directory_ + "/err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char program[] = VORPEL_TRACE_PROBE_PATH;
        char* argv[] = {program, nullptr};
        pid_t pid = 0;
        ProbeRun run;
        if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = Contents(out);
        run.err = Contents(err);
        return run;
    }

    std::string directory_;
};

TEST_F(TraceDestination, StandardStreamsOrNowhere) {
    struct Case {
        std::optional<std::string> trace;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {std::nullopt, kTraceOnStdout, kOwnLines},
        {"", kTraceOnStdout, kOwnLines},
        {"stdout", kTraceOnStdout, kOwnLines},
        {"stderr", kOwnLines, kTraceOnStdout},
        {"off", kOwnLines, kOwnLines},
    };
    for (const Case& c : cases) {
        const std::string name = c.trace ? "VORPEL_TRACE=\"" + *c.trace + "\"" : "VORPEL_TRACE unset";
        const ProbeRun run = RunProbe(c.trace);
        EXPECT_EQ(run.exitStatus, 0) << name << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << name;
        EXPECT_EQ(run.err, c.err) << name;
    }
}

TEST_F(TraceDestination, AFileCollectsTheLinesOfEveryRunInOrder) {
    const std::string path = directory_ + "/trace.log";
    for (int round = 0; round < 2; ++round) {
        const ProbeRun run = RunProbe(path);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, kOwnLines);
        EXPECT_EQ(run.err, kOwnLines);
    }
    EXPECT_EQ(Contents(path), std::string(kTraceLines) + kTraceLines);
}

TEST_F(TraceDestination, AnUnwritablePathSendsTheLinesToStandardOutputWithOneWarning) {
    const std::string path = directory_ + "/missing/trace.log";
    const ProbeRun run = RunProbe(path);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kTraceOnStdout);
    const std::string warning = "vorpel: VORPEL_TRACE: cannot append to \"" + path +
                                "\" (No such file or directory); " + "trace lines go to standard output\n";
    EXPECT_EQ(run.err, "probe: start\n" + warning + "probe: end\n");
}

}  // namespace
