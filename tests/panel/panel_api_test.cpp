// The API on the simulated card: what a page or a script asks for is what
// the card plays, and what the library refuses leaves the card alone.
#include <algorithm>
#include <cmath>

#include "panel_fixture.h"

namespace vorpel::panel::testing {
namespace {

// The start of the leading ramp and of the trailing ramp of the first
// pulse in a playback's corners: the pulse's width by the card's timing
// model (from one ramp's start to the other's).
double FirstPulseWidth(const json& playback) {
    const auto& t = playback["t"];
    const auto& v = playback["v"];
    double rise = -1.0;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const double here = v[i].get<double>();
        const double next = v[i + 1].get<double>();
        if (rise < 0.0 && next > here) {
            rise = t[i].get<double>();
        } else if (rise >= 0.0 && next < here) {
            return t[i].get<double>() - rise;
        }
    }
    return -1.0;
}

double Top(const json& playback) {
    double top = -1e9;
    for (const auto& volts : playback["v"]) {
        top = std::max(top, volts.get<double>());
    }
    return top;
}

TEST_F(PanelTest, ConfigureCommitRunStopPlaysWhatWasAsked) {
    const Answer configured =
        Post("/api/channel/0/configure", {{"level", "2.5V"}, {"load", "50ohm"}, {"width", "500ns"}, {"count", 3}});
    ASSERT_EQ(configured.status, 200) << configured.body;
    EXPECT_EQ(configured.body["channel"]["settings"]["level"], 2.5);
    EXPECT_TRUE(configured.body["channel"]["built"].get<bool>());
    EXPECT_EQ(configured.body["channel"]["state"], "idle");

    const Answer commit = Post("/api/channel/0/commit");
    ASSERT_EQ(commit.status, 202) << commit.body;
    EXPECT_EQ(commit.body["job"]["kind"], "commit");
    const json job = WaitForJob();
    EXPECT_EQ(job["status"], 0) << job;
    EXPECT_EQ(job["fraction"], 1.0);
    EXPECT_EQ(State()["channels"][0]["state"], "committed");

    const Answer playback = Get("/api/channel/0/playback");
    ASSERT_EQ(playback.status, 200);
    EXPECT_EQ(playback.body["source"], "simulated");
    EXPECT_EQ(playback.body["load"], 50.0);
    EXPECT_EQ(playback.body["count"], 3);
    EXPECT_NEAR(Top(playback.body), 2.5, 1e-3);
    EXPECT_NEAR(FirstPulseWidth(playback.body), 500e-9, 2.5e-9);

    const Answer run = Post("/api/channel/0/run");
    ASSERT_EQ(run.status, 200) << run.body;
    EXPECT_EQ(run.body["channel"]["state"], "running");
    // Three periods of 2 us: the card's clock runs in real time, so the
    // output finishes and the panel notices it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (State()["channels"][0]["state"] != "done" && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(State()["channels"][0]["state"], "done");

    const Answer stop = Post("/api/channel/0/stop");
    ASSERT_EQ(stop.status, 200) << stop.body;
    EXPECT_EQ(State()["channels"][0]["state"], "idle");
}

TEST_F(PanelTest, RefusedPulseNamesTheWidthAndChangesNothing) {
    ASSERT_EQ(Post("/api/channel/0/configure", {{"level", "2.5V"}, {"load", "50ohm"}}).status, 200);
    ASSERT_EQ(Post("/api/channel/0/commit").status, 202);
    ASSERT_EQ(WaitForJob()["status"], 0);
    const json before = State()["channels"][0];
    const std::string playedBefore = CardPlays(0, 50.0);
    ASSERT_FALSE(playedBefore.empty());

    const Answer refused = Post("/api/channel/0/configure", {{"width", "10ns"}, {"lead", "100ns"}, {"trail", "100ns"}});
    ASSERT_EQ(refused.status, 422) << refused.body;
    const json& error = refused.body["error"];
    EXPECT_EQ(error["status"], VORPEL_ERROR_TIME_RELATION);
    EXPECT_FALSE(error["text"].get<std::string>().empty());
    // The check that failed, with its numbers, in the page's field names.
    const std::string hint = error["hint"].get<std::string>();
    EXPECT_NE(hint.find("width 10 ns"), std::string::npos) << hint;
    EXPECT_NE(hint.find("12.5 ns"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("--"), std::string::npos) << hint;
    EXPECT_EQ(error["field"], "width");

    json after = State()["channels"][0];
    EXPECT_EQ(after["error"]["field"], "width");  // shown beside the field until a request succeeds
    after["error"] = before["error"];
    EXPECT_EQ(after, before);
    EXPECT_EQ(CardPlays(0, 50.0), playedBefore);

    // The session got its previous settings back: a build now builds them.
    const Answer rebuilt = Post("/api/channel/0/build");
    ASSERT_EQ(rebuilt.status, 200) << rebuilt.body;
    EXPECT_EQ(rebuilt.body["channel"]["settings"]["width"], before["settings"]["width"]);
    EXPECT_TRUE(rebuilt.body["channel"]["error"].is_null());
}

// The panel knows none of the card's limits: the field beside which a
// refusal shows is the one that sets the attribute the library blames.
TEST_F(PanelTest, ARefusalShowsBesideTheFieldTheLibraryBlames) {
    const struct {
        json body;
        const char* field;
        const char* words;
    } cases[] = {
        {{{"mode", "double"}, {"width2", "10ns"}}, "width2", "additional pulse width 10 ns"},
        {{{"count", 0}}, "count", "pulse count 0 is outside"},
        {{{"load", "2Mohm"}}, "load", "load impedance 2 Mohm"},
        {{{"period", "2us"}, {"width", "3us"}}, "period", "pulse period 2 us is shorter than the pulse"},
    };
    for (const auto& c : cases) {
        const Answer refused = Post("/api/channel/1/configure", c.body);
        ASSERT_EQ(refused.status, 422) << refused.body;
        EXPECT_EQ(refused.body["error"]["field"], c.field) << refused.body;
        const std::string hint = refused.body["error"]["hint"].get<std::string>();
        EXPECT_NE(hint.find(c.words), std::string::npos) << hint;
    }
}

TEST_F(PanelTest, UnreadableValueIsRefusedWithItsField) {
    const Answer refused = Post("/api/channel/1/configure", {{"period", "2 parsecs"}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["error"]["field"], "period");
    const Answer unknown = Post("/api/channel/1/configure", {{"widht", "1us"}});
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body["error"]["field"], "widht");
}

TEST_F(PanelTest, UploadedCsvWaveformPlaysAtItsLevels) {
    const Answer uploaded = Send("POST", "/api/channel/1/sequence?name=ramp.csv&repeats=2", Authorized(),
                                 "time,level\n0,0\n1us,1.5V\n2us,0\n", "text/csv");
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    const json& settings = uploaded.body["channel"]["settings"];
    EXPECT_EQ(settings["mode"], "sequence");
    EXPECT_EQ(settings["sequence"][0]["name"], "ramp.csv");
    EXPECT_EQ(settings["sequence"][0]["points"], 3);
    EXPECT_EQ(settings["sequence"][0]["repeats"], 2);

    ASSERT_EQ(Post("/api/channel/1/commit").status, 202);
    ASSERT_EQ(WaitForJob()["status"], 0);
    const Answer playback = Get("/api/channel/1/playback");
    ASSERT_EQ(playback.status, 200);
    EXPECT_EQ(playback.body["source"], "simulated");
    EXPECT_NEAR(Top(playback.body), 1.5, 1e-3);
    EXPECT_EQ(playback.body["repeats"], json::array({2}));

    const Answer cleared = Post("/api/channel/1/sequence/clear");
    ASSERT_EQ(cleared.status, 200);
    EXPECT_TRUE(cleared.body["channel"]["settings"]["sequence"].empty());
    EXPECT_FALSE(cleared.body["channel"]["built"].get<bool>());
}

// A long commit runs on the card's thread: the state keeps answering with
// its progress, and a request that needs the card meanwhile is told so at
// once instead of waiting.
TEST_F(PanelTest, LongCommitReportsProgressAndKeepsAnswering) {
    std::string csv;
    for (int i = 0; i < 200; ++i) {
        csv += std::to_string(i * 100) + "ns," + std::to_string((i % 20) * 0.05) + "\n";
    }
    ASSERT_EQ(Send("POST", "/api/channel/0/sequence?name=steps.csv", Authorized(), csv, "text/csv").status, 200);
    const json before = State()["channels"];
    ASSERT_EQ(Post("/api/channel/0/commit").status, 202);

    EXPECT_EQ(Post("/api/channel/1/configure", {{"level", "1V"}}).status, 409);
    EXPECT_EQ(Post("/api/channel/0/commit").status, 409);
    double seen = 0.0;  // a fraction strictly between 0 and 1, once seen
    double lastFraction = 0.0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    json job = State()["job"];
    while (!job["done"].get<bool>() && std::chrono::steady_clock::now() < limit) {
        const double fraction = job["fraction"].get<double>();
        EXPECT_GE(fraction, lastFraction);
        EXPECT_GE(job["secondsLeft"].get<double>(), 0.0);
        lastFraction = fraction;
        if (fraction > 0.0 && fraction < 1.0) {
            seen = fraction;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        job = State()["job"];
    }
    EXPECT_GT(seen, 0.0);
    EXPECT_EQ(job["status"], 0) << job;
    EXPECT_EQ(job["fraction"], 1.0);
    json after = State()["channels"];
    EXPECT_EQ(after[0]["state"], "committed");
    EXPECT_EQ(after[1], before[1]);  // the refused configure changed nothing
}

// The token stays out of cookies: a browser would send a cookie to every
// server on the host, whatever its port.
TEST_F(PanelTest, PageSetsNoCookie) {
    const Answer page = Send("GET", "/?token=" + panel_->Token(), {});
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.count("Set-Cookie"), 0u);
}

// What a request sends is echoed cut, as the tool cuts it: an answer never
// grows with the size of a key or a name.
TEST_F(PanelTest, EchoedKeysAndNamesAreCut) {
    const std::string longKey(60 * 1024, 'k');
    const Answer unknown = Post("/api/channel/1/configure", {{longKey, 1}});
    EXPECT_EQ(unknown.status, 400);
    const std::string field =
        unknown.body["error"]["field"].is_string() ? unknown.body["error"]["field"].get<std::string>() : "";
    EXPECT_TRUE(field == longKey.substr(0, 40)) << "a field of " << field.size() << " characters";
    EXPECT_LT(unknown.body.dump().size(), 400u) << unknown.body.dump().substr(0, 400);

    const std::string longName(60, 'n');
    const Answer uploaded =
        Send("POST", "/api/channel/1/sequence?name=" + longName, Authorized(), "0,0\n1us,1V\n2us,0\n", "text/csv");
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    EXPECT_EQ(uploaded.body["channel"]["settings"]["sequence"][0]["name"], longName.substr(0, 40));
}

// A browser loads the page's scripts with plain GETs: the page's files come
// without the token, and no answer hands the token to the browser as a
// cookie (it would go to every server of the host). Everything else still
// needs the token.
TEST_F(PanelTest, PageFilesComeWithoutTokenAndSetNoCookie) {
    for (const char* path : {"/", "/index.html", "/api.js", "/panel.css"}) {
        const Answer file = Send("GET", path, {});
        EXPECT_EQ(file.status, 200) << path;
        EXPECT_EQ(file.headers.count("Set-Cookie"), 0u) << path;
    }
    const Answer withToken = Send("GET", "/?token=" + panel_->Token(), {});
    EXPECT_EQ(withToken.status, 200);
    EXPECT_EQ(withToken.headers.count("Set-Cookie"), 0u);
    EXPECT_EQ(Send("GET", "/", {{"Host", "rebound.example:" + std::to_string(panel_->Port())}}).status, 403);
    EXPECT_EQ(Send("GET", "/api/state", {}).status, 401);
    EXPECT_EQ(Send("GET", "/no-such-file.js", {}).status, 401);
}

// The page opened under any loopback name changes the card from that
// name's own origin.
TEST_F(PanelTest, PageWorksUnderEachLoopbackName) {
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        const std::string host = std::string(name) + ":" + std::to_string(panel_->Port());
        const Answer built = Send("POST", "/api/channel/0/build",
                                  {{"X-Panel-Token", panel_->Token()}, {"Host", host}, {"Origin", "http://" + host}});
        EXPECT_EQ(built.status, 200) << name << ": " << built.body;
    }
}

}  // namespace
}  // namespace vorpel::panel::testing
