/*
 * Gives each test one card in a simulated VISA system, with VISA routed to it. The driver's
 * session table is reset both when a test starts and when it ends. Open goes through the driver's
 * public initializer and checks its status. RegisterTrace keeps only register accesses and pauses
 * from the system's trace. OpenedSessionTest opens a session before each test and fetches its
 * record, whose dirty flags a test can zero. CapturedTrace points the driver's trace sink at a
 * string until it is destroyed.
 */
#include "support/sim_fixture.h"

#include "frame/session_table.h"
#include "platform/trace.h"

namespace vorpel::testing {

CapturedTrace::CapturedTrace() {
    // The sink captures this, so the destructor must clear it before text_ is destroyed.
    platform::SetTraceSinkForTesting([this](std::string_view line) { text_.append(line); });
}

CapturedTrace::~CapturedTrace() { platform::SetTraceSinkForTesting({}); }

// visa is declared before card, so it already exists when AddCard runs.
SimulatedCardTest::SimulatedCardTest() : card(visa.AddCard(kResource)) {
    ResetSessionTableForTesting();
    // The card drives the load the driver's levels are asked for at by
    // default (VORPEL_ATTR_OUTPUT_IMPEDANCE, 1 Mohm), as the tool and the
    // Python package set it, rather than its own open circuit.
    for (int channel = 0; channel < 2; ++channel) {
        card.SetLoad(channel, kDefaultImpedanceOhms);
    }
}

SimulatedCardTest::~SimulatedCardTest() { ResetSessionTableForTesting(); }

ViSession SimulatedCardTest::Open(const char* channelList, ViBoolean reset) {
    ViSession vi = 0;
    const ViStatus status = Vorpel_InitializeWithChannels(kResource, channelList, reset, 0, &vi);
    EXPECT_EQ(status, VI_SUCCESS) << "open with channel list \"" << (channelList ? channelList : "(null)") << "\"";
    return vi;
}

std::vector<sim::TraceEntry> SimulatedCardTest::RegisterTrace() const {
    std::vector<sim::TraceEntry> entries;
    for (const sim::TraceEntry& entry : visa.Trace()) {
        // Every other call kind, such as Open or GetAttribute, is dropped, so counts and orders
        // cover only register traffic and pauses.
        if (entry.call == sim::Call::In32 || entry.call == sim::Call::Out32 || entry.call == sim::Call::Pause) {
            entries.push_back(entry);
        }
    }
    return entries;
}

void OpenedSessionTest::SetUp() {
    vi = Open("");
    session = FindSession(vi);
    // An assertion in SetUp ends the test, so no test body runs with a null session.
    ASSERT_NE(session, nullptr);
}

void OpenedSessionTest::ClearDirtyFlags() {
    for (ChannelContext& channel : session->channels) {
        for (AttributeRecord& record : channel.attributes) {
            record.dirty = 0;
        }
    }
}

}  // namespace vorpel::testing
