// The tool stopped by the user (Ctrl-C, or SIGTERM from another program)
// while it waits on the card: it runs as a process of its own against the
// simulated card, with a state file and a temporary folder of its own, and
// the signal comes when its output shows it has reached the step in
// question.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorpel::tool {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Far beyond any honest wait: it only turns a hang into a failure.
constexpr seconds kWatchdog{60};

// How a run ended: the exit status, or the signal that ended it.
struct Ending {
    int exit = -1;
    int signal = 0;
};

// A folder of the test's own: the simulated card's state file and the
// tool's TMPDIR. Removed with everything in it at the end.
class Sandbox {
public:
    Sandbox() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->name()) + "_" + std::to_string(getpid());
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        root_ = std::filesystem::path(::testing::TempDir()) / ("vorpel_interrupt_" + name);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "tmp");
    }
    ~Sandbox() { std::filesystem::remove_all(root_); }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::string State() const { return (root_ / "simcard.state").string(); }
    std::string Tmp() const { return (root_ / "tmp").string(); }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }

    // What the tool left in its TMPDIR.
    std::vector<std::string> TmpEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "tmp")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path root_;
};

// The tool as a child process, its standard output and error in one pipe.
class ToolProcess {
public:
    ToolProcess(const Sandbox& sandbox, const std::vector<std::string>& arguments) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name != "VORPEL_VISA_LIBRARY" && name != "VORPEL_TRACE" && name != "VORPEL_SIM_STATE" &&
                name != "TMPDIR") {
                environment.push_back(text);
            }
        }
        environment.push_back("VORPEL_SIM_STATE=" + sandbox.State());
        environment.push_back("TMPDIR=" + sandbox.Tmp());
        std::vector<std::string> argv = {VORPEL_TOOL_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argp, envp;
        for (std::string& a : argv) {
            argp.push_back(a.data());
        }
        for (std::string& e : environment) {
            envp.push_back(e.data());
        }
        argp.push_back(nullptr);
        envp.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Whatever the test runner was started with, the tool starts as
            // from a terminal: both signals at their defaults, none blocked.
            for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
                signal(number, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~ToolProcess() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            close(out_);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // True once the output holds `text`; false when the tool ended first or
    // the watchdog ran out.
    bool WaitFor(const std::string& text) {
        const auto deadline = Clock::now() + kWatchdog;
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() > deadline || !ReadSome(100)) {
                return output_.find(text) != std::string::npos;
            }
        }
        return true;
    }

    // Whether it still runs after `wait`.
    bool StillRunsAfter(std::chrono::milliseconds wait) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline) {
            ReadSome(50);
        }
        return !ended_ && waitpid(pid_, &status_, WNOHANG) == 0;
    }

    void Signal(int number) { kill(pid_, number); }
    pid_t Pid() const { return pid_; }

    // Closes the pipe's reading end, as a reader that has gone away (tee
    // ended by the same Ctrl-C) does.
    void CloseOutput() {
        close(out_);
        out_ = -1;
    }

    // Waits for the end (SIGKILL after the watchdog).
    Ending Wait() {
        const auto deadline = Clock::now() + kWatchdog;
        while (!ended_) {
            ReadSome(50);
            const pid_t done = waitpid(pid_, &status_, WNOHANG);
            if (done == pid_) {
                ended_ = true;
            } else if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
            }
        }
        while (ReadSome(0)) {
        }
        if (WIFEXITED(status_)) {
            return {WEXITSTATUS(status_), 0};
        }
        return {-1, WIFSIGNALED(status_) ? WTERMSIG(status_) : 0};
    }

    const std::string& Output() const { return output_; }

