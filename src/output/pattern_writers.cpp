#include "output/pattern_writers.h"

#include "hw/register_access.h"
#include "hw/register_map.h"
#include "platform/trace.h"

namespace vorpel {

namespace {

constexpr uint32_t kTimeBaseKeptBits = 0xB;
constexpr double kCoarseSlopeFactor = 4.0;  // ticks per 10 ns step
constexpr uint32_t kDeltaWordBytes = 16;
constexpr uint32_t kCountWordBytes = 4;
// The banks' names in the trace lines are channel 0's offsets, whatever the
// channel: they name the bank, not the address.
constexpr uint32_t kOddTraceName = 0x740000;
constexpr uint32_t kEvenTraceName = 0x750000;

bool IsChannel(int channel) { return channel == 0 || channel == 1; }

size_t Index(int channel) { return static_cast<size_t>(channel); }

ViStatus Write128(ViSession vi, uint32_t address, const Word128& word) {
    const uint32_t parts[4] = {word.w0, word.w1, word.w2, word.w3};
    for (uint32_t k = 0; k < 4; ++k) {
        const ViStatus status = WriteRegisterVerified(vi, address + 4 * k, parts[k]);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus WriteTimeBase10ns(ViSession vi, int channel, uint16_t enable) {
    if (!IsChannel(channel)) {
        platform::TraceLine("in_time_10ns_en= %d;\n", enable);
        return VI_SUCCESS;
    }
    const reg::Offset offset = reg::kChannelControl[Index(channel)];
    uint32_t value = 0;
    const ViStatus status = ReadRegister(vi, offset, &value);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::TraceLine("in_time_10ns_en= %d;\n", enable);
    const uint32_t updated = enable != 0 ? value | reg::kTime10nsEnableBit : value & kTimeBaseKeptBits;
    return updated == value ? VI_SUCCESS : WriteRegisterVerified(vi, offset, updated);
}

ViStatus WriteOutputRange(ViSession vi, int channel, uint32_t range40) {
    if (!IsChannel(channel)) {
        return VI_SUCCESS;
    }
    const reg::Offset offset = reg::kOutputStage[Index(channel)];
    uint32_t value = 0;
    ViStatus status = ReadRegister(vi, offset, &value);
    if (status != VI_SUCCESS) {
        return status;
    }
    value = range40 != 0 ? value | reg::kOutputStageRange40VBit : value & ~reg::kOutputStageRange40VBit;
    value &= ~reg::kStrobeBit;
    status = WriteRegisterVerified(vi, offset, value);
    if (status != VI_SUCCESS) {
        return status;
    }
    return WriteRegisterVerified(vi, offset, value | reg::kStrobeBit);
}

ViStatus WriteBaseRamp(ViSession vi, int channel, double step, int32_t count, uint16_t /*flag*/, double seconds,
                       uint16_t last) {
    const Word128 word = BaseRampWord(step, count, TimeField(seconds), last != 0);
    platform::TraceLine("in_base_delta= 128'h%08x_%08x_%08x_%08x;\n", word.w3, word.w2, word.w1, word.w0);
    platform::TraceLine("en_deltaTobase=1;\n");
    platform::TraceLine("in_cnt_arriveBase = 16'h%016x;\n\n", static_cast<unsigned>(count));
    if (!IsChannel(channel)) {
        return VI_SUCCESS;
    }
    const reg::Offset block = reg::kBaseRampBlock[Index(channel)];
    const ViStatus status = Write128(vi, block, word);
    if (status != VI_SUCCESS) {
        return status;
    }
    return WriteRegisterVerified(vi, block + 16, static_cast<uint32_t>(count) | reg::kStrobeBit);
}

ViStatus WriteDeltaEntry(ViSession vi, int channel, int bank, uint32_t entry, double slope, uint32_t count,
                         uint16_t marker, double seconds, uint16_t last, uint16_t level) {
    uint32_t control = 0;
    if (IsChannel(channel)) {
        const ViStatus status = ReadRegister(vi, reg::kChannelControl[Index(channel)], &control);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    DeltaFields fields;
    fields.slope = (control & reg::kTime10nsEnableBit) != 0 ? slope * kCoarseSlopeFactor : slope;
    fields.level = level;
    fields.last = last != 0;
    fields.time = TimeField(seconds);
    fields.marker = marker != 0;
    const Word128 word = DeltaWord(fields);

    const bool odd = bank == kOddBank;
    const int lane = 1 - bank;
    platform::TraceLine(odd ? "//ODD:configure %08x delta %d...\n" : "//EVEN:configure %08x delta %d...\n",
                        odd ? kOddTraceName : kEvenTraceName, static_cast<int>(entry));
    platform::TraceLine("bram_write_32bit( %d,32'h%08x,%d);\n", static_cast<int>(entry), count, lane);
    platform::TraceLine("bram_write_128bit(%d,128'h%08x_%08x_%08x_%08x,%d);\n\n", static_cast<int>(entry), word.w3,
                        word.w2, word.w1, word.w0, lane);
    if (!IsChannel(channel)) {
        return VI_SUCCESS;
    }
    const size_t c = Index(channel);
    const reg::Offset countWord = (odd ? reg::kOddCountWords : reg::kEvenCountWords)[c] + kCountWordBytes * entry;
    const reg::Offset deltaWord = (odd ? reg::kOddDeltaWords : reg::kEvenDeltaWords)[c] + kDeltaWordBytes * entry;
    const ViStatus status = WriteRegisterVerified(vi, countWord, count);
    if (status != VI_SUCCESS) {
        return status;
    }
    return Write128(vi, deltaWord, word);
}

ViStatus WriteWaveformControl(ViSession vi, int channel, uint32_t pattern, const ControlFields& fields) {
    const Word128 word = WaveformControlWord(fields);
    platform::TraceLine("//configure waveform control...\n");
    platform::TraceLine("bram_write_128bit_complex(%d,128'h%08x_%08x_%08x_%08x);\n", static_cast<int>(pattern), word.w3,
                        word.w2, word.w1, word.w0);
    if (!IsChannel(channel)) {
        return VI_SUCCESS;
    }
    return Write128(vi, reg::kWaveformControlWords[Index(channel)] + kDeltaWordBytes * pattern, word);
}

}  // namespace vorpel
