#include "fuzz_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/session_table.h"
#include "platform/trace.h"
#include "support/in_process_visa.h"

namespace vorpel::fuzz {

namespace {

FuzzSession* OpenSession() {
    static sim::VisaSystem system;
    constexpr const char* kResource = "PXI0::10::INSTR";
    system.AddCard(kResource);
    static testing::InProcessVisa route(system);
    // The lines cost time and say nothing a harness looks at.
    platform::SetTraceSinkForTesting([](std::string_view) {});
    ViSession vi = 0;
    if (Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_TRUE, 0, &vi) != VI_SUCCESS) {
        std::fprintf(stderr, "the simulated card did not open\n");
        std::abort();
    }
    DriverSession* record = FindSession(vi);
    // Unit gains: every level the card can play has an output code.
    for (ChannelContext& channel : record->channels) {
        channel.g_KB_10V_k_single = 1.0;
        channel.g_KB_40V_k_single = 1.0;
    }
    system.ClearTrace();
    static FuzzSession session{system, vi, *record};
    return &session;
}

}  // namespace

FuzzSession& Session() {
    static FuzzSession* session = OpenSession();
    return *session;
}

uint8_t Input::Byte() {
    uint8_t value = 0;
    if (Left() >= 1) {
        value = data_[used_];
        ++used_;
    }
    return value;
}

int32_t Input::Int32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(Byte()) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

double Input::Real() {
    uint8_t bytes[8] = {};
    for (uint8_t& byte : bytes) {
        byte = Byte();
    }
    double value = 0.0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

}  // namespace vorpel::fuzz
