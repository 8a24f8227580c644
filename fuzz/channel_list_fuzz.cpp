// The channel-list parser on any text: it must stay inside its two flags,
// count what it selects, and select nothing unless the list is made of
// digits 0 to 7, commas, hyphens and colons (or is empty).
#include <cstdint>
#include <memory>
#include <string>

#include "frame/channel_list.h"
#include "fuzz_session.h"

using namespace vorpel;

namespace {

bool OnlyListCharacters(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '7') || c == ',' || c == '-' || c == ':')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto session = std::make_unique<DriverSession>();
    // The parser reads a C string: the text ends at the first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* list = text.c_str();
    const std::string seen(list);

    session->selectedCount = -7;
    session->selected = {9, 9};
    ParseChannelList(*session, list);

    const int flags = session->selected[0] + session->selected[1];
    fuzz::Require(session->selected[0] == 0 || session->selected[0] == 1, "flag 0 is 0 or 1");
    fuzz::Require(session->selected[1] == 0 || session->selected[1] == 1, "flag 1 is 0 or 1");
    fuzz::Require(session->selectedCount >= flags, "every selected channel is counted");
    fuzz::Require((session->selectedCount == 0) == (flags == 0), "a count without a channel, or the reverse");
    if (seen.empty()) {
        fuzz::Require(session->selectedCount == 2 && flags == 2, "the empty list selects both channels");
        return 0;
    }
    if (!OnlyListCharacters(seen)) {
        fuzz::Require(session->selectedCount == 0, "a list with a foreign character selects nothing");
    }
    // Every counted occurrence takes at least one character of the text.
    fuzz::Require(session->selectedCount <= static_cast<int32_t>(seen.size()), "count within the text");
    return 0;
}
