// Clients that try to cost the panel more than a request is worth: heads
// without end, bodies past their bound in chunks, bytes sent one at a time,
// many clients at once. Each is refused or dropped, changes nothing, and
// the panel goes on answering everyone else. (What they cost in memory and
// time is measured by bench/panel_attack.py.)
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "panel_fixture.h"

namespace vorpel::panel::testing {
namespace {

std::string AuthorizedHead(int port, const std::string& token, const std::string& method, const std::string& path) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nX-Panel-Token: " + token + "\r\n";
}

std::string ManyHeaderLines(int port, const std::string& token) {
    std::string bytes = AuthorizedHead(port, token, "GET", "/api/state");
    for (int i = 0; i < 100000; ++i) {
        bytes += "X-Filler-" + std::to_string(i) + ": 1\r\n";
    }
    return bytes + "\r\n";
}

std::string OneHugeHeader(int port, const std::string& token) {
    return AuthorizedHead(port, token, "GET", "/api/state") + "X-Filler: " + std::string(1024 * 1024, 'a') + "\r\n\r\n";
}

// A configure the route would take but for its size: the settings padded
// with white space past the route's 64 KiB.
const std::string kPaddedSettings = R"({"level":"1V")" + std::string(200 * 1024, ' ') + "}";

std::string Chunked(int port, const std::string& token, const std::string& extraHeader) {
    return AuthorizedHead(port, token, "POST", "/api/channel/0/configure") + "Content-Type: application/json\r\n" +
           extraHeader + "Transfer-Encoding: chunked\r\n\r\n" + ChunkedBody(kPaddedSettings);
}

std::string ChunkedOverBound(int port, const std::string& token) { return Chunked(port, token, ""); }

std::string ChunkedBesideSmallLength(int port, const std::string& token) {
    return Chunked(port, token, "Content-Length: 14\r\n");
}

// One chunk past the bound and no end: the answer must come while the
// body is still open.
std::string ChunkedPastBoundUnfinished(int port, const std::string& token) {
    return AuthorizedHead(port, token, "POST", "/api/channel/0/configure") +
           "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunk(64 * 1024 + 1, ' ');
}

struct Hostile {
    const char* name;
    std::string (*bytes)(int port, const std::string& token);
    std::vector<int> answers;  // what may come back; 0: the connection closed without one
};

const Hostile kHostile[] = {
    {"ManyHeaderLines", ManyHeaderLines, {431, 413, 0}},
    {"OneHugeHeader", OneHugeHeader, {431, 413, 0}},
    {"ChunkedBodyPastBound", ChunkedOverBound, {413}},
    {"ChunkedBodyPastBoundBesideSmallLength", ChunkedBesideSmallLength, {413}},
    {"ChunkedBodyPastBoundUnfinished", ChunkedPastBoundUnfinished, {413}},
};

class HostileRequestTest : public PanelTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileRequestTest, IsRefusedChangesNothingAndThePanelGoesOn) {
    const Hostile& h = GetParam();
    const json before = State();
    ASSERT_TRUE(before.is_object());

    const int fd = ConnectLoopback(panel_->Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, h.bytes(panel_->Port(), panel_->Token()));
    const Reply reply = ReadReply(fd);
    close(fd);
    EXPECT_NE(std::find(h.answers.begin(), h.answers.end(), reply.status), h.answers.end())
        << "answered " << reply.status << ": " << reply.body.substr(0, 200);

    const json after = State();
    ASSERT_TRUE(after.is_object()) << "the panel stopped answering";
    EXPECT_EQ(after["channels"], before["channels"]);
    EXPECT_TRUE(after["job"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Requests, HostileRequestTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& param) { return param.param.name; });

// A connection whose head comes a byte at a time, with the head half sent.
int StartTrickle(int port) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0) {
        SendAll(fd, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ");
    }
    return fd;
}

// One more byte; false once the panel has closed the connection.
bool Trickle(int fd) {
    if (!SendAll(fd, "a")) {
        return false;
    }
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
        char scratch[256];
        const ssize_t got = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        return got < 0 && errno == EAGAIN;
    }
    return true;
}

// A byte every 200 ms never leaves the connection silent for long, yet the
// panel drops it: a request's head has a time to arrive in, not only a
// silence.
TEST_F(PanelTest, ClientTricklingItsRequestIsDropped) {
    const int fd = StartTrickle(panel_->Port());
    ASSERT_GE(fd, 0);
    bool open = true;
    for (int tick = 0; open && tick < kWatchdogSeconds * 5; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        open = Trickle(fd);
    }
    close(fd);
    EXPECT_FALSE(open) << "still connected after " << kWatchdogSeconds << " s of trickling";
}

// Clients that trickle hold no thread of the panel: one that sends a whole
// request is answered while they trickle on.
TEST_F(PanelTest, TricklingClientsDoNotHoldOffOthers) {
    constexpr int kTricklers = 12;
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::vector<std::thread> tricklers;
    for (int i = 0; i < kTricklers; ++i) {
        tricklers.emplace_back([&] {
            const int fd = StartTrickle(panel_->Port());
            ++started;
            while (fd >= 0 && !done && Trickle(fd)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (fd >= 0) {
                close(fd);
            }
        });
    }
    while (started < kTricklers) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Answer probe = Get("/api/state");
    done = true;
    for (std::thread& trickler : tricklers) {
        trickler.join();
    }
    EXPECT_EQ(probe.status, 200);
}

// 200 clients at once, each holding its connection open (as a browser
// keeps it alive): all are answered, within one overall watchdog.
TEST_F(PanelTest, TwoHundredClientsAtOnceAreAllAnswered) {
    constexpr int kClients = 200;
    constexpr int kOverallSeconds = 30;
    std::vector<int> fds;
    const std::string request = RequestBytes(panel_->Port(), "GET", "/api/state", Authorized());
    for (int i = 0; i < kClients; ++i) {
        const int fd = ConnectLoopback(panel_->Port());
        ASSERT_GE(fd, 0) << "client " << i;
        fds.push_back(fd);
    }
    for (int fd : fds) {
        EXPECT_TRUE(SendAll(fd, request));
    }
    const auto start = std::chrono::steady_clock::now();
    int answered = 0;
    for (int fd : fds) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long left =
            std::max<long>(1, kOverallSeconds - std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
        const timeval watchdog{left, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
        answered += ReadReply(fd).status == 200 ? 1 : 0;
    }
    for (int fd : fds) {
        close(fd);
    }
    EXPECT_EQ(answered, kClients);
}

}  // namespace
}  // namespace vorpel::panel::testing
