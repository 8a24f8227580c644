// Requests the panel must refuse, each with its status, and with nothing
// changed: neither what the panel says of the channels nor what the card
// plays.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "panel_fixture.h"

namespace vorpel::panel::testing {
namespace {

enum class Credential { None, Wrong, Header, CookieOnly };

struct Refused {
    const char* name;
    const char* method;
    const char* path;
    Credential credential;
    const char* host;    // nullptr: the panel's own
    const char* origin;  // nullptr: none, "": the panel's own
    std::string body;
    int http;
    bool chunked = false;  // sent without a Content-Length
};

std::string CsvOfPoints(int points) {
    std::string csv;
    for (int i = 0; i < points; ++i) {
        csv += std::to_string(i * 10) + "ns,0.5\n";
    }
    return csv;
}

const std::string kConfigure = R"({"level":"1V","width":"200ns"})";

const Refused kRefused[] = {
    {"MissingToken", "POST", "/api/channel/0/configure", Credential::None, nullptr, "", kConfigure, 401},
    {"WrongToken", "POST", "/api/channel/0/configure", Credential::Wrong, nullptr, "", kConfigure, 401},
    {"MissingTokenOnRead", "GET", "/api/state", Credential::None, nullptr, nullptr, "", 401},
    {"ForeignHost", "POST", "/api/channel/0/configure", Credential::Header, "attacker.example:80", nullptr, kConfigure,
     403},
    {"ReboundNameOnOurPort", "GET", "/api/state", Credential::Header, "rebound.example:PORT", nullptr, "", 403},
    {"CrossOriginPost", "POST", "/api/channel/0/stop", Credential::Header, nullptr, "http://attacker.example", "", 403},
    {"OriginOfAnotherLoopbackName", "POST", "/api/channel/0/stop", Credential::Header, nullptr, "http://localhost:PORT",
     "", 403},
    // A browser sends a host's cookies to every port of it: a cookie is
    // never a credential, even from the panel's own origin.
    {"CookieOnlyPostFromOwnOrigin", "POST", "/api/channel/0/configure", Credential::CookieOnly, nullptr, "", kConfigure,
     401},
    {"CookieOnlyPostWithoutOrigin", "POST", "/api/channel/0/stop", Credential::CookieOnly, nullptr, nullptr, "", 401},
    {"CookieOnlyRead", "GET", "/api/state", Credential::CookieOnly, nullptr, nullptr, "", 401},
    {"GetOnPostRoute", "GET", "/api/channel/0/stop", Credential::Header, nullptr, nullptr, "", 405},
    {"CsvOverPointLimit", "POST", "/api/channel/0/sequence?name=big.csv", Credential::Header, nullptr, nullptr,
     CsvOfPoints(1025), 413},
    {"CsvOverByteLimit", "POST", "/api/channel/0/sequence?name=big.csv", Credential::Header, nullptr, nullptr,
     std::string(64 * 1024 + 1, '#'), 413},
    {"CsvOverByteLimitChunked", "POST", "/api/channel/0/sequence?name=big.csv", Credential::Header, nullptr, nullptr,
     std::string(64 * 1024 + 1, '#'), 413, true},
    {"ImageOverTenMiBChunked", "POST", "/api/update", Credential::Header, nullptr, nullptr,
     std::string(10 * 1024 * 1024 + 1, '\xff'), 413, true},
    {"CsvTheReaderRefuses", "POST", "/api/channel/0/sequence?name=bad.csv", Credential::Header, nullptr, nullptr,
     "0,0\n1us,banana\n", 422},
    {"NoSuchChannel", "POST", "/api/channel/2/stop", Credential::Header, nullptr, nullptr, "", 404},
};

class RefusedRequestTest : public PanelTest, public ::testing::WithParamInterface<Refused> {
protected:
    Headers HeadersFor(const Refused& r) const {
        Headers headers;
        const std::string wrong(panel_->Token().size(), '0');
        switch (r.credential) {
            case Credential::None:
                break;
            case Credential::Wrong:
                headers.emplace("X-Panel-Token", wrong);
                headers.emplace("Cookie", "vorpel_panel=" + wrong);
                break;
            case Credential::Header:
                headers.emplace("X-Panel-Token", panel_->Token());
                break;
            case Credential::CookieOnly:
                headers.emplace("Cookie", "vorpel_panel=" + panel_->Token());
                break;
        }
        if (r.host != nullptr) {
            headers.emplace("Host", WithPort(r.host));
        }
        if (r.origin != nullptr) {
            headers.emplace("Origin", r.origin[0] == '\0' ? origin_ : WithPort(r.origin));
        }
        return headers;
    }

    // `text` with "PORT" replaced by the panel's port.
    std::string WithPort(std::string text) const {
        if (const size_t at = text.find("PORT"); at != std::string::npos) {
            text.replace(at, 4, std::to_string(panel_->Port()));
        }
        return text;
    }
};

TEST_P(RefusedRequestTest, IsRefusedAndChangesNothing) {
    const Refused& r = GetParam();
    // A channel that plays something, so a change would show.
    ASSERT_EQ(Post("/api/channel/0/configure", {{"level", "2V"}, {"load", "50ohm"}}).status, 200);
    ASSERT_EQ(Post("/api/channel/0/commit").status, 202);
    ASSERT_EQ(WaitForJob()["status"], 0);
    const json before = State()["channels"];
    const std::string playedBefore = CardPlays(0, 50.0);

    const Answer answer = Send(r.method, r.path, HeadersFor(r), r.body, "application/octet-stream", r.chunked);
    EXPECT_EQ(answer.status, r.http) << answer.body;
    if (answer.body.is_object()) {
        EXPECT_TRUE(answer.body.contains("error")) << answer.body;
    }

    json after = State()["channels"];
    after[0]["error"] = before[0]["error"];  // a refused upload is shown beside the sequence
    EXPECT_EQ(after, before);
    EXPECT_EQ(CardPlays(0, 50.0), playedBefore);
    EXPECT_TRUE(State()["job"]["kind"] == "commit");  // no update started
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusedRequestTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused>& param) { return param.param.name; });

// A declared length beyond a route's bound is answered before a byte of the
// body is sent: the panel never reads it.
class DeclaredOversizeTest : public PanelTest, public ::testing::WithParamInterface<std::pair<const char*, size_t>> {};

TEST_P(DeclaredOversizeTest, IsRefusedBeforeTheBodyIsRead) {
    const json before = State()["channels"];
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(panel_->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval watchdog{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
    const std::string request =
        std::string("POST ") + GetParam().first + " HTTP/1.1\r\nHost: " + host_ +
        "\r\nX-Panel-Token: " + panel_->Token() +
        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(GetParam().second) +
        "\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char reply[64] = {};
    const ssize_t got = recv(fd, reply, sizeof reply - 1, 0);
    close(fd);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(reply).substr(0, 12), "HTTP/1.1 413");
    EXPECT_EQ(State()["channels"], before);
    EXPECT_TRUE(State()["job"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Uploads, DeclaredOversizeTest,
                         ::testing::Values(std::make_pair("/api/channel/0/sequence", size_t{64 * 1024 + 1}),
                                           std::make_pair("/api/update", size_t{10 * 1024 * 1024 + 1}),
                                           std::make_pair("/api/update", size_t{100000000000})));

}  // namespace
}  // namespace vorpel::panel::testing
