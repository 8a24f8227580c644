// An open that fails without leaving a session behind leaves VI_NULL in the
// caller's handle, whatever the handle held before and whichever open it was.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frame/session_table.h"
#include "platform/visa_abi.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

// A nonzero value put into the caller's handle before each open, so a refusal that leaves it
// unchanged shows up as a failure rather than passing for VI_NULL.
constexpr ViSession kStaleHandle = 0xBEEF;
// A resource name the simulated VISA system has no card for, so viOpen itself refuses it.
constexpr const char* kMissingResource = "PXI9::99::INSTR";

class FailedOpen : public testing::SimulatedCardTest {
protected:
    // Both open calls, each with a handle that holds a stale value.
    struct Outcome {
        ViStatus status;
        ViSession vi;
    };
    // Opens every channel with reset off and returns the status together with whatever the open
    // left in the handle, which started as kStaleHandle.
    Outcome Initialize(const char* resource) {
        ViSession vi = kStaleHandle;
        const ViStatus status = Vorpel_InitializeWithChannels(resource, "", VI_FALSE, 0, &vi);
        return {status, vi};
    }
    // Runs the external-calibration open the same way; these tests only check that it is refused
    // and what it leaves in the handle.
    Outcome InitExtCal(const char* resource) {
        ViSession vi = kStaleHandle;
        const ViStatus status = Vorpel_InitExtCalWithChannels(resource, "", "10V", "", &vi);
        return {status, vi};
    }
    // Counts the VISA objects still open, judged from the whole trace: each successful Open or
    // OpenDefaultRM adds one and each successful Close subtracts one. For example, an open refused
    // at the identity check gives +1 (RM), +1 (Open), -2 (both closes), for a total of 0.
    int OpenSessions() const {
        int open = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            // Resource-manager sessions count too: each open gets its own.
            const bool opens = entry.call == sim::Call::Open || entry.call == sim::Call::OpenDefaultRM;
            open += opens && entry.status == VI_SUCCESS ? 1 : 0;
            open -= entry.call == sim::Call::Close && entry.status == VI_SUCCESS ? 1 : 0;
        }
        return open;
    }
};

TEST_F(FailedOpen, EveryRefusalThatLeavesNoSessionLeavesANullHandle) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* resource;
        // Only the first open's status is pinned down; the external-calibration open only has to
        // fail.
        ViStatus status;  // of Vorpel_InitializeWithChannels
    };
    // FailNthCall numbers follow an open's call order: 1 is the resource manager, 2 is viOpen, 3
    // is the first identity attribute read.
    const std::vector<Case> cases = {
        {"resource manager refused", [this] { visa.FailNthCall(1, VI_ERROR_SYSTEM_ERROR); }, kResource,
         VORPEL_ERROR_VISA_SYSTEM_ERROR},
        {"viOpen refused", [] {}, kMissingResource, VORPEL_ERROR_VISA_RSRC_NFOUND},
        {"viOpen timed out", [this] { visa.FailNthCall(2, VI_ERROR_TMO); }, kResource, VORPEL_ERROR_VISA_TMO},
        {"identity refused", [this] { card.SetIdentity(45, 0x301B); }, kResource, VORPEL_ERROR_DEVICE_NOT_FOUND},
        {"identity unreadable", [this] { visa.FailNthCall(3, VI_ERROR_NSUP_ATTR); }, kResource,
         VORPEL_ERROR_DEVICE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        c.arrange();
        const Outcome outcome = Initialize(c.resource);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.vi, static_cast<ViSession>(VI_NULL)) << c.name;
        // Puts back the accepted identity so the second arrange starts from a normal card.
        card.SetIdentity(45, 0x301A);

        // The external-calibration open refuses the same situations.
        c.arrange();
        const Outcome extCal = InitExtCal(c.resource);
        EXPECT_NE(extCal.status, VI_SUCCESS) << c.name;
        EXPECT_EQ(extCal.vi, static_cast<ViSession>(VI_NULL)) << c.name;
        card.SetIdentity(45, 0x301A);
        // Drops any fault the first open did not use up, so it cannot strike the next case.
        visa.ClearFaults();
    }
    // No refused open registered a session under the stale value it was handed.
    EXPECT_EQ(FindSession(kStaleHandle), nullptr);
    EXPECT_EQ(OpenSessions(), 0) << "a refused open must not leave its VISA session open";
}

// Fills every slot, then both opens must be refused with VI_NULL; the object count stays at two
// per filled slot.
TEST_F(FailedOpen, FullTableLeavesANullHandleAndClosesTheVisaSession) {
    std::vector<ViSession> handles;
    for (int i = 0; i < kSessionSlots; ++i) {
        handles.push_back(Open("0"));
    }
    const Outcome outcome = Initialize(kResource);
    EXPECT_EQ(outcome.status, VORPEL_ERROR_VISA_ALLOC);
    EXPECT_EQ(outcome.vi, static_cast<ViSession>(VI_NULL));
    const Outcome extCal = InitExtCal(kResource);
    EXPECT_NE(extCal.status, VI_SUCCESS);
    EXPECT_EQ(extCal.vi, static_cast<ViSession>(VI_NULL));
    EXPECT_EQ(OpenSessions(), 2 * kSessionSlots) << "each open session with its resource manager";
}

// The refusal must come before the resource manager is opened, so the net count stays zero.
TEST_F(FailedOpen, NullHandlePointerIsRefusedWithoutOpeningAnything) {
    EXPECT_EQ(Vorpel_InitializeWithChannels(kResource, "", VI_FALSE, 0, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_NE(Vorpel_InitExtCalWithChannels(kResource, "", "10V", "", nullptr), VI_SUCCESS);
    EXPECT_EQ(OpenSessions(), 0);
}

}  // namespace
}  // namespace vorpel
