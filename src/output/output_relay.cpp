#include "output/output_relay.h"

#include "hw/register_access.h"
#include "hw/register_map.h"

namespace vorpel {

uint32_t RelayWord(uint32_t current, uint32_t switchDefaults, int channel, bool on) {
    const uint32_t switchByte = (switchDefaults >> (8 * channel)) & 0xFFu;
    uint32_t word = (current & 0xFFFFFF00u) | switchByte;
    // Switching off opens only the engage contact; the low contact bit stays
    // as the card's switch byte has it.
    word = on ? (word | reg::kRelayOnBits) : (word & ~reg::kRelayEngageBit);
    return word & ~reg::kStrobeBit;
}

ViStatus SetOutputRelay(ViSession vi, int channel, bool on) {
    const reg::Offset relayRegister = reg::kOutputControl[static_cast<size_t>(channel)];
    uint32_t switchDefaults = 0;
    ViStatus status = ReadRegister(vi, reg::kSwitchDefaults, &switchDefaults);
    if (status != VI_SUCCESS) {
        return status;
    }
    uint32_t current = 0;
    status = ReadRegister(vi, relayRegister, &current);
    if (status != VI_SUCCESS) {
        return status;
    }
    const uint32_t word = RelayWord(current, switchDefaults, channel, on);
    status = WriteRegisterVerified(vi, relayRegister, word);
    if (status != VI_SUCCESS) {
        return status;
    }
    return WriteRegisterVerified(vi, relayRegister, word | reg::kStrobeBit);
}

}  // namespace vorpel
