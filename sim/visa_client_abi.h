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

using ViVersion = ViUInt32;  // major in bits 31..20, minor in 19..8, sub-minor in 7..0
using ViKeyId = ViString;
using ViConstKeyId = ViConstString;
using ViAUInt8 = ViUInt8*;
using ViAUInt16 = ViUInt16*;
using ViAUInt32 = ViUInt32*;
using ViAUInt64 = ViUInt64*;
using ViBusSize = ViBusAddress;

// The interface type viParseRsrc reports for a PXI resource.
inline constexpr ViUInt16 VI_INTF_PXI = 5;

// What a session or the resource manager tells about itself and its
// resource. Text attributes are written into 256-byte buffers, numbers in
// exactly their width (noted).
inline constexpr ViAttr VI_ATTR_RSRC_CLASS = 0xBFFF0001u;         // text
inline constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002u;          // text
inline constexpr ViAttr VI_ATTR_RSRC_IMPL_VERSION = 0x3FFF0003u;  // ViVersion
inline constexpr ViAttr VI_ATTR_RSRC_LOCK_STATE = 0x3FFF0004u;    // ViAccessMode
inline constexpr ViAttr VI_ATTR_RSRC_SPEC_VERSION = 0x3FFF0170u;  // ViVersion
inline constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171u;          // 16 bits
inline constexpr ViAttr VI_ATTR_RSRC_MANF_NAME = 0xBFFF0174u;     // text
inline constexpr ViAttr VI_ATTR_RSRC_MANF_ID = 0x3FFF0175u;       // 16 bits
inline constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176u;           // 16 bits
inline constexpr ViAttr VI_ATTR_INTF_INST_NAME = 0xBFFF00E9u;     // text
inline constexpr ViAttr VI_ATTR_MANF_NAME = 0xBFFF0072u;          // text
inline constexpr ViAttr VI_ATTR_MODEL_NAME = 0xBFFF0077u;         // text
inline constexpr ViAttr VI_ATTR_SLOT = 0x3FFF00E8u;               // 16 bits, signed
// Register-based sessions: how viMoveIn / viMoveOut step through the
// address space (1: to the next element, 0: the same address, a FIFO) and
// whether DMA may be used.
inline constexpr ViAttr VI_ATTR_SRC_INCREMENT = 0x3FFF0040u;   // 32 bits, signed
inline constexpr ViAttr VI_ATTR_DEST_INCREMENT = 0x3FFF0041u;  // 32 bits, signed
inline constexpr ViAttr VI_ATTR_DMA_ALLOW_EN = 0x3FFF001Eu;    // ViBoolean
// Where the card sits on the PXI bus, and its base address registers.
inline constexpr ViAttr VI_ATTR_PXI_DEV_NUM = 0x3FFF0201u;        // 16 bits
inline constexpr ViAttr VI_ATTR_PXI_FUNC_NUM = 0x3FFF0202u;       // 16 bits
inline constexpr ViAttr VI_ATTR_PXI_BUS_NUM = 0x3FFF0205u;        // 16 bits
inline constexpr ViAttr VI_ATTR_PXI_CHASSIS = 0x3FFF0206u;        // 16 bits, signed
inline constexpr ViAttr VI_ATTR_PXI_MEM_TYPE_BAR0 = 0x3FFF0211u;  // 16 bits; BAR1..BAR5 follow
inline constexpr ViAttr VI_ATTR_PXI_IS_EXPRESS = 0x3FFF0240u;     // ViBoolean
inline constexpr ViUInt16 VI_PXI_ADDR_NONE = 0;
inline constexpr ViUInt16 VI_PXI_ADDR_MEM = 1;
inline constexpr ViInt16 VI_UNKNOWN_SLOT = -1;
inline constexpr ViInt16 VI_UNKNOWN_CHASSIS = -1;

// Locks: a session's lock on its resource, and the access mode of viOpen.
inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;
inline constexpr ViAccessMode VI_SHARED_LOCK = 2;
inline constexpr ViAccessMode VI_LOAD_CONFIG = 4;
inline constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
inline constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;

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
inline constexpr ViStatus VI_SUCCESS_NESTED_SHARED = static_cast<ViStatus>(0x3FFF0099u);
inline constexpr ViStatus VI_SUCCESS_NESTED_EXCLUSIVE = static_cast<ViStatus>(0x3FFF009Au);
inline constexpr ViStatus VI_ERROR_INV_ACC_MODE = static_cast<ViStatus>(0xBFFF0013u);
inline constexpr ViStatus VI_ERROR_INV_LOCK_TYPE = static_cast<ViStatus>(0xBFFF0020u);
inline constexpr ViStatus VI_ERROR_INV_ACCESS_KEY = static_cast<ViStatus>(0xBFFF0021u);
inline constexpr ViStatus VI_ERROR_INV_LENGTH = static_cast<ViStatus>(0xBFFF0083u);
inline constexpr ViStatus VI_ERROR_SESN_NLOCKED = static_cast<ViStatus>(0xBFFF009Cu);
inline constexpr ViStatus VI_SUCCESS_QUEUE_EMPTY = static_cast<ViStatus>(0x3FFF0004u);
inline constexpr ViStatus VI_ERROR_RSRC_LOCKED = static_cast<ViStatus>(0xBFFF000Fu);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012u);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001Eu);
inline constexpr ViStatus VI_ERROR_ATTR_READONLY = static_cast<ViStatus>(0xBFFF001Fu);
inline constexpr ViStatus VI_ERROR_INV_EVENT = static_cast<ViStatus>(0xBFFF0026u);
inline constexpr ViStatus VI_ERROR_INV_MECH = static_cast<ViStatus>(0xBFFF0027u);
inline constexpr ViStatus VI_ERROR_NSUP_ALIGN_OFFSET = static_cast<ViStatus>(0xBFFF0070u);
inline constexpr ViStatus VI_ERROR_FILE_ACCESS = static_cast<ViStatus>(0xBFFF00A1u);
