// "vorpel panel" as a user starts it: its first line says where it serves,
// the address answers with the token, and SIGTERM ends it with 0.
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

TEST(PanelCommand, PrintsItsAddressServesAndEndsWithZeroOnSigterm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(VORPEL_TOOL_PATH, "vorpel", "--visa", VORPEL_SIMCARD_PATH, "panel", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    const std::string line = FirstLine(out[0], 20);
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
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
