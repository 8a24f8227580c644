// The simulated card's own exports, through its built VISA library loaded
// with dlopen as a program in C or Python would: what the card plays into
// the load set from outside, and the busy bit held from outside.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "vorpel.h"

namespace {

using BusAddress = std::conditional_t<(UINTPTR_MAX > 0xFFFFFFFFu), uint64_t, uint32_t>;
using OpenDefaultRMFn = ViStatus (*)(ViSession*);
using OpenFn = ViStatus (*)(ViSession, ViRsrc, ViUInt32, ViUInt32, ViSession*);
using In32Fn = ViStatus (*)(ViSession, ViUInt16, BusAddress, ViUInt32*);
using Out32Fn = ViStatus (*)(ViSession, ViUInt16, BusAddress, ViUInt32);
using TextFn = int (*)(const char*, int, char*, size_t);
using HoldBusyFn = int (*)(const char*, int);
using SetLoadFn = int (*)(const char*, int, double);

constexpr ViUInt16 kBar0 = 11;
constexpr const char* kResource = "PXI0::10::INSTR";

class SimcardExports : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(VORPEL_SIMCARD_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        const auto openDefaultRM = Get<OpenDefaultRMFn>("viOpenDefaultRM");
        const auto open = Get<OpenFn>("viOpen");
        in32_ = Get<In32Fn>("viIn32");
        out32_ = Get<Out32Fn>("viOut32");
        describe_ = Get<TextFn>("vorpelsim_DescribePlayback");
        csv_ = Get<TextFn>("vorpelsim_PlaybackCsv");
        holdBusy_ = Get<HoldBusyFn>("vorpelsim_HoldBusy");
        setLoad_ = Get<SetLoadFn>("vorpelsim_SetLoad");
        ASSERT_TRUE(openDefaultRM && open && in32_ && out32_ && describe_ && csv_ && holdBusy_ && setLoad_);
        ViSession rm = 0;
        ASSERT_EQ(openDefaultRM(&rm), VI_SUCCESS);
        char name[] = "PXI0::10::INSTR";
        ASSERT_EQ(open(rm, name, 0, 0, &vi_), VI_SUCCESS);
    }
    void TearDown() override {
        if (setLoad_ != nullptr) {
            // The card outlives the test in this process: leave it open circuit.
            setLoad_(kResource, 0, INFINITY);
        }
        if (library_ != nullptr) {
            dlclose(library_);
        }
    }

