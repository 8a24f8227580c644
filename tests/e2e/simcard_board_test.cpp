// An open with reset through the built shared library against the simulated
// card's VISA library, as a user's program would make it: what the card's
// potentiometers and static current were given, and a power fault raised
// from outside refusing the open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vorpel.h"

namespace {

using RaiseFaultsFn = int (*)(const char*, unsigned, int);
using EndFaultsFn = int (*)(const char*, unsigned);
using WiperFn = int (*)(const char*, int, int);
using StaticCurrentFn = int (*)(const char*);

constexpr const char* kResource = "PXI0::10::INSTR";

class SimcardBoard : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver loads the same file as its VISA, so both see one card.
        setenv("VORPEL_VISA_LIBRARY", VORPEL_SIMCARD_PATH, 1);
        driver_ = dlopen(VORPEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(driver_, nullptr) << dlerror();
        card_ = dlopen(VORPEL_SIMCARD_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(card_, nullptr) << dlerror();
        initialize_ = Get<decltype(&Vorpel_InitializeWithChannels)>(driver_, "Vorpel_InitializeWithChannels");
        close_ = Get<decltype(&Vorpel_close)>(driver_, "Vorpel_close");
        getError_ = Get<decltype(&Vorpel_GetError)>(driver_, "Vorpel_GetError");
        raiseFaults_ = Get<RaiseFaultsFn>(card_, "vorpelsim_RaiseFaults");
        endFaults_ = Get<EndFaultsFn>(card_, "vorpelsim_EndFaults");
        wiper_ = Get<WiperFn>(card_, "vorpelsim_DigipotWiper");
        staticCurrent_ = Get<StaticCurrentFn>(card_, "vorpelsim_StaticCurrent");
        staticCurrentEnabled_ = Get<StaticCurrentFn>(card_, "vorpelsim_StaticCurrentEnabled");
        ASSERT_TRUE(initialize_ && close_ && getError_ && raiseFaults_ && endFaults_ && wiper_ && staticCurrent_ &&
                    staticCurrentEnabled_);
    }
    void TearDown() override {
        if (card_ != nullptr) {
            dlclose(card_);
        }
        if (driver_ != nullptr) {
            dlclose(driver_);
        }
    }

    template <typename Fn>
    static Fn Get(void* library, const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }

    ViStatus OpenWithReset(ViSession* vi) { return initialize_(kResource, "", VI_TRUE, 0, vi); }

    void* driver_ = nullptr;
    void* card_ = nullptr;
    decltype(&Vorpel_InitializeWithChannels) initialize_ = nullptr;
    decltype(&Vorpel_close) close_ = nullptr;
    decltype(&Vorpel_GetError) getError_ = nullptr;
    RaiseFaultsFn raiseFaults_ = nullptr;
    EndFaultsFn endFaults_ = nullptr;
    WiperFn wiper_ = nullptr;
    StaticCurrentFn staticCurrent_ = nullptr;
    StaticCurrentFn staticCurrentEnabled_ = nullptr;
};

TEST_F(SimcardBoard, AnOpenWithResetProgramsThePotentiometersAndTheStaticCurrent) {
    ViSession vi = 0;
    ASSERT_EQ(OpenWithReset(&vi), VI_SUCCESS);
    for (int chip = 0; chip < 2; ++chip) {
        EXPECT_EQ(wiper_(kResource, chip, 1), 2) << chip;
        EXPECT_EQ(wiper_(kResource, chip, 0), 101) << chip;
    }
    EXPECT_EQ(wiper_(kResource, 2, 0), -4);
    EXPECT_EQ(wiper_(kResource, 0, -1), -4);
    EXPECT_EQ(wiper_("PXI9::99::INSTR", 0, 0), -1);
    EXPECT_EQ(staticCurrent_(kResource), 0x2820);
    EXPECT_EQ(staticCurrentEnabled_(kResource), 1);
    EXPECT_EQ(close_(vi), VI_SUCCESS);
}

TEST_F(SimcardBoard, APersistentPowerFaultRefusesTheOpenUntilItsCauseHasGone) {
    ASSERT_EQ(raiseFaults_(kResource, 0x8, 1), 0);
    ViSession vi = 0;
    EXPECT_EQ(OpenWithReset(&vi), VORPEL_ERROR_POWER_FAULT);
    ViStatus code = 0;
    ViChar text[64] = {};
    EXPECT_EQ(getError_(vi, &code, sizeof text, text), static_cast<ViStatus>(sizeof text));
    EXPECT_EQ(code, VORPEL_ERROR_POWER_FAULT);
    EXPECT_STREQ(text, "Power Fault when initializing.");
    EXPECT_EQ(close_(vi), VI_SUCCESS);

    ASSERT_EQ(endFaults_(kResource, 0x8), 0);
    EXPECT_EQ(OpenWithReset(&vi), VI_SUCCESS) << "the open's own clear removes what stayed latched";
    EXPECT_EQ(close_(vi), VI_SUCCESS);
}

}  // namespace
