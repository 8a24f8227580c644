// Every view of what the simulated card plays puts each break point at the
// tick where its level is reached: the panel's plot data, the tool's plot
// model, the card's own table and the Python package's arrays, each made by
// its own code from the same committed waveform, against the corners the
// request implies by the pulse timing model of vorpel.h (a ramp lasts
// 1.25 x its 10-90 % edge and starts at the delay; the width runs from the
// start of the leading ramp to the start of the trailing one) or by the
// points of a waveform.
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "plot_model.h"

namespace vorpel::panel::testing {
namespace {

constexpr double kNs = 1e-9;
constexpr double kTickSeconds = 2.5e-9;
// A level the card loads is the nearest output code to the request (0.4 mV
// in the 10 V range); a time is a whole tick or it is a tick off.
constexpr double kLevelTolerance = 2e-3;
constexpr double kTimeTolerance = 1e-13;
constexpr double kOpenLoad = 1e6;  // the panel's default load, which the levels are given at

struct Corner {
    double t = 0.0;
    double v = 0.0;
};

struct Upload {
    std::string name;
    int repeats = 1;
    std::string csv;
};

struct ViewCase {
    std::string name;
    std::string settings;  // JSON for /configure
    std::vector<Upload> uploads;
    std::vector<Corner> corners;  // one play of each pattern, as the request has it
};

// gtest names a failing case by this, not by its bytes.
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

std::string Show(const std::vector<Corner>& corners) {
    std::ostringstream text;
    for (const Corner& c : corners) {
        text << " (" << c.t / kNs << " ns, " << c.v << " V)";
    }
    return text.str();
}

// Where a line bends: a point that repeats the one before or lies on the
// straight line between its neighbours is no corner. A step (two levels at
// one time) stays.
std::vector<Corner> Bends(const std::vector<Corner>& points) {
    std::vector<Corner> bends;
    for (const Corner& p : points) {
        if (!bends.empty() && std::fabs(p.t - bends.back().t) <= kTimeTolerance &&
            std::fabs(p.v - bends.back().v) <= kLevelTolerance) {
            continue;
        }
        if (bends.size() >= 2) {
            const Corner& a = bends[bends.size() - 2];
            const Corner& b = bends.back();
            if (b.t - a.t > kTimeTolerance && p.t - b.t > kTimeTolerance &&
                std::fabs(b.v - (a.v + (p.v - a.v) * (b.t - a.t) / (p.t - a.t))) <= kLevelTolerance) {
                bends.pop_back();
            }
        }
        bends.push_back(p);
    }
    return bends;
}

void ExpectCorners(const std::string& view, const std::vector<Corner>& points, const std::vector<Corner>& want) {
    const std::vector<Corner> got = Bends(points);
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); ++i) {
        same = std::fabs(got[i].t - want[i].t) <= kTimeTolerance && std::fabs(got[i].v - want[i].v) <= kLevelTolerance;
    }
    EXPECT_TRUE(same) << view << " bends at" << Show(got) << "\n  the request at" << Show(want);
}

// The level the request's corners give at `t`, straight between them.
double RequestedLevel(const std::vector<Corner>& corners, double t) {
    for (size_t i = 1; i < corners.size(); ++i) {
        if (t < corners[i].t) {
            const Corner& a = corners[i - 1];
            return a.v + (corners[i].v - a.v) * (t - a.t) / (corners[i].t - a.t);
        }
    }
    return corners.back().v;
}

std::vector<Corner> PanelView(const json& playback) {
    std::vector<Corner> points;
    for (size_t i = 0; i < playback["t"].size(); ++i) {
        points.push_back({playback["t"][i].get<double>(), playback["v"][i].get<double>()});
    }
    return points;
}

std::vector<Corner> ToolView(const std::string& csv) {
    const tool::PlotData plot = tool::SegmentsFromPlaybackCsv(csv);
    EXPECT_TRUE(plot.ok) << plot.error;
    std::vector<Corner> points;
    for (const tool::PlotSegment& s : plot.segments) {
        points.push_back({s.start, s.startVolts});
        points.push_back({s.start + s.duration, s.endVolts});
    }
    return points;
}

