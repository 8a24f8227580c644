#include "hw/register_access.h"

#include "platform/visa.h"

namespace vorpel {

namespace {

// Writes that do not read back are retried this many times after the first.
constexpr int kReadBackAttempts = 11;
constexpr unsigned kPauseBeforeReadMs = 1;
constexpr unsigned kPauseAfterWriteMs = 2;

}  // namespace

ViStatus ReadRegister(ViSession vi, uint32_t offset, uint32_t* value) {
    ViUInt32 word = 0;
    platform::Pause(kPauseBeforeReadMs);
    const ViStatus status = platform::Visa().in32(vi, VI_PXI_BAR0_SPACE, offset, &word);
    *value = word;
    return status;
}

ViStatus WriteRegisterVerified(ViSession vi, uint32_t offset, uint32_t value) {
    const platform::VisaFunctions& visa = platform::Visa();
    // The first write's status is not kept: only what the read-back loop
    // sees decides the result.
    visa.out32(vi, VI_PXI_BAR0_SPACE, offset, value);
    ViStatus status = VI_SUCCESS;
    for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
        ViUInt32 readBack = 0;
        status = visa.in32(vi, VI_PXI_BAR0_SPACE, offset, &readBack);
        if (readBack == value) {
            break;
        }
        status = visa.out32(vi, VI_PXI_BAR0_SPACE, offset, value);
    }
    platform::Pause(kPauseAfterWriteMs);
    return status;
}

ViStatus WriteRegistersVerified(ViSession vi, std::initializer_list<RegisterWrite> writes) {
    for (const RegisterWrite& write : writes) {
        const ViStatus status = WriteRegisterVerified(vi, write.offset, write.value);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
