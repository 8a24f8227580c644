#include "csv_waveform.h"

#include "input_file.h"
#include "units.h"

namespace vorpel::tool {

namespace {

// What spreadsheets put before UTF-8 text; a mark, not part of the header
// or the first point.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line = line.substr(comma + 1);
    }
}

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool LooksLikeHeader(const std::vector<std::string_view>& fields) {
    return !ParseQuantity(fields[0], Quantity::Time).ok;
}

// A time written without a unit, of a second or more.
bool BareSeconds(std::string_view text, double seconds) {
    const std::string_view trimmed = Trim(text);
    const char last = trimmed.empty() ? '\0' : trimmed.back();
    return seconds >= 1.0 && ((last >= '0' && last <= '9') || last == '.');
}

// One data line into a point; an empty string when it is sound.
std::string ParsePoint(const std::vector<std::string_view>& fields, WaveformPoint& point) {
    if (fields.size() < 2) {
        return "expected time,level[,marker], found " + std::to_string(fields.size()) + " column";
    }
    if (fields.size() > 3) {
        return "expected time,level[,marker], found " + std::to_string(fields.size()) + " columns";
    }
    const ParsedNumber time = ParseQuantity(fields[0], Quantity::Time);
    if (!time.ok) {
        return "time " + time.error;
    }
    const ParsedNumber level = ParseQuantity(fields[1], Quantity::Voltage);
    if (!level.ok) {
        return "level " + level.error;
    }
    point.time = time.value;
    point.level = level.value;
    point.marker = false;
    if (fields.size() == 3) {
        const std::string_view marker = Trim(fields[2]);
        if (marker != "0" && marker != "1") {
            return "marker " + Quoted(fields[2]) + ": expected 0 or 1";
        }
        point.marker = marker == "1";
    }
    return {};
}

}  // namespace

bool WaveformCsvParser::Fail(const std::string& message) {
    result_.points.clear();
    result_.error = name_ + ":" + std::to_string(lineNumber_) + ": " + message;
    return false;
}

bool WaveformCsvParser::AddLine(std::string_view text) {
    if (!result_.error.empty()) {
        return false;
    }
    ++lineNumber_;
    // No text holds a NUL: this is a binary file (or UTF-16 text), and a
    // NUL would cut short any message that quoted it.
    if (text.find('\0') != std::string_view::npos) {
        return Fail("a NUL byte: a binary file, not CSV text");
    }
    // Checked with the mark still on: the line a splitter cut short is
    // still too long without it.
    if (text.size() > kMaxCsvLineChars) {
        return Fail("line longer than " + std::to_string(kMaxCsvLineChars) + " characters");
    }
    if (lineNumber_ == 1 && text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    const std::string_view line = Trim(text);
    if (line.empty() || line[0] == '#') {
        return true;
    }
    const std::vector<std::string_view> fields = SplitFields(line);
    if (!sawContent_) {
        sawContent_ = true;
        if (LooksLikeHeader(fields)) {
            return true;
        }
    }
    WaveformPoint point;
    const std::string problem = ParsePoint(fields, point);
    if (!problem.empty()) {
        return Fail(problem);
    }
    std::vector<WaveformPoint>& points = result_.points;
    if (points.empty() && point.time != 0.0) {
        return Fail("the first point must be at time 0, found " + FormatTime(point.time));
    }
    if (!points.empty() && point.time <= points.back().time) {
        return Fail("time " + FormatTime(point.time) + " is not after the previous point's " +
                    FormatTime(points.back().time) + " (times must increase)");
    }
    if (points.size() == kMaxWaveformPoints) {
        return Fail("more than " + std::to_string(kMaxWaveformPoints) + " points");
    }
    if (result_.bareSeconds.empty() && BareSeconds(fields[0], point.time)) {
        result_.bareSeconds = std::string(Trim(fields[0]));
    }
    points.push_back(point);
    return true;
}

LoadedWaveform WaveformCsvParser::Finish() {
    if (result_.error.empty() && result_.points.size() < 2) {
        result_.error = name_ + ": needs at least 2 points, found " + std::to_string(result_.points.size());
        result_.points.clear();
    }
    result_.ok = result_.error.empty();
    return result_;
}

LoadedWaveform ParseWaveformCsv(std::string_view text, const std::string& name) {
    WaveformCsvParser parser(name);
    const std::function<bool(std::string_view)> line = [&parser](std::string_view l) { return parser.AddLine(l); };
    LineSplitter lines(kMaxCsvLineChars, line);
    if (lines.Feed(text)) {
        lines.Finish();
    }
    return parser.Finish();
}

LoadedWaveform LoadWaveformCsv(const std::string& path) {
    WaveformCsvParser parser(path);
    const std::string unreadable =
        ReadInputLines(path, kMaxCsvLineChars, [&parser](std::string_view line) { return parser.AddLine(line); });
    if (!unreadable.empty()) {
        LoadedWaveform result;
        result.error = unreadable;
        return result;
    }
    return parser.Finish();
}

}  // namespace vorpel::tool
