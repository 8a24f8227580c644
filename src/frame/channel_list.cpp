#include "frame/channel_list.h"

#include <climits>
#include <string_view>
#include <vector>

namespace vorpel {

namespace {

bool IsListCharacter(char c) { return (c >= '0' && c <= '7') || c == ',' || c == '-' || c == ':'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an optionally signed decimal number at text[pos] as a "%d"
// conversion would, saturating instead of overflowing. False when no digit
// follows.
bool ScanNumber(std::string_view text, size_t& pos, long long& number) {
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !IsDigit(text[p])) {
        return false;
    }
    long long value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        if (value < LLONG_MAX / 10) {
            value = value * 10 + (text[p] - '0');
        }
    }
    number = negative ? -value : value;
    pos = p;
    return true;
}

// The value "atoi" gives: the leading number, 0 when there is none.
long long LeadingNumber(std::string_view text) {
    size_t pos = 0;
    long long number = 0;
    return ScanNumber(text, pos, number) ? number : 0;
}

// Two numbers separated by `separator` at the start of the text ("%d:%d").
bool ScanRange(std::string_view text, char separator, long long& first, long long& last) {
    size_t pos = 0;
    if (!ScanNumber(text, pos, first) || pos >= text.size() || text[pos] != separator) {
        return false;
    }
    ++pos;
    return ScanNumber(text, pos, last);
}

// The channel numbers the list names, in order, one entry per occurrence.
std::vector<long long> NamedChannels(std::string_view text) {
    if (text.empty()) {
        return {0, 1};
    }
    for (char c : text) {
        if (!IsListCharacter(c)) {
            return {};
        }
    }
    if (text.size() == 1) {
        return {LeadingNumber(text)};
    }
    long long first = 0;
    long long last = 0;
    if (ScanRange(text, ':', first, last) || ScanRange(text, '-', first, last)) {
        if (first > last || first < 0 || last >= kChannelCount) {
            return {};
        }
        std::vector<long long> channels;
        for (long long c = first; c <= last; ++c) {
            channels.push_back(c);
        }
        return channels;
    }
    std::vector<long long> channels;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        if (comma > start) {  // empty pieces are skipped
            channels.push_back(LeadingNumber(text.substr(start, comma - start)));
        }
        start = comma + 1;
    }
    return channels;
}

}  // namespace

void ParseChannelList(DriverSession& session, const char* channelName) {
    session.selectedCount = 0;
    session.selected = {0, 0};
    if (channelName == nullptr) {
        return;
    }
    const std::vector<long long> channels = NamedChannels(channelName);
    // The card has two channels: a list naming any other number selects
    // nothing rather than half of what the caller meant.
    for (long long c : channels) {
        if (c < 0 || c >= kChannelCount) {
            return;
        }
    }
    for (long long c : channels) {
        session.selected[static_cast<size_t>(c)] = 1;
        ++session.selectedCount;
    }
}

int CheckChannelsOpened(const DriverSession& session) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(session, c) && session.opened[static_cast<size_t>(c)] == 0) {
            return 1;
        }
    }
    return 0;
}

int SetChannelRunState(DriverSession& session, int32_t state) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(session, c)) {
            session.channels[static_cast<size_t>(c)].runState = state;
        }
    }
    return 0;
}

}  // namespace vorpel
