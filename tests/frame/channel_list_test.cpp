#include "frame/channel_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorpel {
namespace {

struct ListCase {
    const char* list;
    int selected0;
    int selected1;
    int count;
};

class ChannelListForms : public ::testing::TestWithParam<ListCase> {};

TEST_P(ChannelListForms, SelectsTheNamedChannels) {
    const ListCase& c = GetParam();
    auto owned = std::make_unique<DriverSession>();  // too large for the stack
    DriverSession& session = *owned;
    // A previous selection must never leak into the next parse.
    session.selected = {1, 1};
    session.selectedCount = 7;
    ParseChannelList(session, c.list);
    EXPECT_EQ(session.selected[0], c.selected0);
    EXPECT_EQ(session.selected[1], c.selected1);
    EXPECT_EQ(session.selectedCount, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ChannelListForms,
    ::testing::Values(ListCase{"", 1, 1, 2}, ListCase{"0", 1, 0, 1}, ListCase{"1", 0, 1, 1}, ListCase{"0:1", 1, 1, 2},
                      ListCase{"0-1", 1, 1, 2}, ListCase{"0,1", 1, 1, 2}, ListCase{"1,0", 1, 1, 2},
                      ListCase{"0,0", 1, 0, 2}, ListCase{"1,,0", 1, 1, 2}, ListCase{"1:1", 0, 1, 1},
                      ListCase{"1:0", 0, 0, 0}, ListCase{"1-0", 0, 0, 0},
                      // Any character outside 0-7 , - : selects nothing.
                      ListCase{"A", 0, 0, 0}, ListCase{" 0", 0, 0, 0}, ListCase{"0;1", 0, 0, 0}, ListCase{"8", 0, 0, 0},
                      // A lone separator converts to 0, as a missing number does.
                      ListCase{",", 1, 0, 1}, ListCase{"-", 1, 0, 1}, ListCase{":", 1, 0, 1}, ListCase{",,", 0, 0, 0},
                      ListCase{"1:", 0, 1, 1}, ListCase{"0:1,1", 1, 1, 2},
                      // Numbers the card has no channel for select nothing at all.
                      ListCase{"2", 0, 0, 0}, ListCase{"0,5", 0, 0, 0}, ListCase{"0:7", 0, 0, 0},
                      ListCase{"-1-0", 0, 0, 0}, ListCase{"0:77777777777777777777", 0, 0, 0},
                      ListCase{"77777777777777777777,1", 0, 0, 0}),
    [](const ::testing::TestParamInfo<ListCase>& param) { return "case" + std::to_string(param.index); });

TEST(ChannelList, NullListSelectsNothing) {
    auto owned = std::make_unique<DriverSession>();  // too large for the stack
    DriverSession& session = *owned;
    session.selected = {1, 1};
    session.selectedCount = 2;
    ParseChannelList(session, nullptr);
    EXPECT_EQ(session.selected[0] + session.selected[1], 0);
    EXPECT_EQ(session.selectedCount, 0);
}

TEST(ChannelList, LongCommaListIsParsedWhole) {
    std::string list;
    while (list.size() < 61) {
        list += "0,";
    }
    list += "1";  // 63 characters, the last one naming channel 1
    ASSERT_EQ(list.size(), 63u);
    auto owned = std::make_unique<DriverSession>();  // too large for the stack
    DriverSession& session = *owned;
    ParseChannelList(session, list.c_str());
    EXPECT_EQ(session.selected[0], 1);
    EXPECT_EQ(session.selected[1], 1);
    EXPECT_EQ(session.selectedCount, 32);
}

TEST(ChannelList, OpenedCheckRefusesOnlyUnopenedSelections) {
    auto owned = std::make_unique<DriverSession>();  // too large for the stack
    DriverSession& session = *owned;
    session.opened = {1, 0};
    ParseChannelList(session, "0");
    EXPECT_EQ(CheckChannelsOpened(session), 0);
    ParseChannelList(session, "1");
    EXPECT_NE(CheckChannelsOpened(session), 0);
    ParseChannelList(session, "");
    EXPECT_NE(CheckChannelsOpened(session), 0);
    ParseChannelList(session, "A");  // nothing selected: nothing to refuse
    EXPECT_EQ(CheckChannelsOpened(session), 0);
}

TEST(ChannelList, RunStateChangesOnlySelectedChannels) {
    auto owned = std::make_unique<DriverSession>();  // too large for the stack
    DriverSession& session = *owned;
    ParseChannelList(session, "1");
    SetChannelRunState(session, kRunStateCommitted);
    EXPECT_EQ(session.channels[0].runState, kRunStateNew);
    EXPECT_EQ(session.channels[1].runState, kRunStateCommitted);
}

}  // namespace
}  // namespace vorpel
