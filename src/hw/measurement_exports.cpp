// The measurement exports: channel output voltages, the board values, the
// voltage-monitor bits and a channel's latched error values.
//
// Every output pointer is checked: a null one is refused with -4002 (also
// the session's last error) before the card is touched and nothing is
// written, so a caller's slip ends as a status instead of a crash.
#include <array>

#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "hw/measurement_reads.h"
#include "hw/measurements.h"
#include "hw/register_access.h"
#include "hw/register_map.h"

using namespace vorpel;

namespace {

ViStatus GetAdcValue(ViSession vi, const char* channelName, double* volts) {
    DriverSession* session = nullptr;
    const ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (volts == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    // With both channels selected, channel 1's reading is the one left.
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(*session, c)) {
            continue;
        }
        const ViStatus read = ReadOutputVoltage(session->vi, c, volts);
        if (read != VI_SUCCESS) {
            return RecordError(*session, MapVisaStatus(read));
        }
    }
    return VI_SUCCESS;
}

ViStatus ReadAdcValues(ViSession vi, const std::array<double*, kBoardValueCount>& values) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    for (const double* value : values) {
        if (value == nullptr) {
            return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
        }
    }
    const ViStatus status = ReadBoardValues(session->vi, values);
    return status == VI_SUCCESS ? VI_SUCCESS : RecordError(*session, MapVisaStatus(status));
}

ViStatus GetVoltMonitorValue(ViSession vi, ViUInt32* bit0, ViUInt32* bit1) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    if (bit0 == nullptr || bit1 == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    uint32_t raw = 0;
    const ViStatus status = ReadRegister(session->vi, reg::kFaultStatus, &raw);
    if (status != VI_SUCCESS) {
        return RecordError(*session, MapVisaStatus(status));
    }
    const MonitorBits bits = MonitorBitsFromStatus(raw);
    *bit0 = bits.bit0;
    *bit1 = bits.bit1;
    return VI_SUCCESS;
}

ViStatus GetLastErrorValue(ViSession vi, const char* channelName, double* firstValue, double* secondValue) {
    DriverSession* session = nullptr;
    const ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (firstValue == nullptr || secondValue == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    // The card latches these values per channel; with both channels
    // selected, channel 1's values are the ones left.
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(*session, c)) {
            continue;
        }
        uint32_t word = 0;
        const ViStatus read = ReadRegister(session->vi, reg::kLatchedErrorValues[static_cast<size_t>(c)], &word);
        if (read != VI_SUCCESS) {
            return RecordError(*session, MapVisaStatus(read));
        }
        const LatchedErrorValues values = LatchedErrorValuesFromWord(word);
        *firstValue = values.first;
        *secondValue = values.second;
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_GetADCValue(ViSession vi, ViConstString channelName, ViReal64* volts) {
    return Guarded([&] { return GetAdcValue(vi, channelName, volts); });
}

ViStatus VORPEL_CALL Vorpel_ReadAdcValues(ViSession vi, ViReal64* value1, ViReal64* value2, ViReal64* value3,
                                          ViReal64* value4, ViReal64* value5) {
    return Guarded([&] { return ReadAdcValues(vi, {value1, value2, value3, value4, value5}); });
}

ViStatus VORPEL_CALL Vorpel_GetVoltMonitorValue(ViSession vi, ViUInt32* bit0, ViUInt32* bit1) {
    return Guarded([&] { return GetVoltMonitorValue(vi, bit0, bit1); });
}

ViStatus VORPEL_CALL Vorpel_GetLastErrorValue(ViSession vi, ViConstString channelName, ViReal64* firstValue,
                                              ViReal64* secondValue) {
    return Guarded([&] { return GetLastErrorValue(vi, channelName, firstValue, secondValue); });
}
