// Where the tool keeps the simulated card's state (the XDG state folder,
// else the home folder's), and what a run does with a state file it cannot
// use or cannot save: it fails, says so, and leaves the file as it was.
#include "sim_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/path_snapshot.h"

namespace vorpel::tool {
namespace {

using vorpel::testing::PutFile;
using vorpel::testing::PutSparse;
using vorpel::testing::Slurp;
using vorpel::testing::Snapshot;

TEST(SimStatePathTest, TheXdgStateFolderFirstThenHome) {
    const struct {
        const char* xdgStateHome;
        const char* home;
        const char* path;
    } cases[] = {
        {"/var/state", "/home/ann", "/var/state/vorpel/simcard.state"},
        {nullptr, "/home/ann", "/home/ann/.local/state/vorpel/simcard.state"},
        // Empty or relative, XDG_STATE_HOME is not a folder to use.
        {"", "/home/ann", "/home/ann/.local/state/vorpel/simcard.state"},
        {"state", "/home/ann", "/home/ann/.local/state/vorpel/simcard.state"},
        {"/var/state", nullptr, "/var/state/vorpel/simcard.state"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultSimStatePath(c.xdgStateHome, c.home), c.path)
            << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

struct ToolRun {
    int exit = -1;
    std::string output;  // standard output and standard error
};

// Only turns a hang into a failure: a run waits 10 s at most for the card.
constexpr unsigned kWatchdogSeconds = 60;

// The tool's runs in a test keep the simulated card's state in a folder of
// the test's own (their HOME and XDG_STATE_HOME), with the simulated card
// beside the tool and none of the caller's settings.
class ToolStateFileTest : public ::testing::Test {
protected:
    ToolStateFileTest() { std::filesystem::create_directories(home); }
    ~ToolStateFileTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    ToolRun RunTool(std::vector<std::string> arguments) const {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            for (const char* name : {"VORPEL_VISA_LIBRARY", "VORPEL_TRACE", "VORPEL_SIM_STATE", "VORPEL_SIM_FRESH"}) {
                unsetenv(name);
            }
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_STATE_HOME", home.c_str(), 1);
            alarm(kWatchdogSeconds);
            std::vector<char*> argv{const_cast<char*>(VORPEL_TOOL_PATH)};
            for (std::string& argument : arguments) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            execv(VORPEL_TOOL_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        ToolRun run;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(out[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            run.output.append(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        }
        close(out[0]);
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            run.exit = WEXITSTATUS(status);
        }
        return run;
    }

    static bool Has(const ToolRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

    // The image with another version number (its low byte, behind the
    // 16-byte magic).
    static std::string OfVersion(std::string image, uint8_t version) {
        image[16] = static_cast<char>(version);
        return image;
    }

    const std::string home = ::testing::TempDir() + "vorpel_tool_state_" + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string state = home + "/vorpel/simcard.state";
};

// Nothing the tool does not recognise as the simulated card's own state
// file is read as a card or written over, and the run says which file and
// what to do. --fresh-sim replaces a state file of a newer version (the
// user asked to start fresh), nothing else.
TEST_F(ToolStateFileTest, ARefusedStateFileFailsTheRunAndIsLeftAsItIs) {
    ASSERT_EQ(RunTool({"info"}).exit, 0);
    const std::string image = Slurp(state);
    ASSERT_EQ(image.substr(0, 15), "VORPEL-SIMCARD\n");
    const std::string someoneElses = home + "/someone-elses.state";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string says;
        bool freshReplaces;
    } cases[] = {
        {"a symbolic link to a state file",
         [&] {
             PutFile(someoneElses, image);
             ASSERT_EQ(symlink(someoneElses.c_str(), state.c_str()), 0);
         },
         "is a symbolic link: left as it is", false},
        {"a text file", [&] { PutFile(state, "#!/bin/sh\necho not a card\n"); },
         "is not a state file of the simulated card: left as it is", false},
        {"a 100 MiB file", [&] { PutSparse(state, "", 100 << 20); },
         "is not a state file of the simulated card: left as it is", false},
        {"a state file of a newer version", [&] { PutFile(state, OfVersion(image, 2)); },
         "was saved by a newer version of the simulated card (format 2; this one reads format 1): left as it is", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(state);
        c.make();
        const std::string before = Snapshot(state) + " / " + Snapshot(someoneElses);
        for (const bool fresh : {false, true}) {
            const ToolRun run =
                RunTool(fresh ? std::vector<std::string>{"--fresh-sim", "info"} : std::vector<std::string>{"info"});
            if (fresh && c.freshReplaces) {
                EXPECT_EQ(run.exit, 0) << run.output;
                EXPECT_TRUE(Has(run, "output          idle")) << run.output;
                EXPECT_EQ(Slurp(state).substr(0, 20), image.substr(0, 20)) << "a state file of this version now";
                continue;
            }
            EXPECT_EQ(run.exit, 1) << run.output;
            EXPECT_TRUE(Has(run, "vorpel-simcard: state file " + state + " " + c.says)) << run.output;
            EXPECT_TRUE(Has(run, "error: open PXI0::10::INSTR: -5074 ")) << run.output;
            EXPECT_TRUE(Has(run, "  why: the simulated card refused its state file " + state + " and left it as it is"))
                << run.output;
            EXPECT_EQ(Snapshot(state) + " / " + Snapshot(someoneElses), before) << "left as it is";
        }
    }
}

// A state file cut short is what a crash leaves of one: the run starts
// from a fresh card and says so, and its save makes the file whole again.
TEST_F(ToolStateFileTest, ADamagedStateFileGivesAFreshCardAndSaysSo) {
    ASSERT_EQ(RunTool({"pulse"}).exit, 0);
    const std::string image = Slurp(state);
    PutFile(state, image.substr(0, image.size() / 2));

    const ToolRun damaged = RunTool({"info"});
    EXPECT_EQ(damaged.exit, 0) << damaged.output;
    EXPECT_TRUE(Has(damaged, "vorpel-simcard: state file " + state +
                                 " is damaged or cut short: starting with fresh cards; the next save replaces it\n"))
        << damaged.output;
    EXPECT_TRUE(Has(damaged, "output          idle")) << damaged.output;

    const ToolRun next = RunTool({"info"});
    EXPECT_EQ(next.exit, 0) << next.output;
    EXPECT_FALSE(Has(next, "vorpel-simcard:")) << next.output;
}

// A file system of `bytes` mounted at `folder`, in a mount namespace of
// this process's own: nothing else sees it, and it goes with the process
// whatever becomes of the test (the tests after it in the same process
// stay in that namespace; ctest runs each test in a process of its own).
// Empty when mounted; otherwise why not.
std::string MountSmallFileSystem(const std::string& folder, size_t bytes) {
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the privilege, a user namespace of its own may allow it.
        const std::string unprivileged = std::strerror(errno);
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of its own (") + unprivileged +
                   "; as a user namespace: " + std::strerror(errno) + ")";
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot keep mounts to this process: ") + std::strerror(errno);
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("vorpel-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    return {};
}

// Writes to `path` until the file system has no room left.
void FillUp(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    const std::string block(64 << 10, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

// The disk fills up or turns read-only between two runs: the second run's
// save fails, the run fails and says why, and the file keeps the first
// run's save.
TEST_F(ToolStateFileTest, AFailedSaveFailsTheRunAndKeepsTheLastSave) {
    if (const std::string why = MountSmallFileSystem(home, 1 << 20); !why.empty()) {
        GTEST_SKIP() << "no small file system to fill here: " << why;
    }
    struct Unmount {
        const std::string& folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{home};
    ASSERT_EQ(RunTool({"pulse"}).exit, 0);
    const std::string saved = Slurp(state);
    ASSERT_FALSE(saved.empty());
    const std::string filler = home + "/filler";
    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* reason;
    } cases[] = {
        {"a full disk", [&] { FillUp(filler); }, "No space left on device"},
        {"a read-only file system",
         [&] {
             std::filesystem::remove(filler);
             ASSERT_EQ(mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                 << std::strerror(errno);
         },
         "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const ToolRun run = RunTool({"pulse", "--count", "7"});
        EXPECT_EQ(run.exit, 1) << run.output;
        EXPECT_TRUE(Has(run, "vorpel-simcard: state file " + state + " not saved (")) << run.output;
        EXPECT_TRUE(Has(run, c.reason)) << run.output;
        EXPECT_TRUE(Has(run, "); it keeps the last save\n")) << run.output;
        EXPECT_TRUE(Has(run, "error: close: -5035 ")) << run.output;
        EXPECT_TRUE(Has(run, "  why: the simulated card could not save its state file " + state)) << run.output;
        EXPECT_EQ(Slurp(state), saved) << "the last save stays";
    }
}

}  // namespace
}  // namespace vorpel::tool
