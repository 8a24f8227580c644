// Opening and closing sessions against the simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attribute_record.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::SimulatedCardTest;

class SessionLifecycle : public SimulatedCardTest {
protected:
    // Unlike the fixture's Open, this writes through the caller's pointer and returns the status,
    // so a test can check both the status and what the open wrote after a failure.
    ViStatus OpenResource(const char* resource, ViSession* vi, const char* list = "") {
        return Vorpel_InitializeWithChannels(resource, list, VI_FALSE, 0, vi);
    }

    // Counts the trace entries of one VISA call kind since the trace was last cleared.
    int CallsOf(sim::Call call) const {
        int n = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            n += entry.call == call ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SessionLifecycle, OpenWithoutResetRegistersTheSessionAndTouchesNoRegister) {
    const ViSession vi = Open("");
    ASSERT_NE(vi, 0u);
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    EXPECT_STREQ(session->resourceName, kResource);
    EXPECT_EQ(session->opened[0], 1);
    EXPECT_EQ(session->opened[1], 1);
    for (const ChannelContext& channel : session->channels) {
        EXPECT_EQ(channel.runState, kRunStateIdle);
        EXPECT_EQ(channel.OutputRangeVolts, 10.0);
    }
    EXPECT_EQ(session->LongTransitionThreshold, 8e-06);
    EXPECT_TRUE(RegisterTrace().empty()) << "an open with reset 0 must not reach a register or pause";
    // The only VISA work of the open besides opening is the identity check: two attribute reads.
    EXPECT_EQ(CallsOf(sim::Call::GetAttribute), 2);
}

// List "1" opens channel 1 alone; channel 0 keeps its New run state and a range of 0.
TEST_F(SessionLifecycle, ChannelListDecidesWhichChannelsAreOpened) {
    const ViSession vi = Open("1");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->opened[0], 0);
    EXPECT_EQ(session->opened[1], 1);
    EXPECT_EQ(session->channels[0].runState, kRunStateNew);
    EXPECT_EQ(session->channels[1].runState, kRunStateIdle);
    EXPECT_EQ(session->channels[0].OutputRangeVolts, 0.0);
}

TEST_F(SessionLifecycle, KeepsItsOwnCopyOfTheOpenTimeChannelList) {
    char list[] = "0";
    ViSession vi = 0;
    ASSERT_EQ(OpenResource(kResource, &vi, list), VI_SUCCESS);
    // Changing the caller's buffer after the open must not show in the session's stored list.
    list[0] = '1';  // the caller's string need not outlive the open
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    EXPECT_STREQ(OpenChannelList(*session), "0");
}

// Truncated to 19 characters, this name is stored as "PXI0::10::INSTR::AB", which is 17 characters
// up to the second "::" plus "AB".
TEST_F(SessionLifecycle, LongResourceNameIsStoredAsItsFirst19Characters) {
    const std::string name = "PXI0::10::INSTR::ABCDEFGHIJ";  // 27 characters
    visa.AddCard(name);
    ViSession vi = 0;
    ASSERT_EQ(OpenResource(name.c_str(), &vi), VI_SUCCESS);
    EXPECT_EQ(std::string(FindSession(vi)->resourceName), name.substr(0, 19));
}

// Each open gets its own record, and each record notes only the channels of its own list.
TEST_F(SessionLifecycle, TwoOpensOfOneCardGiveTwoSessions) {
    const ViSession first = Open("0");
    const ViSession second = Open("1");
    ASSERT_NE(first, second);
    ASSERT_NE(FindSession(first), FindSession(second));
    EXPECT_EQ(FindSession(first)->opened[1], 0);
    EXPECT_EQ(FindSession(second)->opened[0], 0);
}

TEST_F(SessionLifecycle, WrongCardIsRefusedAndItsVisaSessionClosed) {
    struct IdentityCase {
        uint16_t manufacturer;
        uint16_t model;
    };
    // Each identity differs from the accepted card in a single field: first the model, then the
    // manufacturer.
    for (const IdentityCase& identity : {IdentityCase{45, 0x301B}, IdentityCase{46, 0x301A}}) {
        card.SetIdentity(identity.manufacturer, identity.model);
        visa.ClearTrace();
        // Starts nonzero so the test can see the refusal reset it to 0.
        ViSession vi = 1234;
        EXPECT_EQ(OpenResource(kResource, &vi), VORPEL_ERROR_DEVICE_NOT_FOUND);
        EXPECT_EQ(vi, 0u);
        ASSERT_FALSE(visa.Trace().empty());
        // The refused open's last VISA call is a Close, and no session record holds the handle it
        // names.
        EXPECT_EQ(visa.Trace().back().call, sim::Call::Close);
        EXPECT_EQ(FindSession(visa.Trace().back().session), nullptr);
    }
}

