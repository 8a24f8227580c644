/*
 * Reads the card's measurement converters: raw words come through ReadRegister and are turned into
 * volts and values by the conversion functions of measurements.h. An output-voltage read must
 * first write its channel's pattern-memory update enable, because the monitor converter follows a
 * channel only then.
 */
#include "hw/measurement_reads.h"

#include "hw/register_access.h"
#include "hw/register_map.h"
#include "platform/trace.h"

namespace vorpel {

ViStatus ReadOutputVoltage(ViSession vi, int channel, double* volts) {
    // Any channel other than 1 reads channel 0. Channel 1 gives an enable of 3; channel 0 gives 1.
    const size_t c = channel == 1 ? 1u : 0u;
    // The monitor converter follows a channel only while its memory update
    // is enabled; bit 0 stays set for both channels.
    const uint32_t enable = (1u << c) | 1u;
    ViStatus status = WriteRegisterVerified(vi, reg::kPatternMemoryUpdateEnable, enable);
    if (status != VI_SUCCESS) {
        platform::TraceLine("Error enabling BRAM update: 0x%X\n", static_cast<unsigned>(status));
        return status;
    }
    uint32_t raw = 0;
    status = ReadRegister(vi, reg::kOutputAdc[c], &raw);
    if (status != VI_SUCCESS) {
        platform::TraceLine("Error reading ADC value: 0x%X\n", static_cast<unsigned>(status));
        return status;
    }
    *volts = OutputVoltsFromAdc(raw);
    return VI_SUCCESS;
}

ViStatus ReadBoardValues(ViSession vi, const std::array<double*, kBoardValueCount>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t raw = 0;
        // Index i picks both the register and the conversion, so the two orders must stay in step.
        const ViStatus status = ReadRegister(vi, kBoardValueRegisters[i], &raw);
        if (status != VI_SUCCESS) {
            return status;
        }
        *values[i] = BoardValueFromRaw(static_cast<int>(i), raw);
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
