// Where a program's trace lines land for each VORPEL_TRACE value: the probe
// program (a user's program in miniature, linked to the shared library) runs
// with its standard output and standard error sent to files, and each line
// must be found where it was asked for and nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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

// A probe that has not ended after this long is taken to hang and killed:
// a watchdog for a blocked process, far beyond any normal run.
constexpr auto kHangLimit = std::chrono::seconds(20);

struct ProbeRun {
    int exitStatus = -1;  // 128 + the signal's number when a signal ended it
    bool hung = false;
    std::string out;
    std::string err;
};

// Ignores SIGPIPE in the test process while it lives, so a probe that dies
// cannot take the test with it through the pipe to its standard input.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() { previous_ = signal(SIGPIPE, SIG_IGN); }
    ~IgnoredSigpipe() { signal(SIGPIPE, previous_); }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

class TraceDestination : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorpel-e2e-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        for (const char* name : {"out", "err", "trace.log", "fifo"}) {
            std::remove((directory_ + "/" + name).c_str());
        }
        rmdir(directory_.c_str());
    }

    // Starts the probe with VORPEL_TRACE set to `trace` (unset for none),
    // the simulated card as its VISA library, its standard streams sent to
    // files, and `input` (when given) as its standard input; `wait` makes it
    // read a byte from there between its two trace lines.
    pid_t StartProbe(const std::optional<std::string>& trace, int input = -1, bool wait = false) {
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
        if (input >= 0) {
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        }
        char program[] = VORPEL_TRACE_PROBE_PATH;
        char waitArgument[] = "--wait";
        char* argv[] = {program, wait ? waitArgument : nullptr, nullptr};
        // SIGPIPE as a program starts with it, whatever the test ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        if (posix_spawn(&pid, program, &actions, &attributes, argv, envp.data()) != 0) {
            pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for the probe to end; one still running after kHangLimit is
    // killed and reported as hung.
    ProbeRun FinishProbe(pid_t pid) {
        ProbeRun run;
        if (pid > 0) {
            const auto limit = std::chrono::steady_clock::now() + kHangLimit;
            int status = 0;
            pid_t ended = 0;
            while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (ended == 0) {
                run.hung = true;
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        run.out = Contents(directory_ + "/out");
        run.err = Contents(directory_ + "/err");
        return run;
    }

    ProbeRun RunProbe(const std::optional<std::string>& trace) { return FinishProbe(StartProbe(trace)); }

    std::string MakeFifo() {
        const std::string path = directory_ + "/fifo";
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    static std::string Warning(const std::string& what, const std::string& path, const std::string& reason) {
        return "vorpel: VORPEL_TRACE: " + what + " \"" + path + "\" (" + reason + "); trace lines go to standard output\n";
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
    EXPECT_EQ(run.err, "probe: start\n" + Warning("cannot append to", path, "No such file or directory") + "probe: end\n");
}

// Opening a FIFO for writing would wait for a reader: the sink must not.
TEST_F(TraceDestination, AFifoWithoutAReaderIsAnUnusablePath) {
    const std::string fifo = MakeFifo();
    const ProbeRun run = RunProbe(fifo);
    ASSERT_FALSE(run.hung) << "the first traced call waited for a reader";
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kTraceOnStdout);
    EXPECT_EQ(run.err, "probe: start\n" + Warning("cannot append to", fifo, "No such device or address") +
                           "probe: end\n");
}

// A destination that fails after it was opened: the line that failed and
// every later one go to standard output, after one warning, and the calls
// still succeed.
TEST_F(TraceDestination, AFullDeviceIsReportedOnceAndTheLinesGoToStandardOutput) {
    const ProbeRun run = RunProbe("/dev/full");
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kTraceOnStdout);
    EXPECT_EQ(run.err, "probe: start\n" + Warning("cannot write to", "/dev/full", "No space left on device") +
                           "probe: end\n");
}

TEST_F(TraceDestination, AReaderThatLeavesNeitherKillsTheProgramNorChangesItsStatuses) {
    const IgnoredSigpipe quiet;
    const std::string fifo = MakeFifo();
    // Reading end first, so the probe finds a reader when it opens the FIFO;
    // kept from the probe, so that closing it here leaves the FIFO without one.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const pid_t pid = StartProbe(fifo, input[0], true);
    close(input[0]);

    // The reader takes the first line, then leaves before the second.
    std::string first;
    const auto limit = std::chrono::steady_clock::now() + kHangLimit;
    while (first.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit) {
        pollfd ready{reader, POLLIN, 0};
        char buffer[256];
        if (poll(&ready, 1, 100) > 0) {
            const ssize_t got = read(reader, buffer, sizeof buffer);
            if (got > 0) {
                first.append(buffer, static_cast<size_t>(got));
            }
        }
    }
    close(reader);
    EXPECT_EQ(write(input[1], "\n", 1), 1);
    close(input[1]);

    const ProbeRun run = FinishProbe(pid);
    EXPECT_EQ(first, "//PULSE_DELAY : 100.000000ns\n");
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "probe: start\n//PULSE_DELAY : 200.000000ns\nprobe: end\n");
    EXPECT_EQ(run.err, "probe: start\n" + Warning("cannot write to", fifo, "Broken pipe") + "probe: end\n");
}

}  // namespace
