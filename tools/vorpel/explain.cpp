#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "frame/status.h"
#include "units.h"

namespace vorpel::tool {

namespace {

// A status in decimal or 0x hex, as a signed number or as VISA writes its
// statuses, unsigned (0xBFFF0011 is -1073807343).
bool ParseStatus(const char* text, ViStatus& status) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > UINT32_MAX) {
        return false;
    }
    status = static_cast<ViStatus>(static_cast<uint32_t>(value));
    return true;
}

// The driver status a raw VISA status becomes, with the library's own
// mapping; `status` itself when it is no VISA status the driver knows.
ViStatus DriverStatusOf(ViStatus status) {
    const ViStatus mapped = MapVisaStatus(status);
    return mapped == VORPEL_ERROR_UNKNOWN ? status : mapped;
}

// One status: its text, and with `hint` what to try; false when the
// argument is not a number. A raw VISA status is shown with the driver
// status the library reports for it.
bool ExplainOne(const char* argument, bool hint) {
    ViStatus status = 0;
    if (!ParseStatus(argument, status)) {
        std::fprintf(Out(), "%s: not a status number\n", Echoed(argument).c_str());
        return false;
    }
    const ViStatus driverStatus = DriverStatusOf(status);
    const std::string text = StatusText(driverStatus);
    if (driverStatus != status) {
        std::fprintf(Out(), "%s: VISA status 0x%08lX, which the driver reports as %ld: %s\n", Echoed(argument).c_str(),
                     static_cast<unsigned long>(static_cast<uint32_t>(status)), static_cast<long>(driverStatus),
                     text.c_str());
    } else if (!text.empty()) {
        std::fprintf(Out(), "%ld: %s\n", static_cast<long>(status), text.c_str());
    } else if (const std::string negated = status > 0 ? StatusText(-status) : std::string(); !negated.empty()) {
        // Errors are negative; a number typed without its sign is most likely one.
        std::fprintf(Out(), "%ld: not a status of this driver; did you mean %ld: %s\n", static_cast<long>(status),
                     static_cast<long>(-status), negated.c_str());
    } else {
        std::fprintf(Out(), "%ld: not a status of this driver\n", static_cast<long>(status));
    }
    const char* suggestion = hint ? HintFor(driverStatus) : nullptr;
    if (suggestion != nullptr) {
        std::fprintf(Out(), "  try: %s\n", suggestion);
    }
    return true;
}

}  // namespace

int Explain(int count, char** statuses) {
    if (count == 0) {
        std::fprintf(Out(), "usage: vorpel explain STATUS...\n");
        return kExitUsage;
    }
    int result = kExitOk;
    for (int i = 0; i < count; ++i) {
        if (!ExplainOne(statuses[i], false)) {
            result = kExitUsage;
        }
    }
    return result;
}

int RunErrors(Context& context) {
    const std::vector<std::string>& operands = context.args.positionals;
    if (operands.empty()) {
        // Every status the driver returns, with its text.
        std::fprintf(Out(), "%8d  %s\n", 0, StatusText(VI_SUCCESS).c_str());
        for (ViStatus status = -1000; status >= -5100; --status) {
            const std::string text = StatusText(status);
            if (!text.empty()) {
                std::fprintf(Out(), "%8ld  %s\n", static_cast<long>(status), text.c_str());
            }
        }
        return kExitOk;
    }
    int result = kExitOk;
    for (const std::string& operand : operands) {
        if (!ExplainOne(operand.c_str(), true)) {
            result = kExitUsage;
        }
    }
    return result;
}

}  // namespace vorpel::tool
