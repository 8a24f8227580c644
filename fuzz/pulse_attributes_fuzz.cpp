// Pulse configurations from any bytes: a run of attribute settings on one or
// both channels through the typed setters (values near the card's scales, or
// any double at all), then Vorpel_CreatePulseWaveform, and now and then a
// commit that downloads the built pattern to the simulated card.
#include <cmath>
#include <cstdint>

#include "attributes/attribute_record.h"
#include "fuzz_session.h"
#include "vorpel.h"

using namespace vorpel;

namespace {

constexpr int kSettingsPerInput = 24;
constexpr int kIdRange = 40;  // 2001..2040: every defined ID and some others

bool IsReal(int id) { return id >= VORPEL_ATTR_OUTPUT_IMPEDANCE && id <= VORPEL_ATTR_OUTPUT_BASE_VOLTAGE; }

bool IsLevel(int id) {
    return id == VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL || id == VORPEL_ATTR_PRIMARY_PULSE_LEVEL ||
           id == VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL || id == VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL ||
           id == VORPEL_ATTR_OUTPUT_BASE_VOLTAGE;
}

// A value on the attribute's own scale: volts in 10 mV steps, ohms, or
// seconds in 2.5 ns steps (with a few off the grid).
double ScaledValue(int id, int16_t steps) {
    if (IsLevel(id)) {
        return 0.01 * steps;
    }
    if (id == VORPEL_ATTR_OUTPUT_IMPEDANCE) {
        return static_cast<double>(steps);
    }
    return (steps % 97 == 0 ? 1.1e-9 : 2.5e-9) * steps;
}

const char* ChannelList(uint8_t choice) {
    static const char* const kLists[] = {"0", "1", "", "0,1", "1:0", "0,0"};
    return kLists[choice % 6];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzSession& session = fuzz::Session();
    fuzz::Input input(data, size);
    const uint8_t control = input.Byte();
    for (int i = 0; i < kSettingsPerInput && input.Left() > 0; ++i) {
        const uint8_t pick = input.Byte();
        const int id = VORPEL_ATTR_FIRST_ID + pick % kIdRange;
        const char* list = ChannelList(input.Byte());
        if (IsReal(id)) {
            const double value =
                (pick & 0x80) != 0 ? input.Real() : ScaledValue(id, static_cast<int16_t>(input.Int32() & 0xFFFF));
            Vorpel_SetAttributeViReal64(session.vi, list, static_cast<ViAttr>(id), value);
        } else {
            const uint8_t small = input.Byte();
            const ViInt32 value = small < 200 ? small % 8 + (id == VORPEL_ATTR_PULSE_TYPE ? 6000 : 0) : input.Int32();
            Vorpel_SetAttributeViInt32(session.vi, list, static_cast<ViAttr>(id), value);
        }
    }
    const char* built = ChannelList(control >> 1);
    const ViStatus status = Vorpel_CreatePulseWaveform(session.vi, built);
    if (status == VI_SUCCESS) {
        for (const ChannelContext& channel : session.record.channels) {
            fuzz::Require(channel.PatternCount >= 0 && channel.PatternCount <= 100, "pattern count in the table");
            fuzz::Require(std::isfinite(channel.OutputRangeVolts), "a finite output range");
        }
        if ((control & 1) != 0) {
            Vorpel_CommitWithChannels(session.vi, built);
        }
    }

    // The next input starts from the defaults again.
    for (ChannelContext& channel : session.record.channels) {
        channel.attributes = InitialAttributeRecords();
        channel.PatternCount = 0;
        channel.runState = 1;
    }
    session.record.lastErrorCode = 0;
    session.visa.ClearTrace();
    return 0;
}
