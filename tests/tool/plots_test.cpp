#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot_model.h"
#include "sketch.h"
#include "svg_plot.h"
#include "tool/xml_check.h"

namespace vorpel::tool {
namespace {

// Two patterns in play order: a 3-segment pulse, then a 2-segment ramp.
constexpr const char* kPlayback =
    "pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat\n"
    "0,0,0,0,40,0,0,0,0,3\n"
    "0,0,1,40,200,0,2.5,0.0125,1,3\n"
    "0,0,2,240,160,2.5,2.5,0,0,3\n"
    "1,1,0,0,100,2.5,-1,-0.035,0,1\n"
    "1,1,1,100,100,-1,-1,0,1,1\n";

// The inside of the SVG group <g class="NAME" ...>...</g> (groups do not nest).
std::string Group(const std::string& svg, const std::string& name) {
    const size_t open = svg.find("<g class=\"" + name + "\"");
    if (open == std::string::npos) {
        return "";
    }
    const size_t start = svg.find('>', open) + 1;
    return svg.substr(start, svg.find("</g>", start) - start);
}

// The texts of the <text> elements in `svg`, in order.
std::vector<std::string> Texts(const std::string& svg) {
    std::vector<std::string> texts;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const size_t start = svg.find('>', at) + 1;
        texts.push_back(svg.substr(start, svg.find("</text>", start) - start));
    }
    return texts;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(PlotModelTest, LaysThePatternsOfThePlaybackOneAfterTheOther) {
    const PlotData data = SegmentsFromPlaybackCsv(kPlayback);
    ASSERT_TRUE(data.ok) << data.error;
    ASSERT_EQ(data.segments.size(), 5u);
    EXPECT_DOUBLE_EQ(data.segments[1].start, 40 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[1].duration, 200 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[1].endVolts, 2.5);
    EXPECT_TRUE(data.segments[1].marker);
    // The second pattern starts where one play of the first ends (400 ticks).
    EXPECT_DOUBLE_EQ(data.segments[3].start, 400 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[4].start, 500 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[4].startVolts, -1.0);
    // One part per pattern in play order, with the card's repeat count.
    ASSERT_EQ(data.parts.size(), 2u);
    EXPECT_DOUBLE_EQ(data.parts[0].start, 0.0);
    EXPECT_DOUBLE_EQ(data.parts[0].duration, 400 * 2.5e-9);
    EXPECT_EQ(data.parts[0].repeat, 3);
    EXPECT_DOUBLE_EQ(data.parts[1].start, 400 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.parts[1].duration, 200 * 2.5e-9);
    EXPECT_EQ(data.parts[1].repeat, 1);
}

TEST(PlotModelTest, APairReachesItsEndLevelAtTheTickItsClimbGetsThere) {
    // A 5-tick ramp that fills its 5 ns clock with a sixth tick at its end
    // level, then a 10-tick ramp whose end level lies a rounding away from
    // where its climb ends.
    const PlotData data = SegmentsFromPlaybackCsv(
        "pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat\n"
        "0,0,0,0,6,3,1.5,-0.3,0,1\n"
        "0,0,1,6,10,1.5,4.5002,0.3,0,1\n");
    ASSERT_TRUE(data.ok) << data.error;
    ASSERT_EQ(data.segments.size(), 3u);
    EXPECT_DOUBLE_EQ(data.segments[0].duration, 5 * 2.5e-9);
    EXPECT_NEAR(data.segments[0].endVolts, 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(data.segments[1].start, 5 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[1].duration, 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[1].endVolts, 1.5);
    EXPECT_DOUBLE_EQ(data.segments[2].start, 6 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[2].duration, 10 * 2.5e-9);
    EXPECT_DOUBLE_EQ(data.segments[2].endVolts, 4.5002);
    EXPECT_DOUBLE_EQ(data.parts[0].duration, 16 * 2.5e-9);
}

TEST(PlotModelTest, RefusesPlaybackItCannotRead) {
    for (const char* bad : {"header\n0,0,0\n", "header\n0,0,0,0,40,0,x,0,0,1\n", "header\n0,0,0,0,40,0,0,0,0,1,9\n",
                            "header\n0,0,0,0,40,0,0,0,0,1.5\n", "header\n0,0,0,0,40,0,0,0,0,-1\n",
                            "header\n0,0,0,0,40,0,0,0,0,1e300\n"}) {
        const PlotData data = SegmentsFromPlaybackCsv(bad);
        EXPECT_FALSE(data.ok) << bad;
        EXPECT_TRUE(data.parts.empty()) << bad;
        EXPECT_EQ(data.error, "played waveform, line 2: not understood") << bad;
    }
    EXPECT_TRUE(SegmentsFromPlaybackCsv("header only\n").ok);
}

TEST(PlotModelTest, TheLevelAxisSaysWhereTheLevelsAre) {
    EXPECT_EQ(LevelAxisLabel(50.0), "volts at the load (50 ohm)");
    EXPECT_EQ(LevelAxisLabel(1e3), "volts at the load (1 kohm)");
    EXPECT_EQ(LevelAxisLabel(1e6), "volts at the load (1 Mohm)");
    EXPECT_EQ(LevelAxisLabel(HUGE_VAL), "volts, open circuit");
}

TEST(PlotModelTest, JoinsBuiltPointsWithTheMarkerOfTheStartingPoint) {
    const std::vector<PlotSegment> segments =
        SegmentsFromPoints({{0.0, 0.0, true}, {1e-6, 2.0, false}, {3e-6, 2.0, true}}, 5e-6);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_DOUBLE_EQ(segments[0].start, 5e-6);
    EXPECT_TRUE(segments[0].marker);
    EXPECT_DOUBLE_EQ(segments[1].start, 6e-6);
    EXPECT_DOUBLE_EQ(segments[1].duration, 2e-6);
    EXPECT_FALSE(segments[1].marker);
    EXPECT_TRUE(SegmentsFromPoints({{0.0, 1.0, false}}, 0.0).empty());
}

TEST(SvgPlotTest, IsWellFormedWithOneLinePerSegmentAndMarkersShaded) {
    const PlotData data = SegmentsFromPlaybackCsv(kPlayback);
    const std::string svg = RenderSvg(data.segments, {}, {"pulse & ramp <test>", "volts & more", {true, "window"}});
    const testing::XmlCheck xml = testing::CheckXml(svg);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    EXPECT_EQ(xml.classes.at("segment"), 5);
    EXPECT_EQ(xml.elements.at("svg"), 1);
    // Two segments carry the marker: two shaded rectangles in the markers group.
    EXPECT_EQ(Count(Group(svg, "markers"), "<rect"), 2);
    EXPECT_NE(svg.find("pulse &amp; ramp &lt;test&gt;"), std::string::npos);
    EXPECT_NE(svg.find(">2 V</text>"), std::string::npos);  // voltage axis labels
    EXPECT_NE(svg.find(">-1 V</text>"), std::string::npos);
    EXPECT_NE(svg.find(">1 us</text>"), std::string::npos);              // time axis labels
    EXPECT_NE(svg.find(">volts &amp; more</text>"), std::string::npos);  // the level axis's name
}

TEST(SvgPlotTest, AnEmptyOrFlatTraceStillDrawsAFrame) {
    for (const std::vector<PlotSegment>& segments :
         {std::vector<PlotSegment>{}, std::vector<PlotSegment>{{0.0, 1e-6, 1.0, 1.0, false}}}) {
        const testing::XmlCheck xml = testing::CheckXml(RenderSvg(segments, {}, {"flat", "volts", {}}));
        ASSERT_TRUE(xml.wellFormed) << xml.error;
        EXPECT_EQ(xml.classes.count("segment") ? xml.classes.at("segment") : 0, static_cast<int>(segments.size()));
    }
}

// Three stretches of a pulse period with the markers given; the legend says
// what the marker does, and only a marker that comes and goes is shaded.
TEST(SvgPlotTest, TheLegendSaysWhatTheMarkerIsAndShadesOnlyWhereItChanges) {
    struct Case {
        const char* what;
        bool markers[3];
        MarkerKey key;
        const char* legend;
        int shaded;  // bands (rectangles) in the markers group
    };
    const MarkerKey csv{true, "marked points (CSV marker 1)"};
    const Case cases[] = {
        // The builder marks every point 1 when there is no switch window.
        {"no window",
         {true, true, true},
         SwitchWindowKey(true),
         "pulse-switch output at 1 throughout: no switch window",
         0},
        {"window, idle at 0",
         {false, true, false},
         SwitchWindowKey(false),
         "shaded: switch window, pulse-switch output at 1 (0 outside)",
         1},
        // The window's two segments are one band.
        {"window, idle at 1",
         {true, false, false},
         SwitchWindowKey(true),
         "shaded: switch window, pulse-switch output at 0 (1 outside)",
         1},
        {"window over the period",
         {true, true, true},
         SwitchWindowKey(false),
         "pulse-switch output at 1 throughout: switch window the whole time",
         0},
        {"CSV marks some",
         {true, false, true},
         csv,
         "shaded: marked points (CSV marker 1), pulse-switch output at 1 (0 outside)",
         2},
        {"CSV marks none",
         {false, false, false},
         csv,
         "pulse-switch output at 0 throughout: no marked points (CSV marker 1)",
         0},
    };
    for (const Case& c : cases) {
        std::vector<PlotSegment> segments;
        for (int i = 0; i < 3; ++i) {
            segments.push_back({i * 1e-6, 1e-6, 0.0, 1.0, c.markers[i]});
        }
        const std::string svg = RenderSvg(segments, {}, {"t", "volts", c.key});
        ASSERT_TRUE(testing::CheckXml(svg).wellFormed) << c.what;
        EXPECT_EQ(Count(Group(svg, "markers"), "<rect"), c.shaded) << c.what;
        const std::string legend = Group(svg, "legend");
        EXPECT_EQ(Texts(legend), std::vector<std::string>{c.legend}) << c.what;
        // The swatch shows the shading; there is none to show without it.
        EXPECT_EQ(Count(legend, "class=\"swatch\""), c.shaded > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(MarkerLegend(segments, c.key, "shaded"), c.legend) << c.what;
    }
}

TEST(SvgPlotTest, TheTitleStatesCountAndBothPulsesOverAsManyLinesAsItNeeds) {
    const PulseShape first{0.0, 2.5, 200e-9, 600e-9};
    const PulseShape second{-0.5, 1.0, 1.2e-6, 300e-9};
    struct Case {
        std::string title;
        const char* expected;
    };
    const Case cases[] = {
        {PulseTitle("vorpel pulse", 0, first, nullptr, 1.5e-6, 1),
         "vorpel pulse: channel 0, 0 V to 2.5 V, 600 ns wide, delay 200 ns; period 1.5 us, count 1"},
        {PulseTitle("vorpel pulse", 1, first, &second, 2e-6, 1000000),
         "vorpel pulse: channel 1, 0 V to 2.5 V, 600 ns wide, delay 200 ns, plus -500 mV to 1 V, 300 ns wide, "
         "delay 1.2 us; period 2 us, count 1000000"},
        {PulseTitle("vorpel demo", 0, {0.0, 2.5, 100e-9, 500e-9}, nullptr, 2e-6, 3),
         "vorpel demo: channel 0, 0 V to 2.5 V, 500 ns wide, delay 100 ns; period 2 us, count 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.title, c.expected);
    }
    // Drawn in lines that fit the picture, the whole title in <title>.
    const std::string title = cases[1].title + " (what the simulated card plays)";
    const std::string svg = RenderSvg({{0.0, 1e-6, 0.0, 1.0, true}}, {}, {title, "volts", {}});
    ASSERT_TRUE(testing::CheckXml(svg).wellFormed);
    EXPECT_NE(svg.find("<title>" + title + "</title>"), std::string::npos);
    const std::vector<std::string> lines = Texts(Group(svg, "heading"));
    ASSERT_EQ(lines.size(), 2u) << svg;
    EXPECT_EQ(lines[0] + " " + lines[1], title);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 90u) << line;
    }
}

TEST(SvgPlotTest, ArbitraryWaveformsAreNamedWithRepeatsAndSeparated) {
    PlotData data = SegmentsFromPlaybackCsv(kPlayback);
    ASSERT_TRUE(data.ok);
    data.parts[0].name = "ramp & hold.csv";
    data.parts[1].name = "step.csv";
    const std::string svg = RenderSvg(data.segments, data.parts, {"arb", "volts", {true, "marked points"}});
    const testing::XmlCheck xml = testing::CheckXml(svg);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    const std::string parts = Group(svg, "parts");
    EXPECT_EQ(Texts(parts), (std::vector<std::string>{"ramp &amp; hold.csv x3", "step.csv x1"}));
    // One boundary, where the second waveform starts: 400 of the 600 ticks
    // across the 700 units between the margins.
    ASSERT_EQ(xml.classes.count("boundary"), 1u);
    EXPECT_EQ(xml.classes.at("boundary"), 1);
    EXPECT_NE(parts.find("<line class=\"boundary\" x1=\"546.67\""), std::string::npos) << parts;

    // A pulse's one pattern has no boundary and no label: its count is in the title.
    const std::string pulse = RenderSvg(data.segments, {{0.0, 1e-6, 10, ""}}, {"pulse", "volts", {}});
    EXPECT_EQ(Texts(Group(pulse, "parts")), std::vector<std::string>{});
    EXPECT_EQ(Count(pulse, "boundary"), 0);
}

TEST(AxisTicksTest, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double low, high;
        int wanted;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0.0, 1.0, 5, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {-1.3, 2.9, 6, {-1.0, 0.0, 1.0, 2.0}},              // 0.7 a step rounds up to 1
        {0.0, 2e-6, 8, {0.0, 0.5e-6, 1e-6, 1.5e-6, 2e-6}},  // 0.25 us a step rounds up to 0.5 us
        {1.0, 1.0, 5, {}},
        {0.0, 1.0 / 0.0, 5, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = AxisTicks(c.low, c.high, c.wanted);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << ".." << c.high;
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12 * (c.high - c.low)) << c.low << ".." << c.high << " tick " << i;
        }
    }
}

TEST(SketchTest, DrawsLevelsEdgesMarkersAndTheirLegendInTheGrid) {
    struct Case {
        const char* what;
        std::vector<PlotSegment> segments;
        MarkerKey key;
        const char* sketch;
    };
    const Case cases[] = {
        {"a window marked with #",
         {{0.0, 1e-6, 0.0, 0.0, false}, {1e-6, 1e-6, 2.0, 2.0, true}, {2e-6, 2e-6, 0.0, 0.0, false}},
         SwitchWindowKey(false),
         "2 V |     *****|         \n"
         "    |     |    |         \n"
         "    |     |    |         \n"
         "    |     |    |         \n"
         "0 V |*****|    **********\n"
         "    |     #####          \n"
         "    0                4 us\n"
         "#: switch window, pulse-switch output at 1 (0 outside)\n"},
        // Below zero: a dashed 0 V row; a marker that never changes has no row.
        {"negative levels",
         {{0.0, 1e-6, 2.0, 2.0, true}, {1e-6, 1e-6, -2.0, -2.0, true}, {2e-6, 2e-6, 0.0, 0.0, true}},
         SwitchWindowKey(true),
         " 2 V |*****|              \n"
         "     |     |              \n"
         " 0 V |-----|----**********\n"
         "     |     |    |         \n"
         "-2 V |     *****|         \n"
         "     0                4 us\n"
         "pulse-switch output at 1 throughout: no switch window\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderSketch(c.segments, c.key, 20, 5), c.sketch) << c.what;
    }
    EXPECT_EQ(RenderSketch({}, {}, 20, 5), "(nothing to draw)\n");
}

}  // namespace
}  // namespace vorpel::tool
