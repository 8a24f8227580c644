// "vorpel panel" as a user starts it: its first line says where it serves,
// the address answers with the token, and SIGTERM ends it with 0, even one
// that came while it started. An address it cannot have is refused before
// the card is touched; a stop starts nothing new and leaves nothing behind.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "http_client.h"

namespace vorpel::panel::testing {
namespace {

// A folder of the test's own, removed with what is in it.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/vorpel-panel-test-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "";
    }
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::system(("rm -rf '" + path_ + "'").c_str());
        }
    }
    const std::string& Path() const { return path_; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path_.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            closedir(dir);
        }
        return names;
    }

private:
    std::string path_;
};

// "vorpel panel ARGS" on the simulated card, with its standard output and
// error on pipes. VORPEL_SIM_STATE names `state` ("": fresh cards, nothing
// saved), TMPDIR `tmp` when given.
struct PanelProcess {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::string errText;  // what was read of standard error so far

    PanelProcess(const std::vector<std::string>& args, const std::string& state = {}, const std::string& tmp = {}) {
        int outPipe[2];
        int errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(outPipe[1], STDOUT_FILENO);
            dup2(errPipe[1], STDERR_FILENO);
            for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
                close(fd);
            }
            setenv("VORPEL_SIM_STATE", state.c_str(), 1);
            if (!tmp.empty()) {
                setenv("TMPDIR", tmp.c_str(), 1);
            }
            std::vector<const char*> argv = {"vorpel", "--visa", VORPEL_SIMCARD_PATH, "panel"};
            for (const std::string& arg : args) {
                argv.push_back(arg.c_str());
            }
            argv.push_back(nullptr);
            execv(VORPEL_TOOL_PATH, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        out = outPipe[0];
        err = errPipe[0];
    }

    ~PanelProcess() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(out);
        close(err);
    }

    // Reads up to the first newline, waiting at most `seconds` in all (a
    // watchdog against a panel that never prints).
    std::string FirstLine(int seconds = kWatchdogSeconds) const {
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            pollfd ready{out, POLLIN, 0};
            if (poll(&ready, 1, seconds * 1000) <= 0 || read(out, &c, 1) != 1) {
                break;
            }
            line += c;
        }
        return line;
    }

    // Reads standard error until it holds `text`, at most `seconds`.
    bool ErrorSays(const std::string& text, int seconds = kWatchdogSeconds) {
        char buffer[4096];
        for (int waited = 0; waited < seconds * 10 && errText.find(text) == std::string::npos; ++waited) {
            pollfd ready{err, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                const ssize_t got = read(err, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                errText.append(buffer, static_cast<size_t>(got));
            }
        }
        return errText.find(text) != std::string::npos;
    }

    // The panel's end within a generous watchdog (a hang, not a speed):
    // killed and reported as still running past it.
    ::testing::AssertionResult EndsWith(int code, int seconds = kWatchdogSeconds) {
        int status = 0;
        for (int waited = 0; waited < seconds * 10; ++waited) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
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
        return ::testing::AssertionFailure() << "still running after " << seconds << " s";
    }
};

struct Address {
    int port = 0;
    std::string token;
};

Address Served(const std::string& line) {
    std::smatch match;
    if (!std::regex_match(line, match,
                          std::regex(R"(Panel at http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]{32})\n)"))) {
        return {};
    }
    return {std::stoi(match[1].str()), match[2].str()};
}

TEST(PanelCommand, PrintsItsAddressServesAndEndsWithZeroOnSigterm) {
    PanelProcess panel({});
    ASSERT_GT(panel.pid, 0);
    const std::string line = panel.FirstLine();
    const Address address = Served(line);
    EXPECT_GT(address.port, 0) << line;
    if (address.port > 0) {
        EXPECT_EQ(Fetch(address.port, "GET", "/api/state?token=" + address.token, {}).status, 200);
        EXPECT_EQ(Fetch(address.port, "GET", "/api/state", {}).status, 401);
    }
    kill(panel.pid, SIGTERM);
    EXPECT_TRUE(panel.EndsWith(0));
}

