// "vorpel list": the instruments VISA offers, and which of them are this card.
#include "card_session.h"
#include "commands.h"
#include "console.h"

namespace vorpel::tool {

int RunList(Context& context) {
    const VisaCheck visa = CheckVisaLibrary(context.visa.path);
    if (!visa.ok) {
        ExplainVisaFailure(context.visa, visa);
        return kExitNoVisa;
    }
    const FoundResources found = FindInstruments(context.visa.path);
    if (!found.ok) {
        std::fprintf(Out(), "error: cannot list the instruments of %s: %s\n", context.visa.path.c_str(),
                     found.error.c_str());
        return kExitFailed;
    }
    std::fprintf(Out(), "%zu instrument(s) through %s:\n", found.names.size(), context.visa.path.c_str());
    for (const std::string& name : found.names) {
        // An open without reset only reads the identity.
        ViSession vi = VI_NULL;
        const ViStatus status = Vorpel_InitializeWithChannels(name.c_str(), "", VI_FALSE, 0, &vi);
        if (status != VI_SUCCESS) {
            std::fprintf(Out(), "  %-24s not usable: %ld %s\n", name.c_str(), static_cast<long>(status),
                         StatusText(status).c_str());
        } else {
            ViChar firmware[16] = {};
            const ViStatus read = Vorpel_GetVersion(vi, firmware);
            std::fprintf(Out(), "  %-24s Vorpel card, firmware %s\n", name.c_str(),
                         read == VI_SUCCESS ? firmware : "unreadable");
        }
        // The simulated card saves its state file at the close.
        if (vi != VI_NULL && !Check("close " + name, Vorpel_close(vi))) {
            context.closeFailed = true;
        }
    }
    return kExitOk;
}

}  // namespace vorpel::tool
