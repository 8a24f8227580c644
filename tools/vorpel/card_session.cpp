#include "card_session.h"

#include <cstring>

#include "commands.h"
#include "console.h"
#include "frame/status.h"
#include "units.h"
#include "visa_setup.h"

namespace vorpel::tool {

namespace {

struct Hint {
    ViStatus status;
    const char* text;
};

constexpr Hint kHints[] = {
    {VORPEL_ERROR_CHANNEL_BUSY,
     "the channel is playing: stop it first (vorpel pulse --abort) or wait until it is done"},
    {VORPEL_ERROR_INVALID_VALUE, "check the values against the pulse timing model in include/vorpel.h"},
    {VORPEL_ERROR_DEVICE_NOT_FOUND,
     "check --resource: 'vorpel list' shows the instruments VISA offers and which are this card"},
    {VORPEL_ERROR_OPEN_FILE, "check the file's path and that it can be read"},
    {VORPEL_ERROR_TIME_RESOLUTION, "put the times on the card's grids (include/vorpel.h lists them)"},
    {VORPEL_ERROR_TIME_RELATION, "check the times against the pulse timing model in include/vorpel.h"},
    {VORPEL_ERROR_RESISTANCE_RANGE, "check the load (--load)"},
    {VORPEL_ERROR_VOLTAGE_RANGE, "lower the levels, or raise the load: the card's limit is on the open-circuit level"},
    {VORPEL_ERROR_TOO_MANY_POINTS, "use fewer points"},
    {VORPEL_ERROR_SHORT_PERIOD_VOLTAGE, "lower the levels or lengthen the period"},
    {VORPEL_ERROR_TRANSITION_TIME, "lengthen the edges"},
    {VORPEL_ERROR_NO_WAVEFORM, "build a waveform first (vorpel pulse or vorpel arb)"},
    {VORPEL_ERROR_COUNT_RANGE, "check the pulse count (--count)"},
    {VORPEL_ERROR_POWER_FAULT,
     "the card latched a power fault: 'vorpel info' shows the fault bits; check the load and the supply"},
    {VORPEL_ERROR_VISA_LIBRARY_NFOUND,
     "set --visa PATH or VORPEL_VISA_LIBRARY to a VISA library (or the simulated card's)"},
    {VORPEL_ERROR_VISA_RSRC_NFOUND, "check --resource: 'vorpel list' shows the instruments VISA offers"},
    {VORPEL_ERROR_VISA_INV_RSRC_NAME, "check --resource: 'vorpel list' shows the instruments VISA offers"},
    {VORPEL_ERROR_VISA_ALLOC, "close other sessions on the card (ten at most)"},
    {VORPEL_ERROR_VISA_RSRC_LOCKED,
     "another program is using the card (the simulated card: its state file); let it finish or stop it"},
    {VORPEL_ERROR_VISA_IO,
     "with the simulated card: check that VORPEL_SIM_STATE names a file that can be created and written, on a disk "
     "with room (the simulated card's line above says which)"},
    {VORPEL_ERROR_VISA_FILE_ACCESS,
     "with the simulated card: its state file was refused and left as it is (the line above names it and says why); "
     "remove it or set VORPEL_SIM_STATE to another file; --fresh-sim replaces a state file of a newer version"},
};

// What the simulated card's statuses about its state file mean, told with
// the file's name (its own line on standard error says why).
struct StateFileHint {
    ViStatus status;
    bool atClose;
    const char* before;  // the file's name goes between
    const char* after;
};

constexpr StateFileHint kStateFileHints[] = {
    {VORPEL_ERROR_VISA_FILE_ACCESS, false, "the simulated card refused its state file ",
     " and left it as it is (its line above says why): remove it or set VORPEL_SIM_STATE to another file; "
     "--fresh-sim replaces one saved by a newer version"},
    {VORPEL_ERROR_VISA_IO, false, "the simulated card cannot use its state file ", " (its line above says why)"},
    {VORPEL_ERROR_VISA_IO, true, "the simulated card could not save its state file ",
     " (its line above says why); the file keeps the last save"},
};

// "" when the status says nothing about the state file, or there is none.
std::string StateFileWhy(const Context& context, ViStatus status, bool atClose) {
    for (const StateFileHint& hint : kStateFileHints) {
        if (!context.simState.empty() && hint.status == status && hint.atClose == atClose) {
            return hint.before + context.simState + hint.after;
        }
    }
    return {};
}

// The session the command holds, whose refusals the reports explain: a
// command opens at most one.
ViSession g_openSession = VI_NULL;

}  // namespace

RefusalDetail ReadRefusalDetail(ViSession vi) {
    RefusalDetail detail;
    const ViStatus size = Vorpel_GetErrorDetail(vi, nullptr, nullptr, 0, nullptr);
    if (size <= 0) {
        return detail;
    }
    std::string text(static_cast<size_t>(size), '\0');
    ViStatus status = VI_SUCCESS;
    ViAttr attribute = 0;
    if (Vorpel_GetErrorDetail(vi, &status, &attribute, size, text.data()) != size) {
        return detail;
    }
    text.resize(std::strlen(text.c_str()));
    return {status, attribute, text};
}

namespace {

// The library's why of a refusal of the open session, "" when it has none
// for this status.
std::string LibraryWhy(ViStatus status) {
    if (g_openSession == VI_NULL || status == VI_SUCCESS) {
        return {};
    }
    return ExplainRefusal(ReadRefusalDetail(g_openSession), status);
}

}  // namespace

std::string StatusText(ViStatus status) {
    ViChar text[256] = {};
    Vorpel_StatusDesc(status, text);
    // The library's answer for a number without a text of its own.
    return text == std::string(kUnknownSystemErrorText) ? std::string() : std::string(text);
}

const char* HintFor(ViStatus status) {
    for (const Hint& hint : kHints) {
        if (hint.status == status) {
            return hint.text;
        }
    }
    return nullptr;
}

bool Check(const std::string& what, ViStatus status, const std::string& why) {
    if (status == VI_SUCCESS) {
        return true;
    }
    const std::string text = StatusText(status);
    std::fprintf(Out(), "error: %s: %ld %s\n", what.c_str(), static_cast<long>(status),
                 text.empty() ? "(not a status of this driver)" : text.c_str());
    const std::string told = why.empty() ? LibraryWhy(status) : why;
    if (!told.empty()) {
        std::fprintf(Out(), "  why: %s\n", told.c_str());
    } else if (const char* hint = HintFor(status)) {
        std::fprintf(Out(), "  try: %s\n", hint);
    }
    return false;
}

bool Report(const std::string& what, ViStatus status, const std::string& why) {
    if (status == VI_SUCCESS) {
        std::fprintf(Out(), "  %s: ok\n", what.c_str());
        return true;
    }
    return Check(what, status, why);
}

// A session is only ever held after Open, which keeps the context.
CardSession::~CardSession() {
    if (vi_ == VI_NULL) {
        return;
    }
    g_openSession = VI_NULL;
    CheckClose(*context_, Vorpel_close(vi_));
}

void CheckClose(Context& context, ViStatus status) {
    if (!Check("close", status, StateFileWhy(context, status, true))) {
        context.closeFailed = true;
    }
}

int CardSession::Open(Context& context, bool reset) {
    context_ = &context;
    const VisaCheck visa = CheckVisaLibrary(context.visa.path);
    if (!visa.ok) {
        ExplainVisaFailure(context.visa, visa);
        return kExitNoVisa;
    }
    ViSession vi = VI_NULL;
    const ViStatus status =
        Vorpel_InitializeWithChannels(context.resource.c_str(), "", reset ? VI_TRUE : VI_FALSE, 0, &vi);
    // A bring-up that fails leaves the session open: it is closed all the same.
    vi_ = vi;
    g_openSession = vi;
    if (!Check("open " + Echoed(context.resource) + (reset ? " with reset" : ""), status,
               StateFileWhy(context, status, false))) {
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace vorpel::tool
