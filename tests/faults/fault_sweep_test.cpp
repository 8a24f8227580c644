// Fault sweeps: for every operation that talks to the card, the n-th VISA
// call fails, for every n the operation makes, once with a timeout and once
// with a bus error. Each run must end with the status that failure calls for
// (call_outcomes.h lists the failures that are let pass), recorded as the
// session's last error, and leave a session that repeats the operation
// without the fault and closes cleanly, with no VISA session left open. The
// simulated card runs on its virtual clock, so the sweeps take no real time.
//
// The firmware update sweep is the long one (about 7,000 calls, nearly all
// of them the erase of the whole region); it still runs in seconds because
// the card's pauses cost nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "faults/call_outcomes.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "platform/trace.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr const char* kResource = "PXI0::10::INSTR";

// Ramps of 20 ns between three levels, as a caller builds a sequence.
ArbLineWaveform Staircase(double top) {
    ArbLineWaveform waveform{};
    waveform.PointCount = 3;
    const double times[] = {0.0, 2e-8, 6e-8};
    const double levels[] = {0.0, top, top / 2};
    for (size_t p = 0; p < 3; ++p) {
        waveform.Points[p].Time = times[p];
        waveform.Points[p].Level = levels[p];
    }
    return waveform;
}

bool BuildSequence(ViSession vi, const char* channel) {
    ViInt32 handles[2] = {-1, -1};
    const ArbLineWaveform first = Staircase(1.0);
    const ArbLineWaveform second = Staircase(-2.0);
    const ViInt32 repeats[2] = {2, 1};
    return Vorpel_CreateArbLineWaveform(vi, channel, &first, &handles[0]) == VI_SUCCESS &&
           Vorpel_CreateArbLineWaveform(vi, channel, &second, &handles[1]) == VI_SUCCESS &&
           Vorpel_CreateArbLineSequence(vi, channel, handles, repeats, 2) == VI_SUCCESS;
}

// A whole page and a part page, written once for the run and removed at
// its end; nullptr when the file cannot be written.
class SmallImageFile {
public:
    SmallImageFile()
        : path_(::testing::TempDir() + "vorpel_sweep_image_" + std::to_string(std::random_device{}()) + ".bin") {
        std::ofstream out(path_, std::ios::binary);
        for (int i = 0; i < 300; ++i) {
            out.put(static_cast<char>(i * 7));
        }
        written_ = static_cast<bool>(out);
    }
    ~SmallImageFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const char* Path() const { return written_ ? path_.c_str() : nullptr; }

private:
    std::string path_;
    bool written_ = false;
};

const char* SmallImage() {
    static const SmallImageFile image;
    return image.Path();
}

struct SweptOperation {
    const char* name;
    bool opens;                   // starts without a session and opens one
    bool (*prepare)(ViSession);   // brings the open session to where the operation starts
    ViStatus (*run)(ViSession&);  // an open stores the handle it got
};