    template <typename Fn>
    Fn Get(const char* name) {
        void* symbol = dlsym(library_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }

    void Write(uint32_t offset, uint32_t value) { ASSERT_EQ(out32_(vi_, kBar0, offset, value), VI_SUCCESS); }
    void Write128(uint32_t offset, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
        Write(offset, w0);
        Write(offset + 4, w1);
        Write(offset + 8, w2);
        Write(offset + 12, w3);
    }
    uint32_t Read(uint32_t offset) {
        ViUInt32 word = 0;
        EXPECT_EQ(in32_(vi_, kBar0, offset, &word), VI_SUCCESS);
        return word;
    }

    // Channel 0 in the 10 V range: a flat pair of 4 ticks at 32768, then a
    // pair of `samples` samples per lane rising 1 code per tick to the end
    // level, played once.
    void PutPattern(uint32_t samples) {
        Write(0x40000, 0);       // 10 V range
        Write(0x600028, 0);      // 2.5 ns slopes, strobes low
        Write(0x60003C, 32768);  // base level
        Write(0x720000, 1);
        Write(0x730000, 1);
        Write128(0x740000, 0, 0, 0x40000800, 0x00008000);
        Write128(0x750000, 0, 0, 0x40000800, 0x00008000);
        Write(0x720004, samples - 1);
        Write(0x730004, samples - 1);
        Write128(0x740010, 0, 0, 0xC0000801, 0x00018000);
        Write128(0x750010, 0, 0, 0xC0000801, 0x00018000);
        const uint32_t end = 32768 + 2 * samples;
        Write128(0x760000, 0x00020000, 0x80000001, 0x80000000 | (end & 0xFFFF), 1);
    }

    std::string Text(TextFn fn, int channel) {
        const int length = fn(kResource, channel, nullptr, 0);
        EXPECT_GE(length, 0);
        std::vector<char> buffer(static_cast<size_t>(length) + 1, 'x');
        EXPECT_EQ(fn(kResource, channel, buffer.data(), buffer.size()), length);
        return std::string(buffer.data());
    }

    void* library_ = nullptr;
    ViSession vi_ = 0;
    In32Fn in32_ = nullptr;
    Out32Fn out32_ = nullptr;
    TextFn describe_ = nullptr;
    TextFn csv_ = nullptr;
    HoldBusyFn holdBusy_ = nullptr;
    SetLoadFn setLoad_ = nullptr;
};

TEST_F(SimcardExports, CsvShowsWhatTheCardPlaysOnAChannelIntoItsLoad) {
    PutPattern(2);
    std::istringstream csv(Text(csv_, 0));
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat");
    EXPECT_EQ(lines[1].rfind("0,0,0,0,4,0,0,0,0,1", 0), 0u) << lines[1];

    // The rising pair ends 4 codes (1.6 mV open circuit) above zero and
    // climbs 1 code per tick; a load divides both through the 50 ohm source.
    struct Load {
        double ohms;
        double factor;
    };
    for (const Load& load : {Load{INFINITY, 1.0}, Load{50.0, 0.5}, Load{1000.0, 1000.0 / 1050.0}}) {
        ASSERT_EQ(setLoad_(kResource, 0, load.ohms), 0) << load.ohms;
        std::istringstream rows(Text(csv_, 0));
        std::string row;
        for (int skip = 0; skip < 3; ++skip) {
            std::getline(rows, row);
        }
        std::vector<std::string> f;
        std::istringstream fields(row);
        for (std::string field; std::getline(fields, field, ',');) {
            f.push_back(field);
        }
        ASSERT_EQ(f.size(), 10u) << row;
        EXPECT_EQ(f[2], "1");
        EXPECT_EQ(f[3], "4");
        EXPECT_EQ(f[4], "4");
        EXPECT_EQ(f[8], "1");
        EXPECT_NEAR(std::strtod(f[6].c_str(), nullptr), 4.0 / 2500.0 * load.factor, 1e-12) << load.ohms;
        EXPECT_NEAR(std::strtod(f[7].c_str(), nullptr), 1.0 / 2500.0 * load.factor, 1e-15) << load.ohms;
    }

    const std::string table = Text(describe_, 0);
    EXPECT_NE(table.find("pattern 0 (play order 0)"), std::string::npos) << table;
}

TEST_F(SimcardExports, CallsFollowSnprintfAndRefuseUnknownCardsChannelsAndLoads) {
    PutPattern(2);
    const int length = csv_(kResource, 0, nullptr, 0);
    ASSERT_GT(length, 20);
    char small[11];
    EXPECT_EQ(csv_("pxi0::10::instr", 0, small, sizeof small), length);
    EXPECT_STREQ(small, "pattern,pl");

    char untouched[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(csv_("PXI9::99::INSTR", 0, untouched, sizeof untouched), -1);
    EXPECT_EQ(describe_(nullptr, 0, untouched, sizeof untouched), -1);
    EXPECT_EQ(describe_(kResource, 2, untouched, sizeof untouched), -2);
    EXPECT_EQ(csv_(kResource, -1, untouched, sizeof untouched), -2);
    EXPECT_EQ(std::string(untouched, 4), "abcd");

    // A refused load leaves the one set before.
    ASSERT_EQ(setLoad_(kResource, 0, 50.0), 0);
    const std::string at50 = Text(csv_, 0);
    EXPECT_EQ(setLoad_("PXI9::99::INSTR", 0, 75.0), -1);
    EXPECT_EQ(setLoad_(nullptr, 0, 75.0), -1);
    EXPECT_EQ(setLoad_(kResource, 2, 75.0), -2);
    for (const double noLoad : {std::nan(""), 0.0, -50.0, -HUGE_VAL}) {
        EXPECT_EQ(setLoad_(kResource, 0, noLoad), -5) << noLoad;
    }
    EXPECT_EQ(Text(csv_, 0), at50);
}

TEST_F(SimcardExports, BusyFollowsTheStrobesAndCanBeHeld) {
    PutPattern(0);  // 2^32 samples per lane: about 21 s, longer than the test
    EXPECT_EQ(Read(0x600188) & 1u, 0u);
    Write(0x600028, 1);
    Write(0x600028, 0);
    EXPECT_EQ(Read(0x600188) & 1u, 1u);
    Write(0x600028, 2);
    Write(0x600028, 0);
    EXPECT_EQ(Read(0x600188) & 1u, 0u);

    EXPECT_EQ(holdBusy_(kResource, 1), 0);
    EXPECT_EQ(Read(0x600188) & 1u, 1u);
    EXPECT_EQ(holdBusy_(kResource, 0), 0);
    EXPECT_EQ(Read(0x600188) & 1u, 0u);
    EXPECT_EQ(holdBusy_("PXI9::99::INSTR", 1), -1);
}

}  // namespace
