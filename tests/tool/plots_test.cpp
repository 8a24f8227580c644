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
}

TEST(PlotModelTest, RefusesPlaybackItCannotRead) {
    for (const char* bad : {"header\n0,0,0\n", "header\n0,0,0,0,40,0,x,0,0,1\n", "header\n0,0,0,0,40,0,0,0,0,1,9\n"}) {
        const PlotData data = SegmentsFromPlaybackCsv(bad);
        EXPECT_FALSE(data.ok) << bad;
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
    const std::string svg = RenderSvg(data.segments, "pulse & ramp <test>", "volts & more");
    const testing::XmlCheck xml = testing::CheckXml(svg);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    EXPECT_EQ(xml.classes.at("segment"), 5);
    EXPECT_EQ(xml.elements.at("svg"), 1);
    // Two segments carry the marker: two shaded rectangles in the markers group.
    const size_t markers = svg.find("<g class=\"markers\"");
    const size_t end = svg.find("</g>", markers);
    const std::string shaded = svg.substr(markers, end - markers);
    EXPECT_EQ(std::count(shaded.begin(), shaded.end(), '<') - 1, 2);
    EXPECT_NE(svg.find("pulse &amp; ramp &lt;test&gt;"), std::string::npos);
    EXPECT_NE(svg.find(">2 V</text>"), std::string::npos);  // voltage axis labels
    EXPECT_NE(svg.find(">-1 V</text>"), std::string::npos);
    EXPECT_NE(svg.find(">1 us</text>"), std::string::npos);   // time axis labels
    EXPECT_NE(svg.find(">volts &amp; more</text>"), std::string::npos);  // the level axis's name
}

TEST(SvgPlotTest, AnEmptyOrFlatTraceStillDrawsAFrame) {
    for (const std::vector<PlotSegment>& segments :
         {std::vector<PlotSegment>{}, std::vector<PlotSegment>{{0.0, 1e-6, 1.0, 1.0, false}}}) {
        const testing::XmlCheck xml = testing::CheckXml(RenderSvg(segments, "flat", "volts"));
        ASSERT_TRUE(xml.wellFormed) << xml.error;
        EXPECT_EQ(xml.classes.count("segment") ? xml.classes.at("segment") : 0, static_cast<int>(segments.size()));
    }
}

TEST(AxisTicksTest, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double low, high;
        int wanted;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0.0, 1.0, 5, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {-1.3, 2.9, 6, {-1.0, 0.0, 1.0, 2.0}},  // 0.7 a step rounds up to 1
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

TEST(SketchTest, DrawsLevelsEdgesAndMarkersInTheGrid) {
    const std::vector<PlotSegment> pulse = {
        {0.0, 1e-6, 0.0, 0.0, false}, {1e-6, 1e-6, 2.0, 2.0, true}, {2e-6, 2e-6, 0.0, 0.0, false}};
    const std::string sketch = RenderSketch(pulse, 20, 5);
    EXPECT_EQ(sketch,
              "2 V |     *****|         \n"
              "    |     |    |         \n"
              "    |     |    |         \n"
              "    |     |    |         \n"
              "0 V |*****|    **********\n"
              "    |     #####            marker\n"
              "    0                4 us\n");
    EXPECT_EQ(RenderSketch({}, 20, 5), "(nothing to draw)\n");
}

}  // namespace
}  // namespace vorpel::tool