const SweptOperation kOperations[] = {
    {"open without reset", true, nullptr,
     [](ViSession& vi) { return Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_FALSE, 0, &vi); }},
    {"open with reset", true, nullptr,
     [](ViSession& vi) { return Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_TRUE, 0, &vi); }},
    {"reset of the channels", false,
     [](ViSession vi) {
         return Vorpel_CreatePulseWaveform(vi, "") == VI_SUCCESS && Vorpel_CommitWithChannels(vi, "") == VI_SUCCESS;
     },
     [](ViSession& vi) { return Vorpel_ResetWithChannels(vi, ""); }},
    {"device reset", false,
     [](ViSession vi) {
         return Vorpel_CreatePulseWaveform(vi, "") == VI_SUCCESS && Vorpel_CommitWithChannels(vi, "") == VI_SUCCESS;
     },
     [](ViSession& vi) { return Vorpel_ResetDevice(vi); }},
    {"commit of a pulse", false,
     [](ViSession vi) {
         return Vorpel_ConfigureDuration(vi, "0", 4e-6) == VI_SUCCESS &&
                Vorpel_ConfigureHoldAfterMeasurement(vi, "1", VI_TRUE) == VI_SUCCESS &&
                Vorpel_CreatePulseWaveform(vi, "") == VI_SUCCESS;
     },
     [](ViSession& vi) { return Vorpel_CommitWithChannels(vi, ""); }},
    {"commit of a sequence", false, [](ViSession vi) { return BuildSequence(vi, "1"); },
     [](ViSession& vi) { return Vorpel_CommitWithChannels(vi, "1"); }},
    {"initiate", false, [](ViSession vi) { return Vorpel_CreatePulseWaveform(vi, "0") == VI_SUCCESS; },
     [](ViSession& vi) { return Vorpel_InitiateWithChannels(vi, "0"); }},
    {"abort", false,
     [](ViSession vi) {
         return Vorpel_CreatePulseWaveform(vi, "") == VI_SUCCESS && Vorpel_InitiateWithChannels(vi, "") == VI_SUCCESS;
     },
     [](ViSession& vi) { return Vorpel_AbortWithChannels(vi, ""); }},
    {"relay switch", false, [](ViSession) { return true; },
     [](ViSession& vi) { return Vorpel_ConfigureRelaySwitch(vi, "", VI_TRUE); }},
    {"self calibration", false, [](ViSession vi) { return Vorpel_CreatePulseWaveform(vi, "0") == VI_SUCCESS; },
     [](ViSession& vi) { return Vorpel_SelfCalibration(vi, "0"); }},
    {"monitor ADC reading", false, [](ViSession) { return true; },
     [](ViSession& vi) {
         ViReal64 volts = 0;
         return Vorpel_GetADCValue(vi, "", &volts);
     }},
    {"board converter readings", false, [](ViSession) { return true; },
     [](ViSession& vi) {
         ViReal64 values[5] = {};
         return Vorpel_ReadAdcValues(vi, &values[0], &values[1], &values[2], &values[3], &values[4]);
     }},
    {"voltage monitor bits", false, [](ViSession) { return true; },
     [](ViSession& vi) {
         ViUInt32 bits[2] = {};
         return Vorpel_GetVoltMonitorValue(vi, &bits[0], &bits[1]);
     }},
    {"latched error value", false, [](ViSession) { return true; },
     [](ViSession& vi) {
         ViReal64 values[2] = {};
         return Vorpel_GetLastErrorValue(vi, "", &values[0], &values[1]);
     }},
    {"firmware version", false, [](ViSession) { return true; },
     [](ViSession& vi) {
         ViChar version[16] = {};
         return Vorpel_GetVersion(vi, version);
     }},
    {"temperatures", false, [](ViSession) { return true; },
     [](ViSession& vi) {
         ViReal64 temperatures[2] = {};
         return Vorpel_GetTemprature(vi, temperatures);
     }},
    {"firmware update of a small image", false, [](ViSession) { return SmallImage() != nullptr; },
     [](ViSession& vi) { return Vorpel_OnlineUpdate_U45(vi, SmallImage()); }},
};

void PrintTo(const SweptOperation& operation, std::ostream* out) { *out << operation.name; }

struct Fault {
    const char* name;
    ViStatus visaStatus;
};

constexpr ViStatus kBusError = static_cast<ViStatus>(0xBFFF0038u);  // VISA's bus-error status
const Fault kFaults[] = {{"timeout", VI_ERROR_TMO}, {"bus error", kBusError}};

// One simulated card, a fresh table, and a session set up for the operation
// (none for the opens), with a clean trace.
class Bench {
public:
    explicit Bench(const SweptOperation& operation) {
        visa_.AddCard(kResource);
        ResetSessionTableForTesting();
        if (!operation.opens) {
            prepared_ = Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_FALSE, 0, &vi_) == 0;
            if (prepared_) {
                // Unit gains, so every level of the test waveforms has an output code.
                for (ChannelContext& channel : FindSession(vi_)->channels) {
                    channel.g_KB_10V_k_single = 1.0;
                    channel.g_KB_40V_k_single = 1.0;
                }
                prepared_ = operation.prepare(vi_);
            }
        }
        visa_.ClearTrace();
    }
    ~Bench() { ResetSessionTableForTesting(); }

    bool Prepared() const { return prepared_; }
    sim::VisaSystem& Visa() { return visa_; }
    ViSession& Handle() { return vi_; }

private:
    sim::VisaSystem visa_;
    testing::InProcessVisa route_{visa_};
    ViSession vi_ = 0;
    bool prepared_ = true;
};

