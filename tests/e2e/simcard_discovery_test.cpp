// Discovery and status texts as a VISA program asks the simulated card's
// library for them: viFindRsrc / viFindNext / viClose and viStatusDesc.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "vorpel.h"

namespace {

using OpenRmFn = ViStatus (*)(ViSession*);
using FindRsrcFn = ViStatus (*)(ViSession, ViConstString, ViUInt32*, ViUInt32*, ViChar*);
using FindNextFn = ViStatus (*)(ViUInt32, ViChar*);
using CloseFn = ViStatus (*)(ViUInt32);
using StatusDescFn = ViStatus (*)(ViUInt32, ViStatus, ViChar*);

constexpr ViStatus kResourceNotFound = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus kInvalidObject = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus kInvalidExpression = static_cast<ViStatus>(0xBFFF0010u);
constexpr ViStatus kUnknownStatus = static_cast<ViStatus>(0x3FFF0085u);
constexpr ViStatus kUserBuffer = static_cast<ViStatus>(0xBFFF0071u);

class SimcardDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        card_ = dlopen(VORPEL_SIMCARD_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(card_, nullptr) << dlerror();
        openRm_ = reinterpret_cast<OpenRmFn>(dlsym(card_, "viOpenDefaultRM"));
        find_ = reinterpret_cast<FindRsrcFn>(dlsym(card_, "viFindRsrc"));
        next_ = reinterpret_cast<FindNextFn>(dlsym(card_, "viFindNext"));
        close_ = reinterpret_cast<CloseFn>(dlsym(card_, "viClose"));
        describe_ = reinterpret_cast<StatusDescFn>(dlsym(card_, "viStatusDesc"));
        ASSERT_TRUE(openRm_ && find_ && next_ && close_ && describe_);
        ASSERT_EQ(openRm_(&rm_), VI_SUCCESS);
    }
    void TearDown() override {
        if (close_ != nullptr && rm_ != 0) {
            close_(rm_);
        }
        if (card_ != nullptr) {
            dlclose(card_);
        }
    }

    void* card_ = nullptr;
    OpenRmFn openRm_ = nullptr;
    FindRsrcFn find_ = nullptr;
    FindNextFn next_ = nullptr;
    CloseFn close_ = nullptr;
    StatusDescFn describe_ = nullptr;
    ViSession rm_ = 0;
};

// The test environment leaves VORPEL_SIM_RESOURCES unset: one card.
TEST_F(SimcardDiscovery, FindsTheOfferedCardAndWalksTheListToItsEnd) {
    ViUInt32 list = 0;
    ViUInt32 count = 0;
    ViChar name[256] = {};
    ASSERT_EQ(find_(rm_, "?*INSTR", &list, &count, name), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(name, "PXI0::10::INSTR");
    EXPECT_EQ(next_(list, name), kResourceNotFound);
    EXPECT_EQ(next_(list, nullptr), kUserBuffer);
    EXPECT_EQ(close_(list), VI_SUCCESS);
    EXPECT_EQ(next_(list, name), kInvalidObject);  // a closed list is gone
}

TEST_F(SimcardDiscovery, RefusesWhatIsNotASearch) {
    ViUInt32 list = 0;
    ViUInt32 count = 99;
    ViChar name[256] = "untouched";
    EXPECT_EQ(find_(rm_, "GPIB?*INSTR", &list, &count, name), kResourceNotFound);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(find_(rm_, nullptr, &list, &count, name), kInvalidExpression);
    EXPECT_EQ(find_(rm_ + 1000, "?*", &list, &count, name), kInvalidObject);  // not a resource manager
    // Only the count asked for: no list is made.
    EXPECT_EQ(find_(rm_, "pxi?*", nullptr, &count, nullptr), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
}

TEST_F(SimcardDiscovery, DescribesItsStatusesAndSaysWhenItKnowsNone) {
    ViChar text[256] = {};
    EXPECT_EQ(describe_(rm_, kResourceNotFound, text), VI_SUCCESS);
    EXPECT_NE(std::string(text).find("resource is not present"), std::string::npos) << text;
    EXPECT_EQ(describe_(rm_, VI_SUCCESS, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Operation completed successfully.");
    EXPECT_EQ(describe_(rm_, 12345, text), kUnknownStatus);
    EXPECT_STREQ(text, "Unknown status value 12345.");
    EXPECT_EQ(describe_(rm_, kResourceNotFound, nullptr), kUserBuffer);
}

}  // namespace
