// The exports that store six measured voltages in a channel's calibration
// block: the monitor ADC's readings, the card's own output measurements and
// an outside meter's output measurements each have their block.
#include <algorithm>

#include "calibration/calibration_block.h"
#include "frame/call_frame.h"

using namespace vorpel;

namespace {

// The count argument is not read: a block always holds six values. A flash
// transfer that fails is reported to the caller as well as recorded, since a
// block the caller believes stored but is not would calibrate the card
// wrongly at its next load.
ViStatus AdjustBlock(ViSession vi, const char* channelName, const ViReal64* values, int blockBase) {
    DriverSession* session = nullptr;
    int channel = 0;
    const ViStatus status = EnterWithOneChannel(vi, channelName, &session, &channel);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (values == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    CalibrationValues block{};
    std::copy_n(values, block.size(), block.begin());
    return WriteCalibrationBlock(*session, channel, blockBase, block);
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_CalAdjustADCVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 /*count*/,
                                                     ViReal64 values[]) {
    return Guarded([&] { return AdjustBlock(vi, channelName, values, kAdcBlockBase); });
}

ViStatus VORPEL_CALL Vorpel_CalAdjustVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 /*count*/,
                                                  ViReal64 values[]) {
    return Guarded([&] { return AdjustBlock(vi, channelName, values, kOutputBlockBaseSelfCal); });
}

ViStatus VORPEL_CALL Vorpel_CalExtAdjustVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 /*count*/,
                                                     ViReal64 values[]) {
    return Guarded([&] { return AdjustBlock(vi, channelName, values, kOutputBlockBaseExternal); });
}
