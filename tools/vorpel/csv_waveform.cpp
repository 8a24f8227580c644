#include "csv_waveform.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "units.h"

namespace vorpel::tool {

namespace {

constexpr size_t kMaxPoints = 1024;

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
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool LooksLikeHeader(const std::vector<std::string_view>& fields) {
    return !ParseQuantity(fields[0], Quantity::Time).ok;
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
            return "marker \"" + std::string(fields[2]) + "\": expected 0 or 1";
        }
        point.marker = marker == "1";
    }
    return {};
}

}  // namespace

LoadedWaveform ParseWaveformCsv(std::string_view text, const std::string& name) {
    LoadedWaveform result;
    int lineNumber = 0;
    bool sawContent = false;
    auto fail = [&](const std::string& message) {
        result.points.clear();
        result.error = name + ":" + std::to_string(lineNumber) + ": " + message;
        return result;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        if (!sawContent) {
            sawContent = true;
            if (LooksLikeHeader(fields)) {
                continue;
            }
        }
        WaveformPoint point;
        const std::string problem = ParsePoint(fields, point);
        if (!problem.empty()) {
            return fail(problem);
        }
        if (result.points.empty() && point.time != 0.0) {
            return fail("the first point must be at time 0, found " + FormatTime(point.time));
        }
        if (!result.points.empty() && point.time <= result.points.back().time) {
            return fail("time " + FormatTime(point.time) + " is not after the previous point's " +
                        FormatTime(result.points.back().time) + " (times must increase)");
        }
        if (result.points.size() == kMaxPoints) {
            return fail("more than " + std::to_string(kMaxPoints) + " points");
        }
        result.points.push_back(point);
    }
    if (result.points.size() < 2) {
        result.error = name + ": needs at least 2 points, found " + std::to_string(result.points.size());
        result.points.clear();
        return result;
    }
    result.ok = true;
    return result;
}

LoadedWaveform LoadWaveformCsv(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        LoadedWaveform result;
        result.error = path + ": cannot open: " + std::strerror(errno);
        return result;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return ParseWaveformCsv(content.str(), path);
}

}  // namespace vorpel::tool