// The card's table, read as a person would: each pair from start_V at
// start_tick to end_V at end_tick, held to start_tick + ticks; each
// pattern's play after the one before.
std::vector<Corner> TableView(const std::string& table) {
    std::vector<Corner> points;
    double offset = 0.0;  // ticks where the current pattern's play starts
    double length = 0.0;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pattern ", 0) == 0) {
            offset += length;
            length = 0.0;
            continue;
        }
        std::istringstream words(line);
        int pattern = 0;
        int entry = 0;
        double startTick = 0.0;
        double endTick = 0.0;
        double ticks = 0.0;
        double startVolts = 0.0;
        double endVolts = 0.0;
        if (words >> pattern >> entry >> startTick >> endTick >> ticks >> startVolts >> endVolts) {
            points.push_back({(offset + startTick) * kTickSeconds, startVolts});
            points.push_back({(offset + endTick) * kTickSeconds, endVolts});
            points.push_back({(offset + startTick + ticks) * kTickSeconds, endVolts});
            length = std::fmax(length, startTick + ticks);
        }
    }
    return points;
}

std::string CardTable(int channel) {
    void* library = dlopen(std::getenv("VORPEL_VISA_LIBRARY"), RTLD_NOW);
    if (library == nullptr) {
        ADD_FAILURE() << dlerror();
        return "";
    }
    using DescribeFn = int (*)(const char*, int, char*, size_t);
    const auto describe = reinterpret_cast<DescribeFn>(dlsym(library, "vorpelsim_DescribePlayback"));
    std::string text;
    if (describe != nullptr) {
        text.assign(static_cast<size_t>(describe(kResource, channel, nullptr, 0)) + 1, '\0');
        text.resize(static_cast<size_t>(describe(kResource, channel, text.data(), text.size())));
    }
    dlclose(library);
    return text;
}

// The Python package's arrays of the card's CSV, by the package itself in
// the system's interpreter, and its level_at at each of `times`.
std::optional<json> PythonView(const std::string& csv, const std::vector<double>& times) {
    if (access(VORPEL_PYTHON, X_OK) != 0) {
        return std::nullopt;
    }
    // A file of this process's own: ctest runs the cases side by side.
    const std::string file = ::testing::TempDir() + "views_agree_" + std::to_string(getpid()) + ".csv";
    std::ofstream(file) << csv;
    std::ostringstream command;
    command.precision(17);
    command << "PYTHONPATH='" << VORPEL_PYTHON_PACKAGE_DIR << "' '" << VORPEL_PYTHON << "' '"
            << VORPEL_PLAYBACK_ARRAYS_SCRIPT << "' '" << file << "'";
    for (double t : times) {
        command << ' ' << t;
    }
    FILE* pipe = popen(command.str().c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t n; pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    std::remove(file.c_str());
    EXPECT_EQ(status, 0) << command.str() << "\n" << output;
    return json::parse(output, nullptr, false);
}

class ViewsAgree : public PanelTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewsAgree, EveryViewBendsWhereTheRequestDoes) {
    const ViewCase& c = GetParam();
    const Answer configured = Post("/api/channel/0/configure", json::parse(c.settings));
    ASSERT_EQ(configured.status, 200) << configured.body;
    for (const Upload& upload : c.uploads) {
        const Answer uploaded =
            Send("POST", "/api/channel/0/sequence?name=" + upload.name + "&repeats=" + std::to_string(upload.repeats),
                 Authorized(), upload.csv, "text/csv");
        ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    }
    ASSERT_EQ(Post("/api/channel/0/commit").status, 202);
    ASSERT_EQ(WaitForJob()["status"], 0);

    const Answer panel = Get("/api/channel/0/playback");
    ASSERT_EQ(panel.status, 200);
    ASSERT_EQ(panel.body["source"], "simulated");
    ExpectCorners("the panel's plot data", PanelView(panel.body), c.corners);

    const std::string csv = CardPlays(0, kOpenLoad);
    ASSERT_FALSE(csv.empty());
    ExpectCorners("the tool's plot model", ToolView(csv), c.corners);
    ExpectCorners("the card's table", TableView(CardTable(0)), c.corners);

