// The panel's access rules, case by case: which requests pass the guard and
// with which status the others are refused, on loopback, on every address
// and with names the user allowed.
#include "access_guard.h"

#include <gtest/gtest.h>

namespace vorpel::panel {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// The panel as it is started: on loopback, on loopback with a name allowed,
// and on every address with the machine's name and an allowed name.
const ServedAddress kLoopback{"127.0.0.1", 8123, {}};
const ServedAddress kLoopbackNamed{"127.0.0.1", 8123, {"panel.test"}};
const ServedAddress kEverywhere{"0.0.0.0", 8123, {"panel.lab.example", "bench-pc"}};
const ServedAddress kPortEighty{"127.0.0.1", 80, {}};

enum class Path { Api, ApiPost, PageFile, Unknown };
enum class Credential { None, Header, Query, Wrong, Prefix };

struct GuardCase {
    const char* name;
    const ServedAddress* served;
    const char* method;
    Path path;
    const char* host;
    const char* origin;  // "" for none
    Credential credential;
    int http;
};

RequestFacts FactsOf(const GuardCase& c) {
    RequestFacts facts;
    facts.method = c.method;
    facts.host = c.host;
    facts.origin = c.origin;
    facts.pageFile = c.path == Path::PageFile;
    facts.pathKnown = c.path == Path::Api || c.path == Path::ApiPost;
    facts.changesState = c.path == Path::ApiPost;
    switch (c.credential) {
        case Credential::None:
            break;
        case Credential::Header:
            facts.headerToken = kToken;
            break;
        case Credential::Query:
            facts.queryToken = kToken;
            break;
        case Credential::Wrong:
            facts.headerToken = "0123456789abcdef0123456789abcdee";
            break;
        case Credential::Prefix:
            facts.queryToken = "0123456789abcdef";
            break;
    }
    return facts;
}

class GuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardTest, AnswersAsExpected) {
    const GuardCase& c = GetParam();
    const Verdict verdict = Judge(FactsOf(c), *c.served, kToken);
    EXPECT_EQ(verdict.http, c.http) << "code " << verdict.code;
}

