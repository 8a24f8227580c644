// "vorpel measure": the card's own measurements.
#include "card_session.h"
#include "commands.h"
#include "console.h"

namespace vorpel::tool {

int RunMeasure(Context& context) {
    CardSession card;
    if (const int failed = card.Open(context, context.args.Has("reset")); failed != kExitOk) {
        return failed;
    }
    const ViSession vi = card.Handle();
    for (const char* channel : {"0", "1"}) {
        ViReal64 volts = 0.0;
        if (!Check(std::string("measure channel ") + channel, Vorpel_GetADCValue(vi, channel, &volts))) {
            return kExitFailed;
        }
        std::fprintf(Out(), "channel %s output   %.4f V\n", channel, volts);
    }
    ViReal64 values[5] = {};
    if (!Check("read the board converters",
               Vorpel_ReadAdcValues(vi, &values[0], &values[1], &values[2], &values[3], &values[4]))) {
        return kExitFailed;
    }
    std::fprintf(Out(), "board converters   %.4f %.4f %.4f %.4f %.4f\n", values[0], values[1], values[2], values[3],
                 values[4]);
    return kExitOk;
}

}  // namespace vorpel::tool