    // Halfway between corners too, where a line a tick off shows as a level.
    std::vector<double> halfway;
    for (size_t i = 1; i < c.corners.size(); ++i) {
        if (c.corners[i].t > c.corners[i - 1].t) {
            halfway.push_back((c.corners[i - 1].t + c.corners[i].t) / 2);
        }
    }
    const std::optional<json> python = PythonView(csv, halfway);
    if (!python) {
        GTEST_SKIP() << "no Python at " << VORPEL_PYTHON << " for the package's view (Debian: python3)";
    }
    ASSERT_TRUE(python->is_object()) << *python;
    std::vector<Corner> arrays;
    for (size_t i = 0; i < (*python)["time"].size(); ++i) {
        arrays.push_back({(*python)["time"][i].get<double>(), (*python)["level"][i].get<double>()});
    }
    ExpectCorners("the Python package's arrays", arrays, c.corners);
    for (size_t i = 0; i < halfway.size(); ++i) {
        EXPECT_NEAR((*python)["at"][i].get<double>(), RequestedLevel(c.corners, halfway[i]), kLevelTolerance)
            << "level_at(" << halfway[i] / kNs << " ns)";
    }
}

// A 0 V to 3 V pulse 500 ns wide with a 100 ns delay in a 1 us period, in
// `mode`, with the edges (and a second pulse) given.
std::string Pulse(const std::string& mode, const std::string& rest) {
    return R"({"mode":")" + mode +
           R"(","base":"0V","level":"3V","delay":"100ns","width":"500ns","period":"1us","count":1,)" + rest + "}";
}

INSTANTIATE_TEST_SUITE_P(
    CommittedWaveforms, ViewsAgree,
    ::testing::Values(
        // 20 ns edges ramp for 25 ns (10 ticks): up from 100 to 125 ns, down
        // from 600 ns (delay + width) to 625 ns; the period ends at 1 us.
        ViewCase{"EvenEdges",
                 Pulse("pulse", R"("lead":"20ns","trail":"20ns")"),
                 {},
                 {{0, 0}, {100 * kNs, 0}, {125 * kNs, 3}, {600 * kNs, 3}, {625 * kNs, 0}, {1000 * kNs, 0}}},
        // 10 and 30 ns edges ramp for 12.5 and 37.5 ns: an odd number of
        // ticks, which the card fills to a whole 5 ns clock with a tick of
        // the top and of the base.
        ViewCase{"OddEdges",
                 Pulse("pulse", R"("lead":"10ns","trail":"30ns")"),
                 {},
                 {{0, 0}, {100 * kNs, 0}, {112.5 * kNs, 3}, {600 * kNs, 3}, {637.5 * kNs, 0}, {1000 * kNs, 0}}},
        // The -1.5 V pulse from 300 to 400 ns (12.5 ns ramps) on top of the
        // 3 V one, whose trailing ramp takes 50 ns: the levels add.
        ViewCase{"DoublePulse",
                 Pulse("double", R"("lead":"20ns","trail":"40ns","base2":"0V","level2":"-1.5V","delay2":"300ns",)"
                                 R"("width2":"100ns","lead2":"10ns","trail2":"10ns")"),
                 {},
                 {{0, 0},
                  {100 * kNs, 0},
                  {125 * kNs, 3},
                  {300 * kNs, 3},
                  {312.5 * kNs, 1.5},
                  {400 * kNs, 1.5},
                  {412.5 * kNs, 3},
                  {600 * kNs, 3},
                  {650 * kNs, 0},
                  {1000 * kNs, 0}}},
        // A ramp played twice, then a step (one play of each is drawn): the
        // step's first level starts its play, right where the ramp's ends.
        ViewCase{"Sequence",
                 R"({"load":"1M"})",
                 {{"ramp.csv", 2, "0,0\n100ns,1V\n200ns,1V\n"}, {"step.csv", 1, "0,-2V\n50ns,-2V,1\n150ns,3V\n"}},
                 {{0, 0}, {100 * kNs, 1}, {200 * kNs, 1}, {200 * kNs, -2}, {250 * kNs, -2}, {350 * kNs, 3}}}),
    [](const ::testing::TestParamInfo<ViewCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vorpel::panel::testing