std::vector<testing::CallOutcome> ReferenceRun(const SweptOperation& operation) {
    Bench bench(operation);
    EXPECT_TRUE(bench.Prepared()) << operation.name;
    EXPECT_EQ(operation.run(bench.Handle()), VI_SUCCESS) << operation.name << " without a fault";
    return testing::ClassifyCalls(bench.Visa().Trace());
}

// Runs the operation with call n failing and checks everything a failed (or
// healed) run must leave behind.
void SweepCall(const SweptOperation& operation, const Fault& fault, size_t n, const testing::CallOutcome& expected) {
    const std::string where = std::string(operation.name) + ", " + fault.name + " at call " + std::to_string(n) + " (" +
                              testing::Describe(expected) + ")";
    Bench bench(operation);
    ASSERT_TRUE(bench.Prepared()) << where;
    ViSession& vi = bench.Handle();
    bench.Visa().FailNthCall(n, fault.visaStatus);
    const ViStatus status = operation.run(vi);

    ViStatus wanted = VI_SUCCESS;
    if (expected.effect == testing::FailureEffect::Reported) {
        wanted = MapVisaStatus(fault.visaStatus);
    } else if (expected.effect == testing::FailureEffect::DeviceNotFound) {
        wanted = VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    EXPECT_EQ(status, wanted) << where << (expected.reason ? std::string(": let pass as the ") + expected.reason : "");

    // The last error: recorded on the session when there is one. An open that
    // failed before its session existed leaves nothing in the table.
    const DriverSession* session = FindSession(vi);
    if (session != nullptr) {
        EXPECT_EQ(session->lastErrorCode, status) << where;
    } else {
        EXPECT_TRUE(operation.opens && status != VI_SUCCESS) << where << ": the session went missing";
        EXPECT_TRUE(OpenSessionHandles().empty()) << where;
    }

    // The same operation without the fault now succeeds; an open opens anew.
    ViSession again = operation.opens ? 0 : vi;
    EXPECT_EQ(operation.run(again), VI_SUCCESS) << where << ": the repeat";
    for (ViSession handle : OpenSessionHandles()) {
        EXPECT_EQ(Vorpel_close(handle), VI_SUCCESS) << where;
    }
    EXPECT_EQ(bench.Visa().OpenObjects(), 0u) << where << ": a VISA session was left open";
}

class FaultSweep : public ::testing::TestWithParam<SweptOperation> {
protected:
    FaultSweep() {
        platform::SetTraceSinkForTesting([](std::string_view) {});
    }
    ~FaultSweep() override { platform::SetTraceSinkForTesting({}); }
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The calls to fail, numbered from 1. Every call, except in the sanitizer
// builds for the one long operation: the firmware update's erase repeats
// the same 40 calls for each of its 160 blocks, and sweeping all of them
// there takes minutes. Those builds fail every call of the first blocks and
// of the programming at the end, and every 37th call in between, which
// still reaches each call of the erase in some block.
std::vector<size_t> CallsToFail(size_t count) {
    constexpr size_t kHead = 100;
    constexpr size_t kTail = 800;
    constexpr size_t kStride = 37;
    std::vector<size_t> calls;
    for (size_t n = 1; n <= count; ++n) {
        const bool sampled = kSanitized && n > kHead && n + kTail <= count;
        if (!sampled || (n - kHead) % kStride == 0) {
            calls.push_back(n);
        }
    }
    return calls;
}

TEST_P(FaultSweep, FailsOnceWithTimeoutAndBusError) {
    const SweptOperation& operation = GetParam();
    const std::vector<testing::CallOutcome> calls = ReferenceRun(operation);
    ASSERT_FALSE(calls.empty()) << operation.name << " made no VISA call";
    size_t reported = 0;
    for (const Fault& fault : kFaults) {
        for (size_t n : CallsToFail(calls.size())) {
            SweepCall(operation, fault, n, calls[n - 1]);
            reported += calls[n - 1].effect != testing::FailureEffect::HealedByReadBack ? 1 : 0;
        }
    }
    EXPECT_GT(reported, 0u) << "no failure of " << operation.name << " was ever reported";
}

std::string OperationName(const ::testing::TestParamInfo<SweptOperation>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (*c == ' ') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweep, ::testing::ValuesIn(kOperations), OperationName);

}  // namespace
}  // namespace vorpel