private:
    // False once the pipe is at its end (or closed here).
    bool ReadSome(int waitMs) {
        if (out_ < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return false;
        }
        pollfd ready{out_, POLLIN, 0};
        if (poll(&ready, 1, waitMs) <= 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        if (got > 0) {
            output_.append(buffer, static_cast<size_t>(got));
            return true;
        }
        return got < 0 && errno == EAGAIN;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string output_;
};

struct Finished {
    Ending ending;
    std::string output;
};

Finished RunToEnd(const Sandbox& sandbox, const std::vector<std::string>& arguments) {
    ToolProcess tool(sandbox, arguments);
    const Ending ending = tool.Wait();
    return {ending, tool.Output()};
}

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// Holds the simulated card's state file as a program using the card does:
// a tool run waits for it (ten seconds) before it opens the card.
class CardHeld {
public:
    // The simulated card locks the file beside its state, which no save
    // replaces.
    explicit CardHeld(const std::string& state)
        : fd_(open((state + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        locked_ = fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
    }
    ~CardHeld() { Release(); }
    CardHeld(const CardHeld&) = delete;
    CardHeld& operator=(const CardHeld&) = delete;
    bool Locked() const { return locked_; }
    void Release() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
    bool locked_ = false;
};

// Whether `pid` catches `number` now: /proc/PID/status lists the caught
// signals as a hex mask ("SigCgt:"). Nothing where it cannot be read.
std::optional<bool> Catches(pid_t pid, int number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return ((mask >> (number - 1)) & 1) != 0;
        }
    }
    return std::nullopt;
}

// Another program holds the card while the tool waits to open it; SIGINT
// comes then, and the card is let go. The tool must end with 130; its
// output is returned for the command's own checks.
::testing::AssertionResult InterruptedWhileTheCardIsHeld(const Sandbox& sandbox,
                                                         const std::vector<std::string>& arguments,
                                                         std::string& output) {
    CardHeld held(sandbox.State());
    if (!held.Locked()) {
        return ::testing::AssertionFailure() << "the card could not be held";
    }
    ToolProcess tool(sandbox, arguments);
    // The signal must come once the tool catches it, not while a slow
    // (sanitized) start has yet to: the tool catches it before it opens the
    // card, and the card stays held until the signal has come.
    const auto deadline = Clock::now() + kWatchdog;
    std::optional<bool> catches = Catches(tool.Pid(), SIGINT);
    while (catches == false && Clock::now() < deadline && tool.StillRunsAfter(std::chrono::milliseconds(20))) {
        catches = Catches(tool.Pid(), SIGINT);
    }
    if (!tool.StillRunsAfter(std::chrono::milliseconds(catches ? 100 : 500))) {
        return ::testing::AssertionFailure() << "ended before the signal\n" << tool.Output();
    }
    tool.Signal(SIGINT);
    if (!tool.StillRunsAfter(std::chrono::milliseconds(200))) {
        return ::testing::AssertionFailure() << "ended while the card was held\n" << tool.Output();
    }
    held.Release();
    const Ending ending = tool.Wait();
    output = tool.Output();
    if (ending.exit != 130) {
        return ::testing::AssertionFailure() << "ended by signal " << ending.signal << "\n" << output;
    }
    return ::testing::AssertionSuccess();
}

// A run that waits for the card to finish: stopped, it stops waiting,
// closes its session (so the simulated card saves what it plays), says how
// to stop the output and ends with 130. The next run finds it playing. So
// too when the terminal closes (SIGHUP), and when the reader of its output
// has gone with the same Ctrl-C (its message then fails, but the run still
// closes its session).
TEST(ToolInterruptTest, StoppedWhileWaitingTheOutputPlaysOn) {
    const std::vector<std::string> train = {"--period", "1s", "--width", "500ms", "--count", "60", "--run"};
    const auto pulse = [&train](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "pulse");
        arguments.insert(arguments.end(), train.begin(), train.end());
        return arguments;
    };
    const struct {
        const char* name;
        int signal;
        std::vector<std::string> arguments;
        const char* stopHint;  // nullptr: the reader is gone before the signal
    } cases[] = {
        {"pulse, SIGINT", SIGINT, pulse({"--channel", "1"}), "vorpel pulse --abort --channel 1"},
        {"pulse, SIGTERM", SIGTERM, pulse({}), "vorpel pulse --abort --channel 0"},
        {"pulse, SIGHUP", SIGHUP, pulse({}), "vorpel pulse --abort --channel 0"},
        {"pulse, SIGINT, reader gone", SIGINT, pulse({}), nullptr},
        {"arb, SIGINT", SIGINT, {"arb", "--repeat", "100", "--run", "WAVE"}, "vorpel pulse --abort --channel 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        const std::string wave = sandbox.Path("slow.csv");
        std::ofstream(wave) << "time,level\n0,0\n500ms,1\n1s,0\n";
        std::vector<std::string> arguments = c.arguments;
        for (std::string& argument : arguments) {
            argument = argument == "WAVE" ? wave : argument;
        }
        ToolProcess tool(sandbox, arguments);
        ASSERT_TRUE(tool.WaitFor("start channel ")) << tool.Output();
        ASSERT_TRUE(tool.StillRunsAfter(std::chrono::milliseconds(300))) << tool.Output();
        if (c.stopHint == nullptr) {
            tool.CloseOutput();
        }
        tool.Signal(c.signal);
        const Ending ending = tool.Wait();
        EXPECT_EQ(ending.exit, 130) << "ended by signal " << ending.signal << "\n" << tool.Output();
        if (c.stopHint != nullptr) {
            EXPECT_TRUE(Has(tool.Output(), "still playing")) << tool.Output();
            EXPECT_TRUE(Has(tool.Output(), c.stopHint)) << tool.Output();
            EXPECT_FALSE(Has(tool.Output(), "error")) << tool.Output();
        }

        const Finished info = RunToEnd(sandbox, {"info"});
        EXPECT_EQ(info.ending.exit, 0) << info.output;
        EXPECT_TRUE(Has(info.output, "output          playing")) << info.output;
    }
}

// Stopped before the output starts (here while the run waits for the card
// another program holds), nothing starts: the session is closed, 130.
TEST(ToolInterruptTest, StoppedBeforeTheStartNothingStarts) {
    Sandbox sandbox;
    ASSERT_EQ(RunToEnd(sandbox, {"info"}).ending.exit, 0);
    std::string output;
    ASSERT_TRUE(InterruptedWhileTheCardIsHeld(
        sandbox, {"pulse", "--period", "1s", "--width", "500ms", "--count", "60", "--run"}, output));
    EXPECT_FALSE(Has(output, "start channel")) << output;
    EXPECT_TRUE(Has(output, "not started")) << output;

    const Finished info = RunToEnd(sandbox, {"info"});
    EXPECT_TRUE(Has(info.output, "output          idle")) << info.output;
}

// A firmware update stopped part-way leaves the card without firmware: a
// signal is answered with why the update goes on, and it goes on. The
// temporary file that collects the library's progress lines is gone from
// TMPDIR by then, so that no way out, not even SIGKILL, leaves it behind.
TEST(ToolInterruptTest, AnUpdateGoesOnThroughSignalsAndLeavesNoTemporaryFile) {
    Sandbox sandbox;
    const std::string image = sandbox.Path("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(1024, '\x5A');
    ToolProcess tool(sandbox, {"update", image});
    ASSERT_TRUE(tool.WaitFor("updating ")) << tool.Output();
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGINT}) {
        tool.Signal(number);
        ASSERT_TRUE(tool.StillRunsAfter(std::chrono::milliseconds(500))) << strsignal(number) << "\n" << tool.Output();
    }
    EXPECT_TRUE(Has(tool.Output(), "the update goes on")) << tool.Output();
    EXPECT_TRUE(Has(tool.Output(), "without firmware")) << tool.Output();
    EXPECT_TRUE(sandbox.TmpEntries().empty()) << sandbox.TmpEntries().front();
    // Its answer to a signal that also ended the reader of its output fails
    // there; the update goes on all the same.
    tool.CloseOutput();
    tool.Signal(SIGINT);
    EXPECT_TRUE(tool.StillRunsAfter(std::chrono::milliseconds(500)));
    // The rest of the update takes minutes on the simulated card's clock;
    // the point is made.
    tool.Signal(SIGKILL);
    tool.Wait();
    EXPECT_TRUE(sandbox.TmpEntries().empty()) << sandbox.TmpEntries().front();
}

// Stopped before the update begins (here while it waits for the card
// another program holds), the card is left as it was: no update, 130, and
// nothing left in TMPDIR.
TEST(ToolInterruptTest, AnUpdateStoppedBeforeItBeginsLeavesTheCardAsItWas) {
    Sandbox sandbox;
    ASSERT_EQ(RunToEnd(sandbox, {"info"}).ending.exit, 0);
    const std::string image = sandbox.Path("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(1024, '\x5A');
    std::string output;
    ASSERT_TRUE(InterruptedWhileTheCardIsHeld(sandbox, {"update", image}, output));
    EXPECT_TRUE(Has(output, "not started")) << output;
    EXPECT_FALSE(Has(output, "updating ")) << output;
    EXPECT_TRUE(sandbox.TmpEntries().empty()) << sandbox.TmpEntries().front();
}

}  // namespace
}  // namespace vorpel::tool
