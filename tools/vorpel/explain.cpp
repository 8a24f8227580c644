#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "card_session.h"
#include "commands.h"
#include "console.h"

namespace vorpel::tool {

namespace {

bool ParseStatus(const char* text, ViStatus& status) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || value < -2147483647L - 1 || value > 2147483647L) {
        return false;
    }
    status = static_cast<ViStatus>(value);
    return true;
}

// One status: its text, and with `hint` what to try; false when the
// argument is not a number.
bool ExplainOne(const char* argument, bool hint) {
    ViStatus status = 0;
    if (!ParseStatus(argument, status)) {
        std::fprintf(Out(), "%s: not a status number\n", argument);
        return false;
    }
    const char* text = StatusText(status);
    std::fprintf(Out(), "%ld: %s\n", static_cast<long>(status), text != nullptr ? text : "not a status of this driver");
    const char* suggestion = hint ? HintFor(status) : nullptr;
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
        std::fprintf(Out(), "%8d  %s\n", 0, StatusText(VI_SUCCESS));
        for (ViStatus status = -1000; status >= -5100; --status) {
            if (const char* text = StatusText(status)) {
                std::fprintf(Out(), "%8ld  %s\n", static_cast<long>(status), text);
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
