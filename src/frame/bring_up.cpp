// The hardware bring-up of an open with a non-zero reset argument.
#include "frame/call_frame.h"
#include "frame/open_close.h"
#include "output/run_strobe.h"

namespace vorpel {

namespace {

// Every failure of the bring-up ends here: the step's status becomes the
// session's last error and the open's result. It takes driver statuses only;
// a step that returns a raw VISA status maps it once before handing it over.
ViStatus FailBringUp(DriverSession& session, ViStatus status) { return RecordError(session, status); }

}  // namespace

ViStatus BringUpAtOpen(DriverSession& session, ViSession vi, ViConstString channelName) {
    // Whatever the card was playing stops before its output stage is set up.
    ViStatus status = RunStrobe(session, 0);
    if (status != VI_SUCCESS) {
        return FailBringUp(session, status);
    }
    // The channels of the open end in their default configuration.
    status = Vorpel_ResetWithChannels(vi, channelName);
    if (status != VI_SUCCESS) {
        return FailBringUp(session, status);
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
