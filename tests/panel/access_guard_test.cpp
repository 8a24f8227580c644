// The panel's access rules, case by case: which requests pass the guard and
// with which status the others are refused.
#include "access_guard.h"

#include <gtest/gtest.h>

namespace vorpel::panel {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct GuardCase {
    const char* name;
    RequestFacts request;
    int http;
};

RequestFacts Facts(const char* method, const char* host, bool post) {
    RequestFacts facts;
    facts.method = method;
    facts.host = host;
    facts.pathKnown = true;
    facts.changesState = post;
    return facts;
}

RequestFacts WithQuery(RequestFacts facts, const char* token = kToken) {
    facts.queryToken = token;
    return facts;
}
RequestFacts WithHeader(RequestFacts facts) {
    facts.headerToken = kToken;
    return facts;
}
RequestFacts WithCookie(RequestFacts facts, const char* origin = "") {
    facts.cookieToken = kToken;
    facts.origin = origin;
    return facts;
}

class GuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardTest, AnswersAsExpected) {
    const ServedAddress served{"127.0.0.1", 8123};
    EXPECT_EQ(Judge(GetParam().request, served, kToken).http, GetParam().http);
}

const GuardCase kGuardCases[] = {
    {"ReadWithQueryToken", WithQuery(Facts("GET", "127.0.0.1:8123", false)), 0},
    {"ReadWithCookie", WithCookie(Facts("GET", "localhost:8123", false)), 0},
    {"ReadOnIpv6Loopback", WithHeader(Facts("GET", "[::1]:8123", false)), 0},
    {"NoToken", Facts("GET", "127.0.0.1:8123", false), 401},
    {"WrongToken", WithQuery(Facts("GET", "127.0.0.1:8123", false), "0123456789abcdef0123456789abcdee"), 401},
    {"TokenPrefix", WithQuery(Facts("GET", "127.0.0.1:8123", false), "0123456789abcdef"), 401},
    {"ForeignHost", WithQuery(Facts("GET", "evil.example:8123", false)), 403},
    {"RebindingNameOnOurPort", WithCookie(Facts("GET", "attacker.test:8123", false)), 403},
    {"OtherPort", WithQuery(Facts("GET", "127.0.0.1:8124", false)), 403},
    {"NoHost", WithQuery(Facts("GET", "", false)), 403},
    {"GetOnPostRoute", WithQuery(Facts("GET", "127.0.0.1:8123", true)), 405},
    {"PostOnGetRoute", WithHeader(Facts("POST", "127.0.0.1:8123", false)), 405},
    {"PostFromOwnOrigin", WithCookie(Facts("POST", "127.0.0.1:8123", true), "http://127.0.0.1:8123"), 0},
    {"PostFromOtherOrigin", WithCookie(Facts("POST", "127.0.0.1:8123", true), "http://evil.example"), 403},
    {"PostFromOtherPortOrigin", WithCookie(Facts("POST", "127.0.0.1:8123", true), "http://127.0.0.1:9999"), 403},
    {"PostWithCookieOnlyNoOrigin", WithCookie(Facts("POST", "127.0.0.1:8123", true)), 403},
    {"PostWithHeaderNoOrigin", WithHeader(Facts("POST", "127.0.0.1:8123", true)), 0},
    {"PostWithHeaderButOtherOrigin",
     [] {
         RequestFacts f = WithHeader(Facts("POST", "127.0.0.1:8123", true));
         f.origin = "http://evil.example";
         return f;
     }(),
     403},
};

INSTANTIATE_TEST_SUITE_P(Requests, GuardTest, testing::ValuesIn(kGuardCases),
                         [](const testing::TestParamInfo<GuardCase>& param) { return param.param.name; });

TEST(HostAccepted, OnAnotherAddressTakesAddressesButNoNames) {
    const ServedAddress wide{"0.0.0.0", 80};
    EXPECT_TRUE(HostAccepted("192.168.1.20:80", wide));
    EXPECT_TRUE(HostAccepted("[fe80::1]:80", wide));
    EXPECT_FALSE(HostAccepted("panel.example:80", wide));
    EXPECT_FALSE(HostAccepted("192.168.1.20:81", wide));
}

TEST(CookieToken, FindsThePanelsCookieAmongOthers) {
    EXPECT_EQ(CookieToken("a=1; vorpel_panel=abc; b=2"), "abc");
    EXPECT_EQ(CookieToken("vorpel_panel=xyz"), "xyz");
    EXPECT_EQ(CookieToken("other_vorpel_panel=abc"), "");
    EXPECT_EQ(CookieToken(""), "");
}

}  // namespace
}  // namespace vorpel::panel
