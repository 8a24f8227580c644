#pragma once
// Runs the driver in-process against the simulated card: VISA calls go to a
// sim::VisaSystem and pauses to its virtual clock, so a test sees every
// register access and every pause in the system's trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/attribute_record.h"
#include "frame/session.h"
#include "support/in_process_visa.h"
#include "visa_system.h"
#include "vorpel.h"

namespace vorpel::testing {

// Collects the driver's trace lines instead of printing them while it lives.
class CapturedTrace {
public:
    CapturedTrace();
    ~CapturedTrace();
    CapturedTrace(const CapturedTrace&) = delete;
    CapturedTrace& operator=(const CapturedTrace&) = delete;
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// One simulated card, a fresh session table for every test, and helpers.
class SimulatedCardTest : public ::testing::Test {
protected:
    static constexpr const char* kResource = "PXI0::10::INSTR";
    static constexpr double kDefaultImpedanceOhms = 1e6;

    SimulatedCardTest();
    ~SimulatedCardTest() override;

    // Opens a session on the card; fails the test unless the open returns 0.
    ViSession Open(const char* channelList = "", ViBoolean reset = VI_FALSE);

    // The trace entries of register accesses and pauses only.
    std::vector<sim::TraceEntry> RegisterTrace() const;

    sim::VisaSystem visa;
    sim::Card& card;

private:
    InProcessVisa route_{visa};
};

// A session opened on both channels without reset before every test, with
// direct access to its record.
class OpenedSessionTest : public SimulatedCardTest {
protected:
    void SetUp() override;

    ChannelContext& Channel(int channel) { return session->channels[static_cast<size_t>(channel)]; }
    AttributeRecord& Record(int channel, int attributeId) { return RecordOf(Channel(channel).attributes, attributeId); }
    // So a test sees only the dirty flags its own calls set.
    void ClearDirtyFlags();

    ViSession vi = 0;
    DriverSession* session = nullptr;
};

}  // namespace vorpel::testing
