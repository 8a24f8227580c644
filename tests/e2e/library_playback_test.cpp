// A user's program in miniature: the built driver library drives the
// simulated card's VISA library, both loaded with dlopen; what the card then
// plays, read back through the card's own CSV export, must be what the
// program asked for at every tick.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "playback/request_model.h"
#include "playback/tick_comparison.h"
#include "vorpel.h"

namespace {

using vorpel::testing::PlayedTicks;
using vorpel::testing::PulseRequest;
using vorpel::testing::RequestedOutput;

using CsvFn = int (*)(const char*, int, char*, size_t);
using SetLoadFn = int (*)(const char*, int, double);
constexpr const char* kResource = "PXI0::10::INSTR";

// One pattern as the CSV shows it: its repeat and its first play tick by
// tick. A pair's tick t (1..ticks) plays start + slope x t, its last tick
// the end level.
struct CsvPattern {
    unsigned long repeat = 0;
    PlayedTicks play;
};

// A row's second field is its pattern's order; when it equals the number of patterns seen so far,
// a new pattern starts and takes its repeat from field 9 and its start level from field 5, and
// later rows with the same order append ticks to it.
std::vector<CsvPattern> ParseCsv(const std::string& csv) {
    std::vector<CsvPattern> patterns;
    std::istringstream lines(csv);
    std::string line;
    // The first line holds column names, not a pattern.
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            f.push_back(field);
        }
        // A row without exactly ten fields is reported and skipped, so one bad line does not stop
        // the parse.
        if (f.size() != 10) {
            ADD_FAILURE() << "CSV line " << line;
            continue;
        }
        const auto order = std::stoul(f[1]);
        if (order == patterns.size()) {
            patterns.emplace_back();
            patterns.back().repeat = std::stoul(f[9]);
            patterns.back().play.start = std::strtod(f[5].c_str(), nullptr);
        }
        PlayedTicks& play = patterns.back().play;
        const unsigned long ticks = std::stoul(f[4]);
        const double start = std::strtod(f[5].c_str(), nullptr);
        const double end = std::strtod(f[6].c_str(), nullptr);
        const double slope = std::strtod(f[7].c_str(), nullptr);
        for (unsigned long t = 1; t <= ticks; ++t) {
            // For example ticks 3, start 0, slope 0.4 and end 1.0 give levels 0.4, 0.8 and 1.0;
            // the last tick takes the end level, not start plus three slopes.
            play.levels.push_back(t == ticks ? end : start + slope * static_cast<double>(t));
            // Every tick of a row carries the row's marker, set only when field 8 is exactly "1".
            play.markers.push_back(f[8] == "1");
        }
    }
    return patterns;
}

class LibraryPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        const char* visa = std::getenv("VORPEL_VISA_LIBRARY");
        if (visa == nullptr || visa[0] == '\0') {
            setenv("VORPEL_VISA_LIBRARY", VORPEL_SIMCARD_PATH, 1);
        }
        driver_ = dlopen(VORPEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(driver_, nullptr) << dlerror();
        // The same VISA library the driver loads, so the same card.
        card_ = dlopen(std::getenv("VORPEL_VISA_LIBRARY"), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(card_, nullptr) << dlerror();
        csv_ = reinterpret_cast<CsvFn>(dlsym(card_, "vorpelsim_PlaybackCsv"));
        ASSERT_NE(csv_, nullptr);
        setLoad_ = reinterpret_cast<SetLoadFn>(dlsym(card_, "vorpelsim_SetLoad"));
        ASSERT_NE(setLoad_, nullptr);
        auto* initialize = Get<decltype(Vorpel_InitializeWithChannels)>("Vorpel_InitializeWithChannels");
        ASSERT_NE(initialize, nullptr);
        // The session resets the card and selects no channel list, so each test starts from the
        // card's reset state.
        ASSERT_EQ(initialize(kResource, "", VI_TRUE, 0, &vi_), VI_SUCCESS);
    }
    // gtest runs TearDown even when SetUp stopped on a failed assertion, so each handle is closed
    // only if it was obtained.
    void TearDown() override {
        if (vi_ != 0) {
            EXPECT_EQ(Get<decltype(Vorpel_close)>("Vorpel_close")(vi_), VI_SUCCESS);
        }
        if (card_ != nullptr) {
            dlclose(card_);
        }
        if (driver_ != nullptr) {
            dlclose(driver_);
        }
    }

    // A missing export is a non-fatal failure and yields a null pointer.
    template <typename Fn>
    Fn* Get(const char* name) {
        void* symbol = dlsym(driver_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn*>(symbol);
    }

    std::string Csv(int channel) {
        // The first call, with no buffer and size 0, only reports the length; one byte more is
        // allocated for the terminating NUL.
        const int length = csv_(kResource, channel, nullptr, 0);
        EXPECT_GT(length, 0);
        std::vector<char> text(static_cast<size_t>(length) + 1);
        csv_(kResource, channel, text.data(), text.size());
        // The string is built from the buffer's data, so it ends at the first NUL.
        return text.data();
    }

    // The levels are given at the load the driver was told of; the card
    // drives that same load, as a bench would.
    void ExpectPlays(const RequestedOutput& request, int channel) {
        // The card is given the load named in the request, so its played levels and the expected
        // ones refer to the same load.
        ASSERT_EQ(setLoad_(kResource, channel, request.loadOhms), 0);
        const double peak = vorpel::testing::PeakLevel(request);
        // The peak is scaled by 1 + 50/load before the 10 V comparison: a 2.5 V peak at 50 Ω gives
        // 5.0, so range40 is false; at 10 Ω it gives 15, so range40 is true. The tolerance then
        // follows from that range.
        const bool range40 = peak * (1.0 + 50.0 / request.loadOhms) > 10.0;
        const double tolerance = vorpel::testing::LevelTolerance(range40, 1.0, request.loadOhms);
        const std::string csv = Csv(channel);
        const std::vector<CsvPattern> played = ParseCsv(csv);
        // A fatal check here keeps the loop below from indexing past the requested patterns.
        ASSERT_EQ(played.size(), request.patterns.size()) << csv;
        std::vector<std::string> mismatches;
        for (size_t p = 0; p < played.size(); ++p) {
            const vorpel::testing::RequestedPattern& want = request.patterns[p];
            EXPECT_EQ(played[p].repeat, want.repeat) << "pattern " << p;
            EXPECT_EQ(played[p].play.levels.size(), vorpel::testing::RequestedTicks(want)) << "pattern " << p;
            // Mismatches from every pattern are gathered and reported once, together with the CSV.
            vorpel::testing::CompareTicks(want, played[p].play, tolerance, "pattern " + std::to_string(p), mismatches);
        }
        std::string text;
        for (const std::string& line : mismatches) {
            text += line + "\n";
        }
        EXPECT_TRUE(mismatches.empty()) << text << csv;
    }

    void* driver_ = nullptr;
    void* card_ = nullptr;
    CsvFn csv_ = nullptr;
    SetLoadFn setLoad_ = nullptr;
    ViSession vi_ = 0;
};

// Calls an export of the driver and fails the test unless it returns 0.
#define ASSERT_EXPORT_OK(name, ...) ASSERT_EQ(Get<decltype(name)>(#name)(__VA_ARGS__), VI_SUCCESS) << #name

TEST_F(LibraryPlayback, DoublePulseWithSwitchWindow) {
    PulseRequest pulse;
    pulse.primary = {-0.5, 2.5, 7.5e-9, 150e-9, 20e-9, 10e-9};
    pulse.twoPulses = true;
    pulse.additional = {0.0, 1.0, 100e-9, 60e-9, 16e-9, 30e-9};
    pulse.switchSync = true;
    pulse.switchNormal = false;
    pulse.switchDelay = 12.5e-9;
    pulse.switchWidth = 95e-9;
    pulse.period = 305e-9;
    pulse.count = 4;
    const vorpel::testing::PulseShape& a = pulse.primary;
    const vorpel::testing::PulseShape& b = pulse.additional;
    // Each pulse shape is passed in the order base, level, delay, width, leading edge and trailing
    // edge.
    ASSERT_EXPORT_OK(Vorpel_ConfigurePrimaryPulse, vi_, "1", a.base, a.level, a.delay, a.width, a.leadingEdge,
                     a.trailingEdge);
    ASSERT_EXPORT_OK(Vorpel_ConfigureAdditionalPulse, vi_, "1", b.base, b.level, b.delay, b.width, b.leadingEdge,
                     b.trailingEdge);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulseType, vi_, "1", VORPEL_VAL_PULSE_TYPE_DOUBLE);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulsePeriod, vi_, "1", pulse.period);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulseCount, vi_, "1", pulse.count);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulseSwitchSync, vi_, "1", VI_TRUE);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulseSwitchNormal, vi_, "1", VI_FALSE);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulseSwitchDelay, vi_, "1", pulse.switchDelay);
    ASSERT_EXPORT_OK(Vorpel_ConfigurePulseSwitchWidth, vi_, "1", pulse.switchWidth);
    // The waveform is built from every setting above and then committed, so the card plays all of
    // them together.
    ASSERT_EXPORT_OK(Vorpel_CreatePulseWaveform, vi_, "1");
    ASSERT_EXPORT_OK(Vorpel_CommitWithChannels, vi_, "1");
    // The CSV is read for channel 1, the channel the driver was configured on.
    ExpectPlays(vorpel::testing::PulseOutput(pulse), 1);
}

