#pragma once
// The VISA types, attributes and statuses that a general VISA client (a
// Python VISA package, a user's own register test) uses with the simulated
// card beyond what the driver itself calls. Written from the VISA standard;
// the driver's own part is platform/visa_abi.h.
#include <cstdint>

#include "platform/visa_abi.h"

using ViUInt64 = uint64_t;
using ViEventType = ViUInt32;
// An attribute's value as viSetAttribute takes it: as wide as a pointer.
#if UINTPTR_MAX > 0xFFFFFFFFu
using ViAttrState = uint64_t;
#else
using ViAttrState = uint32_t;
#endif

// The interface type viParseRsrc reports for a PXI resource.
inline constexpr ViUInt16 VI_INTF_PXI = 5;

// The session's I/O timeout in milliseconds (32-bit value); 0 is immediate,
// 0xFFFFFFFF infinite. A new session starts with 2 seconds.
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;
inline constexpr ViUInt32 kDefaultTimeoutMs = 2000;

// Event types and mechanisms a session may name when switching events off.
inline constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFFu;
inline constexpr ViEventType VI_EVENT_IO_COMPLETION = 0x3FFF2009u;
inline constexpr ViEventType VI_EVENT_TRIG = 0xBFFF200Au;
inline constexpr ViEventType VI_EVENT_PXI_INTR = 0x3FFF2022u;
inline constexpr ViUInt16 VI_QUEUE = 1;
inline constexpr ViUInt16 VI_HNDLR = 2;
inline constexpr ViUInt16 VI_SUSPEND_HNDLR = 4;
inline constexpr ViUInt16 VI_ALL_MECH = 0xFFFF;

inline constexpr ViStatus VI_SUCCESS_EVENT_DIS = static_cast<ViStatus>(0x3FFF0003u);
inline constexpr ViStatus VI_SUCCESS_QUEUE_EMPTY = static_cast<ViStatus>(0x3FFF0004u);
inline constexpr ViStatus VI_ERROR_RSRC_LOCKED = static_cast<ViStatus>(0xBFFF000Fu);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012u);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001Eu);
inline constexpr ViStatus VI_ERROR_ATTR_READONLY = static_cast<ViStatus>(0xBFFF001Fu);
inline constexpr ViStatus VI_ERROR_INV_EVENT = static_cast<ViStatus>(0xBFFF0026u);
inline constexpr ViStatus VI_ERROR_INV_MECH = static_cast<ViStatus>(0xBFFF0027u);
inline constexpr ViStatus VI_ERROR_NSUP_ALIGN_OFFSET = static_cast<ViStatus>(0xBFFF0070u);
inline constexpr ViStatus VI_ERROR_FILE_ACCESS = static_cast<ViStatus>(0xBFFF00A1u);
