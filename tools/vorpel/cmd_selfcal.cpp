// "vorpel selfcal": calibrates a channel against the card's own monitor.
#include "card_session.h"
#include "command_support.h"
#include "commands.h"
#include "console.h"

namespace vorpel::tool {

int RunSelfCal(Context& context) {
    int64_t channel = 0;
    if (!CountOption(context.args, "channel", 0, 1, 0, channel)) {
        return kExitUsage;
    }
    CardSession card;
    if (const int failed = card.Open(context, true); failed != kExitOk) {
        return failed;
    }
    const ViSession vi = card.Handle();
    const std::string ch = std::to_string(channel);
    const bool ok = Report("self-calibrate channel " + ch, Vorpel_SelfCalibration(vi, ch.c_str()));
    if (ok) {
        std::fprintf(Out(),
                     "stored in the card's calibration flash; it takes effect at the next device reset or "
                     "external-calibration open\n");
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace vorpel::tool
