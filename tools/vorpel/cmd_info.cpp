// "vorpel info": what the card and the library are, and how the card is.
#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "units.h"
#include "visa_setup.h"

namespace vorpel::tool {

int RunInfo(Context& context) {
    ViChar library[16] = {};
    Vorpel_GetLibVersion(library);
    std::fprintf(Out(), "library         %s\nVISA            %s (%s)\nresource        %s\n", library,
                 context.visa.path.c_str(), context.visa.reason.c_str(), Echoed(context.resource).c_str());
    CardSession card;
    if (const int failed = card.Open(context, context.args.Has("reset")); failed != kExitOk) {
        return failed;
    }
    const ViSession vi = card.Handle();
    ViChar firmware[16] = {};
    ViReal64 temperatures[2] = {};
    ViUInt32 bit0 = 0, bit1 = 0;
    ViUInt8 faults = 0;
    if (!Check("read the firmware version", Vorpel_GetVersion(vi, firmware)) ||
        !Check("read the temperatures", Vorpel_GetTemprature(vi, temperatures)) ||
        !Check("read the voltage monitor", Vorpel_GetVoltMonitorValue(vi, &bit0, &bit1)) ||
        !Check("read the fault latch", Vorpel_ErrorDetection(vi, &faults))) {
        return kExitFailed;
    }
    std::fprintf(Out(), "firmware        %s\n", firmware);
    std::fprintf(Out(), "temperatures    %.1f C, %.1f C\n", temperatures[0], temperatures[1]);
    std::fprintf(Out(), "voltage monitor bit0 %u, bit1 %u\n", bit0, bit1);
    std::fprintf(Out(), "fault bits      %u%s\n", static_cast<unsigned>(faults),
                 faults != 0 ? " (a power fault was latched; the latch is cleared now)" : " (none)");
    // Read on the card itself: this session did not start what may be
    // playing, so the library does not know of it.
    const std::optional<bool> busy = OutputBusy(context.visa.path, context.resource);
    std::fprintf(Out(), "output          %s\n",
                 !busy   ? "unknown (the busy-status word could not be read)"
                 : *busy ? "playing (started earlier; vorpel pulse --abort stops it)"
                         : "idle");
    return kExitOk;
}

}  // namespace vorpel::tool