// Listening on every address, the printed address is one a browser can
// open (not the wildcard), and requests naming it, the loopback names or an
// allowed name are served; a name nobody allowed is refused.
TEST(PanelCommand, OnEveryAddressPrintsAnOpenableAddressAndAnswersToAllowedNames) {
    PanelProcess panel({"--listen", "0.0.0.0", "--allow-host", "Panel.Lab.example"});
    ASSERT_GT(panel.pid, 0);
    const std::string line = panel.FirstLine();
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
        for (const auto& [name, status] : cases) {
            const Reply state = Fetch(std::stoi(port), "GET", "/api/state",
                                      {{"Host", name + ":" + port}, {"X-Panel-Token", match[3].str()}});
            EXPECT_EQ(state.status, status) << name;
        }
    }
    kill(panel.pid, SIGTERM);
    EXPECT_TRUE(panel.EndsWith(0));
}

TEST(PanelCommand, RefusesAnAllowedHostWithAPort) {
    PanelProcess panel({"--allow-host", "panel.lab:8080"});
    ASSERT_GT(panel.pid, 0);
    const std::string said = panel.FirstLine() + panel.errText;
    EXPECT_TRUE(panel.EndsWith(2));
    EXPECT_NE((said + panel.errText).find("--allow-host \"panel.lab:8080\": not a host name"), std::string::npos)
        << said << panel.errText;
}

// Ctrl-C while the card opens (the open with reset takes about two
// seconds of the card's pauses): the signal waits, and the panel stops the
// moment it has started, before its server's thread may have begun to
// listen. It must still end.
TEST(PanelCommand, EndsWithZeroOnSigtermSentWhileTheCardOpens) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        PanelProcess panel({});
        ASSERT_GT(panel.pid, 0);
        usleep(1000 * 1000);
        kill(panel.pid, SIGTERM);
        EXPECT_TRUE(panel.EndsWith(0)) << "attempt " << attempt;
    }
}

// A port some other program listens on (with SO_REUSEPORT, as some servers
// set it, or without), and an address no socket can have: refused with 2
// and a message naming it, before the card is opened (the simulated card
// then never creates its state file).
TEST(PanelCommand, AddressItCannotHaveIsRefusedBeforeTheCardOpens) {
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    const int on = 1;
    ASSERT_EQ(setsockopt(taken, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 4), 0);
    socklen_t length = sizeof address;
    getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const int plain = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in plainAddress{};
    plainAddress.sin_family = AF_INET;
    plainAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(plain, reinterpret_cast<sockaddr*>(&plainAddress), sizeof plainAddress), 0);
    ASSERT_EQ(listen(plain, 4), 0);
    length = sizeof plainAddress;
    getsockname(plain, reinterpret_cast<sockaddr*>(&plainAddress), &length);
    const std::string plainPort = std::to_string(ntohs(plainAddress.sin_port));

    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--port", port}, "127.0.0.1:" + port},
        {{"--port", plainPort}, "127.0.0.1:" + plainPort},
        {{"--listen", "999.1.1.1"}, "999.1.1.1:0"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string state = folder.Path() + "/card.state";
        PanelProcess panel(c.args, state);
        ASSERT_GT(panel.pid, 0);
        const std::string line = panel.FirstLine();
        EXPECT_NE(line.find("error: cannot listen on " + c.named), std::string::npos) << line;
        EXPECT_TRUE(panel.EndsWith(2)) << c.named;
        struct stat info {};
        EXPECT_NE(stat(state.c_str(), &info), 0) << c.named << ": the card was opened";
    }
    close(taken);
    close(plain);
}

// The simulated card saves itself when the panel closes its session; a save
// that fails must fail the panel's exit too, as it fails every command's.
TEST(PanelCommand, EndsWithFailureWhenTheCardCannotBeSavedAtTheClose) {
    ScratchFolder scratch;
    const std::string folder = scratch.Path() + "/cards";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string state = folder + "/state";
    PanelProcess panel({}, state);
    ASSERT_GT(panel.pid, 0);
    ASSERT_GT(Served(panel.FirstLine()).port, 0);
    // Gone under the panel: not even root can write a file into it.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    kill(panel.pid, SIGTERM);
    EXPECT_TRUE(panel.EndsWith(1));
    std::string rest;
    for (std::string line = panel.FirstLine(); !line.empty(); line = panel.FirstLine()) {
        rest += line;
    }
    EXPECT_NE(rest.find("error: close: -5035 "), std::string::npos) << rest;
    EXPECT_NE(rest.find("  why: the simulated card could not save its state file " + state), std::string::npos)
        << rest;
}

