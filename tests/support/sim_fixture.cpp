#include "support/sim_fixture.h"

#include "frame/session_table.h"
#include "platform/trace.h"
#include "platform/visa.h"

namespace vorpel::testing {

namespace {

sim::VisaSystem* activeSystem = nullptr;

ViStatus VORPEL_VISA_CALL OpenDefaultRM(ViSession* rm) { return activeSystem->OpenDefaultRM(rm); }
ViStatus VORPEL_VISA_CALL Open(ViSession rm, ViRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi) {
    return activeSystem->Open(rm, name, mode, timeout, vi);
}
ViStatus VORPEL_VISA_CALL GetAttribute(ViObject object, ViAttr attribute, void* value) {
    return activeSystem->GetAttribute(object, attribute, value);
}
ViStatus VORPEL_VISA_CALL Close(ViObject object) { return activeSystem->Close(object); }
ViStatus VORPEL_VISA_CALL In32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value) {
    return activeSystem->In32(vi, space, offset, value);
}
ViStatus VORPEL_VISA_CALL Out32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return activeSystem->Out32(vi, space, offset, value);
}

}  // namespace

InProcessVisa::InProcessVisa(sim::VisaSystem& system) {
    activeSystem = &system;
    platform::InstallPlatformForTesting({OpenDefaultRM, Open, GetAttribute, Close, In32, Out32},
                                        [](unsigned ms) { activeSystem->Pause(ms); });
}

InProcessVisa::~InProcessVisa() {
    platform::RestorePlatform();
    activeSystem = nullptr;
}

CapturedTrace::CapturedTrace() {
    platform::SetTraceSinkForTesting([this](std::string_view line) { text_.append(line); });
}

CapturedTrace::~CapturedTrace() { platform::SetTraceSinkForTesting({}); }

SimulatedCardTest::SimulatedCardTest() : card(visa.AddCard(kResource)) { ResetSessionTableForTesting(); }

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
        if (entry.call == sim::Call::In32 || entry.call == sim::Call::Out32 || entry.call == sim::Call::Pause) {
            entries.push_back(entry);
        }
    }
    return entries;
}

void OpenedSessionTest::SetUp() {
    vi = Open("");
    session = FindSession(vi);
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
