#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "frame/status_table.h"

namespace vorpel::tool {

namespace {

// The text the library gives for a status. The table is the library's own,
// built into the tool, so the two never disagree.
const char* TextOf(ViStatus status) {
    if (status == VI_SUCCESS) {
        return "Success.";
    }
    for (const StatusEntry& entry : StatusTable()) {
        if (entry.code == status) {
            return entry.message;
        }
    }
    return nullptr;
}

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

}  // namespace

int Explain(int count, char** statuses) {
    if (count == 0) {
        std::printf("usage: vorpel explain STATUS...\n");
        return 2;
    }
    int result = 0;
    for (int i = 0; i < count; ++i) {
        ViStatus status = 0;
        if (!ParseStatus(statuses[i], status)) {
            std::printf("%s: not a status number\n", statuses[i]);
            result = 2;
            continue;
        }
        const char* text = TextOf(status);
        std::printf("%ld: %s\n", static_cast<long>(status), text != nullptr ? text : "not a status of this driver");
    }
    return result;
}

}  // namespace vorpel::tool
