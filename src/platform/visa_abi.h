#pragma once
// The VISA calls the library makes, declared with their standard C
// signatures. Written here from the VISA standard; shared with the simulated
// card, which implements them.
#include <cstdint>

#include "vorpel.h"

// VISA's own calling convention: __stdcall on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define VORPEL_VISA_CALL __stdcall
#else
#define VORPEL_VISA_CALL
#endif

// Bus addresses are 64-bit where pointers are.
#if UINTPTR_MAX > 0xFFFFFFFFu
using ViBusAddress = uint64_t;
#else
using ViBusAddress = uint32_t;
#endif
using ViAccessMode = ViUInt32;

inline constexpr ViUInt16 VI_PXI_BAR0_SPACE = 11;
inline constexpr ViAttr VI_ATTR_MANF_ID = 0x3FFF00D9u;     // 16-bit value
inline constexpr ViAttr VI_ATTR_MODEL_CODE = 0x3FFF00DFu;  // 16-bit value

// VISA statuses the library and the simulated card produce themselves.
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000u);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000Eu);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011u);
inline constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015u);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001Du);
inline constexpr ViStatus VI_ERROR_ALLOC = static_cast<ViStatus>(0xBFFF003Cu);
inline constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003Eu);
inline constexpr ViStatus VI_ERROR_INV_SPACE = static_cast<ViStatus>(0xBFFF004Eu);
inline constexpr ViStatus VI_ERROR_INV_OFFSET = static_cast<ViStatus>(0xBFFF0051u);
inline constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = static_cast<ViStatus>(0xBFFF009Eu);

extern "C" {
typedef ViStatus(VORPEL_VISA_CALL* ViOpenDefaultRMFn)(ViSession* resourceManager);
typedef ViStatus(VORPEL_VISA_CALL* ViOpenFn)(ViSession resourceManager, ViRsrc name, ViAccessMode mode,
                                             ViUInt32 timeout, ViSession* vi);
typedef ViStatus(VORPEL_VISA_CALL* ViGetAttributeFn)(ViObject object, ViAttr attribute, void* value);
typedef ViStatus(VORPEL_VISA_CALL* ViCloseFn)(ViObject object);
typedef ViStatus(VORPEL_VISA_CALL* ViIn32Fn)(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* value);
typedef ViStatus(VORPEL_VISA_CALL* ViOut32Fn)(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value);
}

namespace vorpel::platform {

// The six VISA entry points, filled from a loaded VISA library or installed
// by a test.
struct VisaFunctions {
    ViOpenDefaultRMFn openDefaultRM = nullptr;
    ViOpenFn open = nullptr;
    ViGetAttributeFn getAttribute = nullptr;
    ViCloseFn close = nullptr;
    ViIn32Fn in32 = nullptr;
    ViOut32Fn out32 = nullptr;
};

}  // namespace vorpel::platform