TEST_F(SessionLifecycle, UnreadableIdentityIsRefused) {
    visa.FailNthCall(3, VI_ERROR_NSUP_ATTR);  // RM, open, then the manufacturer read
    ViSession vi = 0;
    EXPECT_EQ(OpenResource(kResource, &vi), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(vi, 0u);
}

// Three failure points, each mapped to the driver's own status: an unknown resource, a failing
// resource manager (call 1), and a viOpen timeout (call 2).
TEST_F(SessionLifecycle, VisaOpenFailuresAreMappedAndRecordNothing) {
    ViSession vi = 0;
    EXPECT_EQ(OpenResource("PXI9::99::INSTR", &vi), VORPEL_ERROR_VISA_RSRC_NFOUND);
    visa.FailNthCall(1, VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(OpenResource(kResource, &vi), VORPEL_ERROR_VISA_SYSTEM_ERROR);
    visa.FailNthCall(2, VI_ERROR_TMO);
    EXPECT_EQ(OpenResource(kResource, &vi), VORPEL_ERROR_VISA_TMO);
    // None of the refused opens left a record reachable under handle 0.
    EXPECT_EQ(FindSession(0), nullptr);
}

TEST_F(SessionLifecycle, FullTableRefusesTheEleventhOpenAndClosesItsVisaSession) {
    std::vector<ViSession> handles;
    for (int i = 0; i < kSessionSlots; ++i) {
        handles.push_back(Open("0"));
    }
    ViSession vi = 0;
    EXPECT_EQ(OpenResource(kResource, &vi), VORPEL_ERROR_VISA_ALLOC);
    EXPECT_EQ(vi, 0u);
    // The refused open ends with a Close, so its VISA session does not outlive the refusal.
    EXPECT_EQ(visa.Trace().back().call, sim::Call::Close);

    // Closing one frees its slot for the next open.
    EXPECT_EQ(Vorpel_close(handles[3]), VI_SUCCESS);
    const ViSession reused = Open("1");
    ASSERT_NE(FindSession(reused), nullptr);
    // List "1" leaves opened[0] at 0 only if the slot was re-initialised rather than left holding
    // the closed session's flags.
    EXPECT_EQ(FindSession(reused)->opened[0], 0) << "the reused slot must hold a fresh record";
}

// After a close, handle-checking exports refuse the handle, while both close exports return
// success again without doing anything.
TEST_F(SessionLifecycle, ClosedHandleIsRefusedEverywhereAndClosesTwiceQuietly) {
    const ViSession vi = Open("");
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    EXPECT_EQ(Vorpel_LockSession(vi, nullptr), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ClearError(vi), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
    EXPECT_EQ(Vorpel_CloseExtCal(vi, 0), VI_SUCCESS);
    EXPECT_EQ(visa.CardOf(vi), nullptr) << "close must end the VISA session";
}

// Call 1 of a close is the instrument session's close; even when it fails, the record's vi is
// cleared and the mapped error is kept on the record, which stays readable through the pointer.
TEST_F(SessionLifecycle, FailedVisaCloseIsMappedAndRecordedOnTheClosedRecord) {
    const ViSession vi = Open("");
    DriverSession* session = FindSession(vi);
    visa.FailNthCall(1, VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(Vorpel_close(vi), VORPEL_ERROR_VISA_SYSTEM_ERROR);
    EXPECT_EQ(session->vi, 0u);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_SYSTEM_ERROR);
}

// The resource manager's close is where a VISA library lets go of the card
// (the simulated card saves its state there): its failure is the close's
// to report, with the session closed all the same.
TEST_F(SessionLifecycle, FailedResourceManagerCloseIsReportedWithTheSessionClosed) {
    const ViSession vi = Open("");
    const DriverSession* session = FindSession(vi);
    // Call 2 of a close is the resource manager's, which comes after the instrument session.
    visa.FailNthCall(2, VI_ERROR_IO);
    EXPECT_EQ(Vorpel_close(vi), VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(session->vi, 0u);
    EXPECT_EQ(visa.CardOf(vi), nullptr) << "the VISA session is closed";
    EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS) << "a second close finds nothing to close";
}

// Handle 0 is what a closed record holds; it must never reach that record,
// nor make VISA calls on session 0.
TEST_F(SessionLifecycle, HandleZeroNamesNoSessionEvenWithAClosedRecordInTheTable) {
    const ViSession vi = Open("");
    const DriverSession* closed = FindSession(vi);
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    visa.ClearTrace();
    ViInt32 count = 77;
    // Every export runs here, in order, while the array is built and before any check; the trace
    // was cleared just beforehand.
    const struct {
        const char* name;
        ViStatus status;
    } calls[] = {
        {"SetAttributeViInt32", Vorpel_SetAttributeViInt32(0, "", VORPEL_ATTR_PULSE_COUNT, 3)},
        {"GetAttributeViInt32", Vorpel_GetAttributeViInt32(0, "0", VORPEL_ATTR_PULSE_COUNT, &count)},
        {"CreatePulseWaveform", Vorpel_CreatePulseWaveform(0, "")},
        {"LockSession", Vorpel_LockSession(0, nullptr)},
        {"ConfigureRelaySwitch", Vorpel_ConfigureRelaySwitch(0, "", VI_TRUE)},
        {"ResetDevice", Vorpel_ResetDevice(0)},
        {"ResetWithChannels", Vorpel_ResetWithChannels(0, "")},
        {"CommitWithChannels", Vorpel_CommitWithChannels(0, "")},
        {"Disable", Vorpel_Disable(0)},
        {"SelfCalibration", Vorpel_SelfCalibration(0, "0")},
    };
    for (const auto& call : calls) {
        EXPECT_EQ(call.status, VORPEL_ERROR_DEVICE_NOT_FOUND) << call.name;
    }
    // The get must return before writing through its pointer.
    EXPECT_EQ(count, 77);
    EXPECT_TRUE(visa.Trace().empty()) << "no VISA call may name session 0";
    // The closed record, whose vi is 0, still holds its pulse count of 1 and not the 3 that the
    // handle-0 set asked for.
    EXPECT_EQ(IntValue(RecordOf(closed->channels[0].attributes, VORPEL_ATTR_PULSE_COUNT)), 1);
    EXPECT_EQ(closed->lastErrorCode, 0);
    // The message exports still tell handle 0 apart while a closed record exists.
    char text[256];
    // These two exports answer handle 0 with the invalid-handle status rather than
    // device-not-found.
    EXPECT_EQ(Vorpel_error_message(0, VORPEL_ERROR_DEVICE_NOT_FOUND, text), VORPEL_ERROR_VISA_INV_HNDLR_REF);
    EXPECT_EQ(Vorpel_ClearError(0), VORPEL_ERROR_VISA_INV_HNDLR_REF);
}

// Every open keeps the resource manager it opened and every close or failed
// open closes it, after the instrument session; the calls of an open keep
// their order.
TEST_F(SessionLifecycle, OpensAndClosesLeaveNoResourceManagerBehind) {
    // Three open and close cycles, one with list "0", must return the open-object count to zero.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const ViSession vi = Open(cycle == 1 ? "0" : "");
        EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
    }
    EXPECT_EQ(visa.OpenObjects(), 0u);

    visa.ClearTrace();
    const ViSession vi = Open("");
    // An open without reset makes exactly four VISA calls, in the order listed below.
    ASSERT_EQ(visa.Trace().size(), 4u);
    const std::vector<sim::Call> openCalls = {sim::Call::OpenDefaultRM, sim::Call::Open, sim::Call::GetAttribute,
                                              sim::Call::GetAttribute};
    for (size_t i = 0; i < openCalls.size(); ++i) {
        EXPECT_EQ(visa.Trace()[i].call, openCalls[i]) << "call " << i;
    }
    // The first call, OpenDefaultRM, names the resource manager that the close must end last.
    const ViSession resourceManager = visa.Trace()[0].session;
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    ASSERT_EQ(visa.Trace().size(), 2u);
    EXPECT_EQ(visa.Trace()[0].session, vi);
    EXPECT_EQ(visa.Trace()[1].session, resourceManager);
    EXPECT_EQ(visa.OpenObjects(), 0u);
}

TEST_F(SessionLifecycle, FailedOpensCloseWhatTheyOpened) {
    struct FailedOpen {
        const char* name;
        const char* resource;
        // Passed to FailNthCall as it stands.
        uint64_t failingCall;  // 0: none
        ViStatus expected;
    };
    const FailedOpen cases[] = {
        {"unknown resource", "PXI9::99::INSTR", 0, VORPEL_ERROR_VISA_RSRC_NFOUND},
        {"viOpen fails", kResource, 2, VORPEL_ERROR_VISA_TMO},
        {"identity unreadable", kResource, 4, VORPEL_ERROR_DEVICE_NOT_FOUND},
    };
    for (const FailedOpen& failed : cases) {
        if (failed.failingCall != 0) {
            visa.FailNthCall(failed.failingCall, VI_ERROR_TMO);
        }
        ViSession vi = 0;
        EXPECT_EQ(OpenResource(failed.resource, &vi), failed.expected) << failed.name;
        // Whatever step failed, both the instrument session and the resource manager are closed
        // again.
        EXPECT_EQ(visa.OpenObjects(), 0u) << failed.name;
    }
    // A full table refuses the eleventh open and closes both of its sessions.
    for (int i = 0; i < kSessionSlots; ++i) {
        Open("");
    }
    // Snapshot taken with the table full; the refused open has to bring the count back to exactly
    // this value.
    const size_t open = visa.OpenObjects();
    ViSession vi = 0;
    EXPECT_EQ(OpenResource(kResource, &vi), VORPEL_ERROR_VISA_ALLOC);
    EXPECT_EQ(visa.OpenObjects(), open);
}

TEST_F(SessionLifecycle, NullHandleOutputIsRefusedWithoutOpeningAnything) {
    EXPECT_EQ(OpenResource(kResource, nullptr), VORPEL_ERROR_INVALID_VALUE);
    // The null pointer is caught before even the resource manager is opened.
    EXPECT_TRUE(visa.Trace().empty());
}

TEST_F(SessionLifecycle, HandleCheckOnlyExportsAnswerForTheHandleAndTouchNothing) {
    const ViSession vi = Open("");
    DriverSession* session = FindSession(vi);
    session->lastErrorCode = -4020;
    visa.ClearTrace();
    // A handle that no record holds.
    const ViSession unknown = vi + 1000;
    struct Check {
        const char* name;
        ViStatus known;
        ViStatus other;
    };
    const Check checks[] = {
        {"LockSession", Vorpel_LockSession(vi, nullptr), Vorpel_LockSession(unknown, nullptr)},
        {"UnlockSession", Vorpel_UnlockSession(vi, nullptr), Vorpel_UnlockSession(unknown, nullptr)},
        {"ResetWithDefaults", Vorpel_ResetWithDefaults(vi), Vorpel_ResetWithDefaults(unknown)},
        {"ExportAttributeConfigurationFile", Vorpel_ExportAttributeConfigurationFile(vi, nullptr),
         Vorpel_ExportAttributeConfigurationFile(unknown, nullptr)},
        {"ImportAttributeConfigurationBuffer", Vorpel_ImportAttributeConfigurationBuffer(vi, 0, nullptr),
         Vorpel_ImportAttributeConfigurationBuffer(unknown, 0, nullptr)},
        {"SendSoftwareEdgeTrigger", Vorpel_SendSoftwareEdgeTriggerWithChannels(vi, "x", 0),
         Vorpel_SendSoftwareEdgeTriggerWithChannels(unknown, "", 0)},
        {"ConfigureDigitalEdgeStartTrigger", Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(vi, "1", "", 0),
         Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(unknown, "", "", 0)},
        {"GetChannelName", Vorpel_GetChannelName(vi, 0, 0, nullptr), Vorpel_GetChannelName(unknown, 0, 0, nullptr)},
        {"SetDeviceInfoToFlash", Vorpel_SetDeviceInfoToFlash(vi, 1, 2, 3, 4, 5, 6.0),
         Vorpel_SetDeviceInfoToFlash(unknown, 1, 2, 3, 4, 5, 6.0)},
    };
    for (const Check& check : checks) {
        EXPECT_EQ(check.known, VI_SUCCESS) << check.name;
        EXPECT_EQ(check.other, VORPEL_ERROR_DEVICE_NOT_FOUND) << check.name;
    }
    // Unlike the exports above, this one returns success even for an unknown handle.
    EXPECT_EQ(Vorpel_ChangeExtCalPassword(unknown, nullptr, nullptr), VI_SUCCESS);
    EXPECT_TRUE(visa.Trace().empty());
    // None of these exports wrote the session's last error, so the planted -4020 survives.
    EXPECT_EQ(session->lastErrorCode, -4020);
    EXPECT_EQ(session->selectedCount, 2) << "the channel lists they take are not parsed";
}

TEST(LibraryVersion, IsCopiedWithItsTerminatorUnlessTheBufferIsNull) {
    // The buffer is filled with 'x' so the test can see exactly how many bytes the copy writes.
    char version[12];
    std::memset(version, 'x', sizeof version);
    Vorpel_GetLibVersion(version);
    EXPECT_STREQ(version, "1.1.1381");
    // "1.1.1381" is 8 characters, so its terminator lands at index 8; index 9 still holding 'x'
    // shows that nothing beyond the terminator was written.
    EXPECT_EQ(version[9], 'x');
    // A null buffer is accepted; the call only has to return.
    Vorpel_GetLibVersion(nullptr);
}

}  // namespace
}  // namespace vorpel
