// "vorpel panel" as a user starts it: its first line says where it serves,
// the address answers with the token, and SIGTERM ends it with 0, even one
// that came while it started.
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace {

// Reads up to the first newline, waiting at most `seconds` in all (a
// watchdog against a panel that never prints).
std::string FirstLine(int fd, int seconds) {
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, seconds * 1000) <= 0 || read(fd, &c, 1) != 1) {
            break;
        }
        line += c;
    }
    return line;
}

// "vorpel panel" on the simulated card, its standard output in `fd`.
pid_t StartPanel(int& fd) {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // A fresh simulated card, and none of the user's saved state touched.
        setenv("VORPEL_SIM_STATE", "", 1);
        execl(VORPEL_TOOL_PATH, "vorpel", "--visa", VORPEL_SIMCARD_PATH, "panel", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    fd = out[0];
    return pid;
}

// The panel's end within a generous watchdog (a hang, not a speed):
// killed and reported as still running past it.
::testing::AssertionResult EndsWithZero(pid_t pid, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status)) {
                return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
            }
            if (WEXITSTATUS(status) != 0) {
                return ::testing::AssertionFailure() << "exit " << WEXITSTATUS(status);
            }
            return ::testing::AssertionSuccess();
        }
        usleep(100 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "still running " << seconds << " s after SIGTERM";
}

TEST(PanelCommand, PrintsItsAddressServesAndEndsWithZeroOnSigterm) {
    int fd = -1;
    const pid_t pid = StartPanel(fd);
    ASSERT_GT(pid, 0);
    const std::string line = FirstLine(fd, 20);
    std::smatch match;
    const bool matched =
        std::regex_match(line, match, std::regex(R"(Panel at http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]{32})\n)"));
    EXPECT_TRUE(matched) << line;
    if (matched) {
        httplib::Client client("127.0.0.1", std::stoi(match[1].str()));
        client.set_read_timeout(20, 0);
        const auto state = client.Get(("/api/state?token=" + match[2].str()).c_str());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->status, 200);
        const auto refused = client.Get("/api/state");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 401);
    }
    kill(pid, SIGTERM);
    EXPECT_TRUE(EndsWithZero(pid, 20));
    close(fd);
}

// Ctrl-C while the card opens (the open with reset takes about two
// seconds of the card's pauses): the signal waits, and the panel stops the
// moment it has started, before its server's thread may have begun to
// listen. It must still end.
TEST(PanelCommand, EndsWithZeroOnSigtermSentWhileTheCardOpens) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = -1;
        const pid_t pid = StartPanel(fd);
        ASSERT_GT(pid, 0);
        usleep(1000 * 1000);
        kill(pid, SIGTERM);
        EXPECT_TRUE(EndsWithZero(pid, 20)) << "attempt " << attempt;
        close(fd);
    }
}

}  // namespace
