// Every driver status with its message text, and the VISA status behind each
// VISA failure. The texts are part of the interface: callers match on them.
#include "frame/status_table.h"

namespace vorpel {

namespace {

constexpr StatusEntry kStatuses[] = {
    // Conditions the library detects itself (no VISA status behind them).
    {1, 0, "Error when calling HAL_KEDRA_XX API."},
    {-1000, 0, "UnKnow Error."},
    {-4001, 0, "Specified channel is busy."},
    {-4002, 0, "Invalid value."},
    {-4003, 0, "Invalid attribute."},
    {-4004, 0, "Specified pattern index of ALWG Sequence Data is invalid."},
    {-4005, 0, "Device not found."},
    {-4006, 0, "Event Time out"},
    {-4007, 0, "Invalid Device status"},
    {-4008, 0, "Invalid OutputFunction"},
    {-4009, 0, "Open File Fail."},
    {-4010, 0, "Setting Dynamic Attribute is not Allowed In Trigger Mode."},
    {-4011, 0, "Over Current Protection,A fault confition occurs that would cause the device to sink or source current beyond its capabilities."},
    {-4012, 0, "Over Voltage Protection,A fault confition occurs that would cause the device to sink or source voltage beyond its capabilities."},
    {-4013, 0, "Over Power Protection,A fault confition occurs that would cause the device to sink or source power beyond its capabilities in DC mode."},
    {-4014, 0, "Over Power Protection1,A fault confition occurs that would cause the device to sink or source power beyond its capabilities in pulse mode."},
    {-4015, 0, "Over Power Protection2,A fault confition occurs that would cause the device to sink or source power beyond its capabilities."},
    {-4016, 0, "High Voltage Protection."},
    {-4019, 0, "Time parameter does not match resolution requirement."},
    {-4020, 0, "Time parameter logical relationship error."},
    {-4021, 0, "Resistance value is out of valid range."},
    {-4022, 0, "SPGU cannot output the specified voltage. Change Load Z value or output voltage."},
    {-4023, 0, "AWGL points exceed."},
    {-4024, 0, "Open load Voltage must less than 20V when Period is less than 100ns."},
    {-4025, 0, "Transition time is invalid."},
    {-4026, 0, "No Valid Waveform Config."},
    {-4027, 0, "Count paramter is out of valid range."},
    {-4028, 0, "Power Fault when initializing."},
    // Failures reported by VISA.
    {-5001, static_cast<ViStatus>(0xBFFF0000u), "Unknown system error (miscellaneous error)."},  // VI_ERROR_SYSTEM_ERROR
    {-5002, static_cast<ViStatus>(0xBFFF000Eu), "The given session or object reference is invalid."},  // VI_ERROR_INV_OBJECT
    {-5003, static_cast<ViStatus>(0xBFFF000Fu), "Specified type of lock cannot be obtained or specified operation cannot be performed, because the resource is locked."},  // VI_ERROR_RSRC_LOCKED
    {-5004, static_cast<ViStatus>(0xBFFF0010u), "Invalid expression specified for search."},  // VI_ERROR_INV_EXPR
    {-5005, static_cast<ViStatus>(0xBFFF0011u), "Insufficient location information or the device or resource is not present in the system."},  // VI_ERROR_RSRC_NFOUND
    {-5006, static_cast<ViStatus>(0xBFFF0012u), "Invalid resource reference specified. Parsing error."},  // VI_ERROR_INV_RSRC_NAME
    {-5007, static_cast<ViStatus>(0xBFFF0013u), "Invalid access mode."},  // VI_ERROR_INV_ACC_MODE
    {-5008, static_cast<ViStatus>(0xBFFF0015u), "Timeout expired before operation completed."},  // VI_ERROR_TMO
    {-5009, static_cast<ViStatus>(0xBFFF0016u), "Unable to deallocate the previously allocated data structures corresponding to this session or object reference."},  // VI_ERROR_CLOSING_FAILED
    {-5010, static_cast<ViStatus>(0xBFFF001Bu), "Specified degree is invalid."},  // VI_ERROR_INV_DEGREE
    {-5011, static_cast<ViStatus>(0xBFFF001Cu), "Specified job identifier is invalid."},  // VI_ERROR_INV_JOB_ID
    {-5012, static_cast<ViStatus>(0xBFFF001Du), "The specified attribute is not defined or supported by the referenced session, event, or find list."},  // VI_ERROR_NSUP_ATTR
    {-5013, static_cast<ViStatus>(0xBFFF001Eu), "The specified state of the attribute is not valid, or is not supported as defined by the session, event, or find list."},  // VI_ERROR_NSUP_ATTR_STATE
    {-5014, static_cast<ViStatus>(0xBFFF001Fu), "The specified attribute is Read Only."},  // VI_ERROR_ATTR_READONLY
    {-5015, static_cast<ViStatus>(0xBFFF0020u), "The specified type of lock is not supported by this resource."},  // VI_ERROR_INV_LOCK_TYPE
    {-5016, static_cast<ViStatus>(0xBFFF0021u), "The access key to the resource associated with this session is invalid."},  // VI_ERROR_INV_ACCESS_KEY
    {-5017, static_cast<ViStatus>(0xBFFF0026u), "Specified event type is not supported by the resource."},  // VI_ERROR_INV_EVENT
    {-5018, static_cast<ViStatus>(0xBFFF0027u), "The specified event mechanism is invalid."},  // VI_ERROR_INV_MECH
    {-5019, static_cast<ViStatus>(0xBFFF0028u), "A handler is not currently installed for the specified event."},  // VI_ERROR_HNDLR_NINSTALLED
    {-5020, static_cast<ViStatus>(0xBFFF0029u), "The given handler reference is invalid."},  // VI_ERROR_INV_HNDLR_REF
    {-5021, static_cast<ViStatus>(0xBFFF002Au), "Specified event context is invalid."},  // VI_ERROR_INV_CONTEXT
    {-5022, static_cast<ViStatus>(0xBFFF002Du), "The event queue for the specified type has overflowed (usually due to previous events not having been closed)."},  // VI_ERROR_QUEUE_OVERFLOW
    {-5023, static_cast<ViStatus>(0xBFFF002Fu), "The session must be enabled for events of the specified type in order to receive them."},  // VI_ERROR_NENABLED
    {-5024, static_cast<ViStatus>(0xBFFF0030u), "The operation was aborted."},  // VI_ERROR_ABORT
    {-5025, static_cast<ViStatus>(0xBFFF0034u), "Violation of raw write protocol occurred during transfer."},  // VI_ERROR_RAW_WR_PROT_VIOL
    {-5026, static_cast<ViStatus>(0xBFFF0035u), "Violation of raw read protocol occurred during transfer."},  // VI_ERROR_RAW_RD_PROT_VIOL
    {-5027, static_cast<ViStatus>(0xBFFF0036u), "Device reported an output protocol error during transfer."},  // VI_ERROR_OUTP_PROT_VIOL
    {-5028, static_cast<ViStatus>(0xBFFF0037u), "Device reported an input protocol error during transfer."},  // VI_ERROR_INP_PROT_VIOL
    {-5029, static_cast<ViStatus>(0xBFFF0038u), "Bus error occurred during transfer."},  // VI_ERROR_BERR
    {-5030, static_cast<ViStatus>(0xBFFF0039u), "Unable to queue the asynchronous operation because there is already an operation in progress."},  // VI_ERROR_IN_PROGRESS
    {-5031, static_cast<ViStatus>(0xBFFF003Au), "Unable to start operation because setup is invalid (due to attributes being set to an inconsistent state)."},  // VI_ERROR_INV_SETUP
    {-5032, static_cast<ViStatus>(0xBFFF003Bu), "Unable to queue asynchronous operation (usually due to the I/O completion event not being enabled or insufficient space in the session's queue)."},  // VI_ERROR_QUEUE_ERROR
    {-5033, static_cast<ViStatus>(0xBFFF003Cu), "Insufficient system resources to perform necessary memory allocation."},  // VI_ERROR_ALLOC
    {-5034, static_cast<ViStatus>(0xBFFF003Du), "Invalid buffer mask specified."},  // VI_ERROR_INV_MASK
    {-5035, static_cast<ViStatus>(0xBFFF003Eu), "Could not perform operation because of I/O error."},  // VI_ERROR_IO
    {-5036, static_cast<ViStatus>(0xBFFF003Fu), "A format specifier in the format string is invalid."},  // VI_ERROR_INV_FMT
    {-5037, static_cast<ViStatus>(0xBFFF0041u), "A format specifier in the format string is not supported."},  // VI_ERROR_NSUP_FMT
    {-5038, static_cast<ViStatus>(0xBFFF0042u), "The specified trigger line is currently in use."},  // VI_ERROR_LINE_IN_USE
    {-5039, static_cast<ViStatus>(0xBFFF0043u), "The specified trigger line is not currently reserved."},  // VI_ERROR_LINE_NRESERVED
    {-5040, static_cast<ViStatus>(0xBFFF0046u), "The specified mode is not supported by this VISA implementation."},  // VI_ERROR_NSUP_MODE
    {-5041, static_cast<ViStatus>(0xBFFF004Au), "Service request has not been received for the session."},  // VI_ERROR_SRQ_NOCCURRED
    {-5042, static_cast<ViStatus>(0xBFFF004Eu), "Invalid address space specified."},  // VI_ERROR_INV_SPACE
    {-5043, static_cast<ViStatus>(0xBFFF0051u), "Invalid offset specified."},  // VI_ERROR_INV_OFFSET
    {-5044, static_cast<ViStatus>(0xBFFF0052u), "Invalid source or destination width specified."},  // VI_ERROR_INV_WIDTH
    {-5045, static_cast<ViStatus>(0xBFFF0054u), "Specified offset is not accessible from this hardware."},  // VI_ERROR_NSUP_OFFSET
    {-5046, static_cast<ViStatus>(0xBFFF0055u), "Cannot support source and destination widths that are different."},  // VI_ERROR_NSUP_VAR_WIDTH
    {-5047, static_cast<ViStatus>(0xBFFF0057u), "The specified session is not currently mapped."},  // VI_ERROR_WINDOW_NMAPPED
    {-5048, static_cast<ViStatus>(0xBFFF0059u), "A previous response is still pending, causing a multiple query error."},  // VI_ERROR_RESP_PENDING
    {-5049, static_cast<ViStatus>(0xBFFF005Fu), "No Listeners condition is detected (both NRFD and NDAC are deasserted)."},  // VI_ERROR_NLISTENERS
    {-5050, static_cast<ViStatus>(0xBFFF0060u), "The interface associated with this session is not currently the controller in charge."},  // VI_ERROR_NCIC
    {-5051, static_cast<ViStatus>(0xBFFF0061u), "The interface associated with this session is not the system controller."},  // VI_ERROR_NSYS_CNTLR
    {-5052, static_cast<ViStatus>(0xBFFF0067u), "The given session or object reference does not support this operation."},  // VI_ERROR_NSUP_OPER
    {-5053, static_cast<ViStatus>(0xBFFF0068u), "An interrupt is still pending from a previous call."},  // VI_ERROR_INTR_PENDING
    {-5054, static_cast<ViStatus>(0xBFFF006Au), "A parity error occurred during transfer."},  // VI_ERROR_ASRL_PARITY
    {-5055, static_cast<ViStatus>(0xBFFF006Bu), "A framing error occurred during transfer."},  // VI_ERROR_ASRL_FRAMING
    {-5056, static_cast<ViStatus>(0xBFFF006Cu), "An overrun error occurred during transfer. A character was not read from the hardware before the next character arrived."},  // VI_ERROR_ASRL_OVERRUN
    {-5057, static_cast<ViStatus>(0xBFFF006Eu), "The path from trigSrc to trigDest is not currently mapped."},  // VI_ERROR_TRIG_NMAPPED
    {-5058, static_cast<ViStatus>(0xBFFF0070u), "The specified offset is not properly aligned for the access width of the operation."},  // VI_ERROR_NSUP_ALIGN_OFFSET
    {-5059, static_cast<ViStatus>(0xBFFF0071u), "A specified user buffer is not valid or cannot be accessed for the required size."},  // VI_ERROR_USER_BUF
    {-5060, static_cast<ViStatus>(0xBFFF0072u), "The resource is valid, but VISA cannot currently access it."},  // VI_ERROR_RSRC_BUSY
    {-5061, static_cast<ViStatus>(0xBFFF0076u), "Specified width is not supported by this hardware."},  // VI_ERROR_NSUP_WIDTH
    {-5062, static_cast<ViStatus>(0xBFFF0078u), "The value of some parameter\xA1\xAA" "which parameter is not known\xA1\xAA" "is invalid."},  // VI_ERROR_INV_PARAMETER  // the dashes are GB2312 byte pairs
    {-5063, static_cast<ViStatus>(0xBFFF0079u), "The protocol specified is invalid."},  // VI_ERROR_INV_PROT
    {-5064, static_cast<ViStatus>(0xBFFF007Bu), "Invalid size of window specified."},  // VI_ERROR_INV_SIZE
    {-5065, static_cast<ViStatus>(0xBFFF0080u), "The specified session currently contains a mapped window."},  // VI_ERROR_WINDOW_MAPPED
    {-5066, static_cast<ViStatus>(0xBFFF0081u), "The given operation is not implemented."},  // VI_ERROR_NIMPL_OPER
    {-5067, static_cast<ViStatus>(0xBFFF0083u), "Invalid length specified."},  // VI_ERROR_INV_LENGTH
    {-5068, static_cast<ViStatus>(0xBFFF0091u), "The specified mode is invalid."},  // VI_ERROR_INV_MODE
    {-5069, static_cast<ViStatus>(0xBFFF009Cu), "The current session did not have any lock on the resource."},  // VI_ERROR_SESN_NLOCKED
    {-5070, static_cast<ViStatus>(0xBFFF009Du), "The device does not export any memory."},  // VI_ERROR_MEM_NSHARED
    {-5071, static_cast<ViStatus>(0xBFFF009Eu), "A code library required by VISA could not be located or loaded."},  // VI_ERROR_LIBRARY_NFOUND
    {-5072, static_cast<ViStatus>(0xBFFF009Fu), "The interface cannot generate an interrupt on the requested level or with the requested statusID value."},  // VI_ERROR_NSUP_INTR
    {-5073, static_cast<ViStatus>(0xBFFF00A0u), "The value specified by the line parameter is invalid."},  // VI_ERROR_INV_LINE
    {-5074, static_cast<ViStatus>(0xBFFF00A1u), "An error occurred while trying to open the specified file. Possible reasons include an invalid path or lack of access rights."},  // VI_ERROR_FILE_ACCESS
    {-5075, static_cast<ViStatus>(0xBFFF00A2u), "An error occurred while performing I/O on the specified file."},  // VI_ERROR_FILE_IO
    {-5076, static_cast<ViStatus>(0xBFFF00A3u), "One of the specified lines (trigSrc or trigDest) is not supported by this VISA implementation, or the combination of lines is not a valid mapping."},  // VI_ERROR_NSUP_LINE
    {-5077, static_cast<ViStatus>(0xBFFF00A4u), "The specified event mechanism is not supported for the given event type."},  // VI_ERROR_NSUP_MECH
    {-5078, static_cast<ViStatus>(0xBFFF00A5u), "The interface type is valid but the specified interface number is not configured."},  // VI_ERROR_INTF_NUM_NCONFIG
    {-5079, static_cast<ViStatus>(0xBFFF00A6u), "The connection for the given session has been lost."},  // VI_ERROR_CONN_LOST
    {-5080, static_cast<ViStatus>(0xBFFF00A7u), "The remote machine does not exist or is not accepting any connections."},  // VI_ERROR_MACHINE_NAVAIL
    {-5081, static_cast<ViStatus>(0xBFFF00A8u), "Access to the resource or remote machine is denied. This is due to lack of sufficient privileges for the current user or machine."},  // VI_ERROR_NPERMISSION
};

}  // namespace

std::span<const StatusEntry> StatusTable() { return kStatuses; }

}  // namespace vorpel