using C = Credential;
const GuardCase kGuardCases[] = {
    // Loopback: the page works under each of its names, and a change of
    // state comes from the very origin the page was served under.
    {"ReadAt127", &kLoopback, "GET", Path::Api, "127.0.0.1:8123", "", C::Header, 0},
    {"ReadAtLocalhost", &kLoopback, "GET", Path::Api, "localhost:8123", "", C::Header, 0},
    {"ReadAtIpv6Loopback", &kLoopback, "GET", Path::Api, "[::1]:8123", "", C::Header, 0},
    {"ReadAtLocalhostInCapitals", &kLoopback, "GET", Path::Api, "LocalHost:8123", "", C::Header, 0},
    {"PostAt127FromItsOrigin", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "http://127.0.0.1:8123", C::Header,
     0},
    {"PostAtLocalhostFromItsOrigin", &kLoopback, "POST", Path::ApiPost, "localhost:8123", "http://localhost:8123",
     C::Header, 0},
    {"PostAtIpv6LoopbackFromItsOrigin", &kLoopback, "POST", Path::ApiPost, "[::1]:8123", "http://[::1]:8123", C::Header,
     0},
    {"PostAt127FromLocalhostOrigin", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "http://localhost:8123",
     C::Header, 403},
    {"PostFromOtherPortOrigin", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "http://127.0.0.1:9999", C::Header,
     403},
    {"PostFromOtherSite", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "http://evil.example", C::Header, 403},
    {"PostFromOpaqueOrigin", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "null", C::Header, 403},
    {"PostFromHttpsOfOurHost", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "https://127.0.0.1:8123", C::Header,
     403},
    {"ScriptPostWithoutOrigin", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "", C::Header, 0},
    {"ScriptPostWithQueryToken", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "", C::Query, 0},
    // The token: only the request's own header or query carries it (no
    // cookie is read at all).
    {"NoToken", &kLoopback, "GET", Path::Api, "127.0.0.1:8123", "", C::None, 401},
    {"NoTokenOnPost", &kLoopback, "POST", Path::ApiPost, "127.0.0.1:8123", "http://127.0.0.1:8123", C::None, 401},
    {"WrongToken", &kLoopback, "GET", Path::Api, "127.0.0.1:8123", "", C::Wrong, 401},
    {"TokenPrefix", &kLoopback, "GET", Path::Api, "127.0.0.1:8123", "", C::Prefix, 401},
    {"UnknownPathWithoutToken", &kLoopback, "GET", Path::Unknown, "127.0.0.1:8123", "", C::None, 401},
    // The page's files load with plain GETs; only GETs, and only under a
    // name of the panel.
    {"PageFileWithoutToken", &kLoopback, "GET", Path::PageFile, "localhost:8123", "", C::None, 0},
    {"PageFileHeadWithoutToken", &kLoopback, "HEAD", Path::PageFile, "127.0.0.1:8123", "", C::None, 0},
    {"PageFilePostWithoutToken", &kLoopback, "POST", Path::PageFile, "127.0.0.1:8123", "http://127.0.0.1:8123", C::None,
     401},
    {"PageFileUnderReboundName", &kLoopback, "GET", Path::PageFile, "attacker.test:8123", "", C::None, 403},
    // Names that are not the panel's: a rebound name, another port, a
    // malformed Host.
    {"ReboundName", &kLoopback, "GET", Path::Api, "attacker.test:8123", "", C::Header, 403},
    {"ReboundNamePostFromItsOrigin", &kLoopback, "POST", Path::ApiPost, "attacker.test:8123",
     "http://attacker.test:8123", C::Header, 403},
    {"LocalhostWithTrailingDot", &kLoopback, "GET", Path::Api, "localhost.:8123", "", C::Header, 403},
    {"LanAddressOnLoopback", &kLoopback, "GET", Path::Api, "192.0.2.2:8123", "", C::Header, 403},
    {"OtherPort", &kLoopback, "GET", Path::Api, "127.0.0.1:8124", "", C::Header, 403},
    {"NoPort", &kLoopback, "GET", Path::Api, "127.0.0.1", "", C::Header, 403},
    {"EmptyPort", &kLoopback, "GET", Path::Api, "127.0.0.1:", "", C::Header, 403},
    {"Ipv6WithoutBrackets", &kLoopback, "GET", Path::Api, "::1:8123", "", C::Header, 403},
    {"NoHost", &kLoopback, "GET", Path::Api, "", "", C::Header, 403},
    {"NameWithPath", &kLoopback, "GET", Path::Api, "localhost/x:8123", "", C::Header, 403},
    // Port 80: a browser leaves the port out of Host and Origin.
    {"PortEightyLeftOut", &kPortEighty, "POST", Path::ApiPost, "127.0.0.1", "http://127.0.0.1", C::Header, 0},
    // Methods.
    {"GetOnPostRoute", &kLoopback, "GET", Path::ApiPost, "127.0.0.1:8123", "", C::Query, 405},
    {"PostOnGetRoute", &kLoopback, "POST", Path::Api, "127.0.0.1:8123", "", C::Header, 405},
    // Names the user allowed.
    {"AllowedNameOnLoopback", &kLoopbackNamed, "GET", Path::Api, "panel.test:8123", "", C::Header, 0},
    {"AllowedNamePostFromItsOrigin", &kLoopbackNamed, "POST", Path::ApiPost, "panel.test:8123",
     "http://panel.test:8123", C::Header, 0},
    {"AllowedNameStillNeedsToken", &kLoopbackNamed, "GET", Path::Api, "panel.test:8123", "", C::None, 401},
    {"OtherNameBesideAllowed", &kLoopbackNamed, "GET", Path::Api, "panel.test.attacker:8123", "", C::Header, 403},
    // Every address: any IP address with the port, the machine's name and
    // the allowed names; no other name.
    {"EverywhereIpv4Address", &kEverywhere, "POST", Path::ApiPost, "192.0.2.2:8123", "http://192.0.2.2:8123", C::Header,
     0},
    {"EverywhereIpv6Address", &kEverywhere, "POST", Path::ApiPost, "[fd00::2]:8123", "http://[fd00::2]:8123", C::Header,
     0},
    {"EverywhereLocalhost", &kEverywhere, "POST", Path::ApiPost, "localhost:8123", "http://localhost:8123", C::Header,
     0},
    {"EverywhereMachineName", &kEverywhere, "GET", Path::Api, "bench-pc:8123", "", C::Header, 0},
    {"EverywhereAllowedName", &kEverywhere, "POST", Path::ApiPost, "panel.lab.example:8123",
     "http://panel.lab.example:8123", C::Header, 0},
    {"EverywhereAddressOtherPort", &kEverywhere, "GET", Path::Api, "192.0.2.2:8124", "", C::Header, 403},
    {"EverywhereOtherName", &kEverywhere, "GET", Path::Api, "attacker.test:8123", "", C::Header, 403},
    {"EverywhereAddressPostFromNameOrigin", &kEverywhere, "POST", Path::ApiPost, "192.0.2.2:8123",
     "http://bench-pc:8123", C::Header, 403},
};

INSTANTIATE_TEST_SUITE_P(Requests, GuardTest, testing::ValuesIn(kGuardCases),
                         [](const testing::TestParamInfo<GuardCase>& param) { return param.param.name; });

// What --allow-host takes, as Host headers are then compared with it.
TEST(HostName, NormalisesNamesAndAddressesAndRefusesTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bench-PC.Lab.example", "bench-pc.lab.example"},
        {"bench_pc", "bench_pc"},
        {"192.0.2.2", "192.0.2.2"},
        {"FD00::2", "[fd00::2]"},
        {"[fd00::2]", "[fd00::2]"},
        {"panel.lab:8080", ""},
        {"http://panel.lab", ""},
        {"panel.lab/", ""},
        {"*", ""},
        {"*.lab.example", ""},
        {"", ""},
        {".lab", ""},
        {"-panel", ""},
        {"[panel]", ""},
        {"pa nel", ""},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(HostName(given), expected) << given;
    }
    EXPECT_EQ(HostName(std::string(253, 'a')), std::string(253, 'a'));
    EXPECT_EQ(HostName(std::string(254, 'a')), "");
}

// --listen takes an address as URLs write it too; bracketed, it was refused
// by the resolver and warned about as if it were not loopback.
TEST(ListenHost, TakesAnAddressWithOrWithoutUrlBrackets) {
    const std::pair<const char*, const char*> cases[] = {
        {"[::1]", "::1"}, {"::1", "::1"}, {"[::]", "::"}, {"127.0.0.1", "127.0.0.1"}, {"[]", "[]"}, {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(ListenHost(given), expected) << given;
    }
    EXPECT_TRUE(IsLoopback(ListenHost("[::1]")));
    EXPECT_EQ(UrlHost(ListenHost("[::1]")), "[::1]");
}

}  // namespace
}  // namespace vorpel::panel
