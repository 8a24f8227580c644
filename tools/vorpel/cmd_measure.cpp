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
    // The card names its board values only by the converter word each is
    // read from; so does the tool (the third is channel 0's monitor word).
    const char* const words[5] = {"0x0C0000", "0x0C0008", "0x0D0000", "0x0E0000", "0x0E0008"};
    for (int i = 0; i < 5; ++i) {
        std::fprintf(Out(), "board converter %d (word %s)   %.4f\n", i + 1, words[i], values[i]);
    }
    return kExitOk;
}

}  // namespace vorpel::tool