// An image that arrives while the panel stops is refused, and no update
// begins (one would hold the panel for minutes): the panel ends at once.
TEST(PanelCommand, UploadInFlightAtSigtermIsRefusedAndStartsNoUpdate) {
    PanelProcess panel({});
    ASSERT_GT(panel.pid, 0);
    const Address address = Served(panel.FirstLine());
    ASSERT_GT(address.port, 0);
    const std::string image(1024 * 1024, '\x5a');
    const std::string request =
        RequestBytes(address.port, "POST", "/api/update",
                     {{"X-Panel-Token", address.token}, {"Content-Type", "application/octet-stream"}}, image);
    const int fd = ConnectLoopback(address.port);
    ASSERT_GE(fd, 0);
    const size_t half = request.size() / 2;
    ASSERT_TRUE(SendAll(fd, std::string_view(request).substr(0, half)));
    kill(panel.pid, SIGTERM);
    ASSERT_TRUE(panel.ErrorSays("stopping")) << panel.errText;
    SendAll(fd, std::string_view(request).substr(half));
    const Reply reply = ReadReply(fd);
    close(fd);
    // Answered 503, or, where the rest of the body takes longer to arrive
    // than the stop's grace for requests in hand (a slow sanitizer build),
    // dropped unanswered; never taken.
    EXPECT_TRUE(reply.status == 503 || reply.status == 0) << reply.status << " " << reply.body;
    EXPECT_TRUE(panel.EndsWith(0));
    panel.ErrorSays("\n", 1);
    EXPECT_EQ(panel.errText.find("waiting for the update"), std::string::npos) << panel.errText;
}

// An update in hand when the panel is told to stop: it says how long it
// waits and why, refuses a second signal out loud, and the image it holds
// never has a name a kill could leave behind.
TEST(PanelCommand, UpdateInHandIsWaitedForAndASecondSignalRefused) {
    ScratchFolder tmp;
    PanelProcess panel({}, {}, tmp.Path());
    ASSERT_GT(panel.pid, 0);
    const Address address = Served(panel.FirstLine());
    ASSERT_GT(address.port, 0);
    const Reply started = Fetch(address.port, "POST", "/api/update",
                                {{"X-Panel-Token", address.token}, {"Content-Type", "application/octet-stream"}},
                                std::string(64 * 1024, '\x5a'));
    ASSERT_EQ(started.status, 202) << started.body;
    EXPECT_TRUE(tmp.Entries().empty()) << tmp.Entries().front();

    kill(panel.pid, SIGTERM);
    EXPECT_TRUE(panel.ErrorSays("without firmware")) << panel.errText;
    EXPECT_NE(panel.errText.find("waiting for the update in hand to end (about "), std::string::npos) << panel.errText;
    kill(panel.pid, SIGINT);
    EXPECT_TRUE(panel.ErrorSays("refused: the update goes on")) << panel.errText;
    usleep(300 * 1000);
    EXPECT_EQ(waitpid(panel.pid, nullptr, WNOHANG), 0) << "the second signal ended the panel";
    // A page may still follow the update; nothing new starts.
    EXPECT_EQ(Fetch(address.port, "GET", "/api/state?token=" + address.token, {}).status, 200);
    EXPECT_EQ(Fetch(address.port, "POST", "/api/faults/clear", {{"X-Panel-Token", address.token}}).status, 503);

    kill(panel.pid, SIGKILL);
    waitpid(panel.pid, nullptr, 0);
    panel.pid = -1;
    EXPECT_TRUE(tmp.Entries().empty()) << tmp.Entries().front();
}

}  // namespace
}  // namespace vorpel::panel::testing
