// Transfers of one calibration block between the card's flash and its
// 24-word window. The card performs a transfer when its start bit rises; it
// needs time to fetch or store a block, and the library simply waits for it.
#include "calibration/calibration_block.h"

#include <optional>

#include "calibration/block_format.h"
#include "frame/call_frame.h"
#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

static_assert(kCalibrationWindowWords == reg::kCalDataWords);

constexpr unsigned kTransferSettleMs = 100;
constexpr uint32_t kDirectionRead = 0;
constexpr uint32_t kDirectionWrite = 1;

reg::Offset WindowWord(size_t index) { return reg::kCalDataWindow + static_cast<reg::Offset>(4 * index); }

ViStatus Fail(DriverSession& session, ViStatus visaStatus) { return RecordError(session, MapVisaStatus(visaStatus)); }

}  // namespace

ViStatus ReadCalibrationBlock(DriverSession& session, int block, CalibrationValues* values) {
    platform::Pause(kTransferSettleMs);
    ViStatus status = WriteRegistersVerified(session.vi, {{reg::kCalFlashAddress, static_cast<uint32_t>(block)},
                                                          {reg::kCalFlashDirection, kDirectionRead},
                                                          {reg::kCalFlashStrobe, 0},
                                                          {reg::kCalFlashStrobe, 1}});
    if (status != VI_SUCCESS) {
        return Fail(session, status);
    }
    platform::Pause(kTransferSettleMs);
    CalibrationWindow words{};
    for (size_t i = 0; i < words.size(); ++i) {
        status = ReadRegister(session.vi, WindowWord(i), &words[i]);
        // A word that could not be read would become a wrong coefficient
        // without a trace; the whole block is refused instead.
        if (status != VI_SUCCESS) {
            return Fail(session, status);
        }
    }
    *values = DecodeCalibrationWindow(words);
    return VI_SUCCESS;
}

ViStatus WriteCalibrationBlock(DriverSession& session, int channel, int blockBase, const CalibrationValues& values) {
    // Every value is checked before the card is touched, so a refused block
    // leaves the flash as it was.
    MicroVolts microVolts{};
    for (size_t j = 0; j < values.size(); ++j) {
        const std::optional<int32_t> converted = ToMicroVolts(values[j]);
        if (!converted) {
            return RecordError(session, VORPEL_ERROR_INVALID_VALUE);
        }
        microVolts[j] = *converted;
    }
    platform::Pause(kTransferSettleMs);
    const uint32_t target = static_cast<uint32_t>(blockBase + channel);
    ViStatus status = WriteRegistersVerified(
        session.vi, {{reg::kCalFlashAddress, target}, {reg::kCalFlashDirection, kDirectionWrite}});
    if (status != VI_SUCCESS) {
        return Fail(session, status);
    }
    const CalibrationWindow words = EncodeCalibrationWindow(microVolts);
    for (size_t i = 0; i < words.size(); ++i) {
        status = WriteRegisterVerified(session.vi, WindowWord(i), words[i]);
        if (status != VI_SUCCESS) {
            return Fail(session, status);
        }
    }
    // The card stores the window when the start bit rises; nothing to wait
    // for here, the next transfer begins with its own pause.
    status = WriteRegistersVerified(session.vi, {{reg::kCalFlashStrobe, 0}, {reg::kCalFlashStrobe, 1}});
    return status == VI_SUCCESS ? VI_SUCCESS : Fail(session, status);
}

}  // namespace vorpel