TEST_F(LibraryPlayback, SequenceOfAbsoluteAndIncrementalWaveforms) {
    // Both waveforms start value-initialized, so PointCount is 0 and the mode fields are 0 before
    // points are added.
    std::vector<ArbLineWaveform> waveforms(2, ArbLineWaveform{});
    const double absolute[][2] = {{0, -1.0}, {60e-9, 3.0}, {100e-9, 3.0}, {180e-9, 0.5}};
    for (const auto& [time, level] : absolute) {
        ArbLinePoint& point = waveforms[0].Points[waveforms[0].PointCount++];
        point.Time = time;
        point.Level = level;
        // The marker is taken after the increment, so the four points carry markers 1, 0, 1, 0.
        point.Marker = static_cast<ViUInt16>(waveforms[0].PointCount % 2);
    }
    // Durations and increments: from 0.5 V, -2 V over 30 ns, then +1 V over
    // 60 ns.
    waveforms[1].LevelMode = 1;
    waveforms[1].TimeMode = 1;
    // The first step sets the start level; the later ones add -2 V after 30 ns and +1 V after a
    // further 60 ns, reaching -1.5 V at 30 ns and -0.5 V at 90 ns.
    const double steps[][2] = {{0, 0.5}, {30e-9, -2.0}, {60e-9, 1.0}};
    for (const auto& [time, level] : steps) {
        ArbLinePoint& point = waveforms[1].Points[waveforms[1].PointCount++];
        point.Time = time;
        point.Level = level;
        point.Marker = 1;
    }
    ASSERT_EXPORT_OK(Vorpel_ConfigureOutputMode, vi_, "0", VORPEL_VAL_OUTPUT_MODE_ALWG);
    // The handles start at -1, so a handle the driver never wrote stays visible.
    std::vector<ViInt32> handles(2, -1);
    ASSERT_EXPORT_OK(Vorpel_CreateArbLineWaveform, vi_, "0", &waveforms[0], &handles[0]);
    ASSERT_EXPORT_OK(Vorpel_CreateArbLineWaveform, vi_, "0", &waveforms[1], &handles[1]);
    const std::vector<ViInt32> repeats = {2, 3};
    // Each handle plays as many times as the repeat at the same index, 2 and then 3.
    ASSERT_EXPORT_OK(Vorpel_CreateArbLineSequence, vi_, "0", handles.data(), repeats.data(), 2);
    ASSERT_EXPORT_OK(Vorpel_CommitWithChannels, vi_, "0");
    ExpectPlays(vorpel::testing::SequenceOutput(waveforms, repeats, 1e6), 0);
}

}  // namespace
