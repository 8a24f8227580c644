// The calls a general VISA client (pyvisa, a user's register test) makes
// beyond the driver's, as it finds them in the simulated card's library:
// exported by name, resource names parsed into VISA's buffers, and events
// switched off on a VISA that never enables any.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vorpel.h"

namespace {

using OpenRmFn = ViStatus (*)(ViSession*);
using OpenFn = ViStatus (*)(ViSession, ViConstString, ViUInt32, ViUInt32, ViSession*);
using CloseFn = ViStatus (*)(ViUInt32);
using ParseExFn = ViStatus (*)(ViSession, ViConstString, ViUInt16*, ViUInt16*, ViChar*, ViChar*, ViChar*);
using ParseFn = ViStatus (*)(ViSession, ViConstString, ViUInt16*, ViUInt16*);
using EventFn = ViStatus (*)(ViSession, ViUInt32, ViUInt16);

constexpr ViStatus kEventDisabled = static_cast<ViStatus>(0x3FFF0003u);
constexpr ViStatus kQueueEmpty = static_cast<ViStatus>(0x3FFF0004u);
constexpr ViStatus kInvalidObject = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus kResourceNotFound = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus kInvalidEvent = static_cast<ViStatus>(0xBFFF0026u);
constexpr ViStatus kInvalidMechanism = static_cast<ViStatus>(0xBFFF0027u);
constexpr ViUInt32 kAllEnabledEvents = 0x3FFF7FFFu;
constexpr ViUInt32 kPxiInterrupt = 0x3FFF2022u;
constexpr ViUInt16 kQueue = 1;
constexpr ViUInt16 kAllMechanisms = 0xFFFF;

class SimcardClientCalls : public ::testing::Test {
protected:
    void SetUp() override {
        card_ = dlopen(VORPEL_SIMCARD_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(card_, nullptr) << dlerror();
        const auto openRm = Find<OpenRmFn>("viOpenDefaultRM");
        const auto open = Find<OpenFn>("viOpen");
        close_ = Find<CloseFn>("viClose");
        ASSERT_TRUE(openRm && open && close_);
        ASSERT_EQ(openRm(&rm_), VI_SUCCESS);
        ASSERT_EQ(open(rm_, "PXI0::10::INSTR", 0, 0, &vi_), VI_SUCCESS);
    }
    void TearDown() override {
        if (close_ != nullptr) {
            close_(vi_);
            close_(rm_);
        }
        if (card_ != nullptr) {
            dlclose(card_);
        }
    }

    template <typename Fn>
    Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(card_, name));
    }

    void* card_ = nullptr;
    CloseFn close_ = nullptr;
    ViSession rm_ = 0;
    ViSession vi_ = 0;
};

TEST_F(SimcardClientCalls, ExportsEveryCallAClientLooksUp) {
    for (const char* name :
         {"viParseRsrc", "viParseRsrcEx", "viSetAttribute", "viGetAttribute", "viIn8", "viIn16", "viIn32", "viIn64",
          "viOut8", "viOut16", "viOut32", "viOut64", "viDisableEvent", "viDiscardEvents"}) {
        EXPECT_NE(dlsym(card_, name), nullptr) << name;
    }
}

TEST_F(SimcardClientCalls, ParsesANameIntoVisaBuffersAndLeavesThemOnARefusal) {
    const auto parseEx = Find<ParseExFn>("viParseRsrcEx");
    const auto parse = Find<ParseFn>("viParseRsrc");
    ASSERT_TRUE(parseEx && parse);
    ViUInt16 type = 0;
    ViUInt16 board = 99;
    ViChar resourceClass[256] = "untouched";
    ViChar expanded[256] = "untouched";
    ViChar alias[256] = "untouched";
    EXPECT_EQ(parseEx(rm_, "PXI0::99::INSTR", &type, &board, resourceClass, expanded, alias), kResourceNotFound);
    EXPECT_EQ(board, 99);
    EXPECT_STREQ(expanded, "untouched");

    ASSERT_EQ(parseEx(rm_, "pxi0::10::instr", &type, &board, resourceClass, expanded, alias), VI_SUCCESS);
    EXPECT_EQ(type, 5);  // PXI
    EXPECT_EQ(board, 0);
    EXPECT_STREQ(resourceClass, "INSTR");
    EXPECT_STREQ(expanded, "PXI0::10::INSTR");
    EXPECT_STREQ(alias, "");
    // An output left out is skipped.
    type = 0;
    EXPECT_EQ(parse(rm_, "PXI0::10::INSTR", &type, nullptr), VI_SUCCESS);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(parseEx(rm_, "PXI0::10::INSTR", nullptr, nullptr, nullptr, nullptr, nullptr), VI_SUCCESS);
    EXPECT_EQ(parse(vi_, "PXI0::10::INSTR", &type, &board), kInvalidObject);  // not a resource manager
}

TEST_F(SimcardClientCalls, SwitchingEventsOffSaysNoneWereOnOrRefuses) {
    const auto disable = Find<EventFn>("viDisableEvent");
    const auto discard = Find<EventFn>("viDiscardEvents");
    ASSERT_TRUE(disable && discard);
    struct Case {
        const char* what;
        bool instrument;  // else the resource manager
        ViUInt32 eventType;
        ViUInt16 mechanism;
        bool ok;
        ViStatus refusal;
    };
    const ViSession never = 0x7FFF0000u;
    const Case cases[] = {
        {"all events, all mechanisms", true, kAllEnabledEvents, kAllMechanisms, true, 0},
        {"PXI interrupts, the queue", true, kPxiInterrupt, kQueue, true, 0},
        {"on the resource manager", false, kAllEnabledEvents, kAllMechanisms, true, 0},
        {"service requests, which a PXI instrument has not", true, 0x3FFF200Bu, kQueue, false, kInvalidEvent},
        {"no mechanism", true, kAllEnabledEvents, 0, false, kInvalidMechanism},
        {"a mechanism that is none", true, kAllEnabledEvents, 8, false, kInvalidMechanism},
    };
    for (const Case& c : cases) {
        const ViSession session = c.instrument ? vi_ : rm_;
        EXPECT_EQ(disable(session, c.eventType, c.mechanism), c.ok ? kEventDisabled : c.refusal) << c.what;
        EXPECT_EQ(discard(session, c.eventType, c.mechanism), c.ok ? kQueueEmpty : c.refusal) << c.what;
    }
    EXPECT_EQ(disable(never, kAllEnabledEvents, kAllMechanisms), kInvalidObject);
    EXPECT_EQ(discard(never, kAllEnabledEvents, kAllMechanisms), kInvalidObject);
}

}  // namespace
