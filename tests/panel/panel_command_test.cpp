// "vorpel panel" as a user starts it: its first line says where it serves,
// the address answers with the token, and SIGTERM ends it with 0, even one
// that came while it started.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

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

// "vorpel panel OPTIONS..." on the simulated card, its standard output in `fd`.
pid_t StartPanel(int& fd, std::vector<std::string> options = {}) {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    std::vector<std::string> words = {"vorpel", "--visa", VORPEL_SIMCARD_PATH, "panel"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // A fresh simulated card, and none of the user's saved state touched.
        setenv("VORPEL_SIM_STATE", "", 1);
        execv(VORPEL_TOOL_PATH, argv.data());
        _exit(127);
    }
    close(out[1]);
    fd = out[0];
    return pid;
}

// The panel's end with `code` within a generous watchdog (a hang, not a
// speed): killed and reported as still running past it.
::testing::AssertionResult EndsWith(pid_t pid, int code, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status)) {
                return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
            }
            if (WEXITSTATUS(status) != code) {
                return ::testing::AssertionFailure() << "exit " << WEXITSTATUS(status);
            }
            return ::testing::AssertionSuccess();
        }
        usleep(100 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "still running after " << seconds << " s";
}

::testing::AssertionResult EndsWithZero(pid_t pid, int seconds) { return EndsWith(pid, 0, seconds); }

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

// Listening on every address, the printed address is one a browser can
// open (not the wildcard), and requests naming it, the loopback names or an
// allowed name are served; a name nobody allowed is refused.
TEST(PanelCommand, OnEveryAddressPrintsAnOpenableAddressAndAnswersToAllowedNames) {
    int fd = -1;
    const pid_t pid = StartPanel(fd, {"--listen", "0.0.0.0", "--allow-host", "Panel.Lab.example"});
    ASSERT_GT(pid, 0);
    const std::string line = FirstLine(fd, 20);
    std::smatch match;
    const bool matched =
        std::regex_match(line, match, std::regex(R"(Panel at http://([^/]+):([0-9]+)/\?token=([0-9a-f]{32})\n)"));
    EXPECT_TRUE(matched) << line;
    if (matched) {
        const std::string printed = match[1].str();
        const std::string port = match[2].str();
        EXPECT_NE(printed, "0.0.0.0");
        const std::pair<std::string, int> cases[] = {
            {printed, 200},           {"localhost", 200}, {"127.0.0.1", 200}, {"panel.lab.example", 200},
            {"rebound.example", 403},
        };
        httplib::Client client("127.0.0.1", std::stoi(port));
        client.set_read_timeout(20, 0);
        for (const auto& [name, status] : cases) {
            const httplib::Headers headers = {{"Host", name + ":" + port}, {"X-Panel-Token", match[3].str()}};
            const auto state = client.Get("/api/state", headers);
            ASSERT_TRUE(state) << name;
            EXPECT_EQ(state->status, status) << name;
        }
    }
    kill(pid, SIGTERM);
    EXPECT_TRUE(EndsWithZero(pid, 20));
    close(fd);
}

TEST(PanelCommand, RefusesAnAllowedHostWithAPort) {
    int fd = -1;
    const pid_t pid = StartPanel(fd, {"--allow-host", "panel.lab:8080"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(FirstLine(fd, 20).find("--allow-host \"panel.lab:8080\": not a host name"), std::string::npos);
    EXPECT_TRUE(EndsWith(pid, 2, 20));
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
