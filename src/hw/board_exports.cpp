// The board-service exports: potentiometers, the ADC9512 setup, static
// current, the digital board's power status and the fault latch.
#include "frame/call_frame.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "hw/board_services.h"
#include "hw/register_access.h"
#include "hw/register_map.h"

using namespace vorpel;

namespace {

// Runs one board operation on the session's card. The operation returns a
// raw VISA status, mapped here once and recorded as the last error.
template <typename Operation>
ViStatus OnBoard(ViSession vi, Operation&& operation) {
    return Guarded([&]() -> ViStatus {
        DriverSession* session = FindSession(vi);
        if (session == nullptr) {
            return VORPEL_ERROR_DEVICE_NOT_FOUND;
        }
        const ViStatus status = operation();
        if (status != VI_SUCCESS) {
            return RecordError(*session, MapVisaStatus(status));
        }
        return VI_SUCCESS;
    });
}

// A level without a wiper code (NaN, infinite, beyond any integer) would
// reach the potentiometers as an arbitrary word; it is refused before the
// first write instead.
ViStatus ConfigureDigipots(ViSession vi, const double (&levels)[4]) {
    return Guarded([&]() -> ViStatus {
        DriverSession* session = FindSession(vi);
        if (session == nullptr) {
            return VORPEL_ERROR_DEVICE_NOT_FOUND;
        }
        for (double level : levels) {
            if (!DigipotCode(level)) {
                return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
            }
        }
        const ViStatus status = WriteDigipotLevels(vi, levels[0], levels[1], levels[2], levels[3]);
        if (status != VI_SUCCESS) {
            return RecordError(*session, MapVisaStatus(status));
        }
        return VI_SUCCESS;
    });
}

// The fault bits are handed over before the latch is cleared, so a caller
// learns what tripped even when the clear then fails. Monitor bits alone
// still call for a clear.
ViStatus ErrorDetection(ViSession vi, ViUInt8* faultBits) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    if (faultBits == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    uint32_t status = 0;
    ViStatus visaStatus = ReadRegister(vi, reg::kFaultStatus, &status);
    if (visaStatus != VI_SUCCESS) {
        return RecordError(*session, MapVisaStatus(visaStatus));
    }
    *faultBits = FaultBits(status);
    if (status != 0) {
        visaStatus = ClearFaultLatch(vi);
        if (visaStatus != VI_SUCCESS) {
            return RecordError(*session, MapVisaStatus(visaStatus));
        }
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_ConfigureAD8402(ViSession vi, ViReal64 level1, ViReal64 level2, ViReal64 level3,
                                            ViReal64 level4) {
    return ConfigureDigipots(vi, {level1, level2, level3, level4});
}

ViStatus VORPEL_CALL Vorpel_ConfigureADC9512(ViSession vi) {
    return OnBoard(vi, [&] { return WriteADC9512Setup(vi); });
}

// The setting is taken first and the current enabled once it has settled.
ViStatus VORPEL_CALL Vorpel_ConfigureStaticCurrent(ViSession vi, ViUInt8 first, ViUInt8 second) {
    return OnBoard(vi, [&] {
        const ViStatus status = WriteStaticCurrent(vi, first, second);
        return status != VI_SUCCESS ? status : WriteStaticCurrentEnable(vi, 1);
    });
}

ViStatus VORPEL_CALL Vorpel_WriteDigitalBoradPowerStatus(ViSession vi, ViUInt8 status) {
    return OnBoard(vi, [&] { return WriteRegisterVerified(vi, reg::kDigitalBoardPowerStatus, status); });
}

ViStatus VORPEL_CALL Vorpel_ErrorDetection(ViSession vi, ViUInt8* faultBits) {
    return Guarded([&] { return ErrorDetection(vi, faultBits); });
}

ViStatus VORPEL_CALL Vorpel_ContinueAfterError(ViSession vi) {
    return OnBoard(vi, [&] { return ClearFaultLatch(vi); });
}
