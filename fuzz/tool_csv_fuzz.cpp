// The tool's waveform CSV reader on any text. What it accepts must be a
// waveform the tool can hand on: 2 to 1024 finite points from time 0 with
// increasing times in lines of at most 256 characters; what it refuses
// names the file in a short message and keeps no points.
// An accepted waveform written back as plain CSV must read back the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "csv_waveform.h"
#include "fuzz_session.h"

using namespace vorpel;
using namespace vorpel::tool;

namespace {

std::string Written(const LoadedWaveform& waveform) {
    std::string text = "time,level,marker\n";
    for (const WaveformPoint& point : waveform.points) {
        char line[96];
        std::snprintf(line, sizeof line, "%.17g,%.17g,%d\n", point.time, point.level, point.marker ? 1 : 0);
        text += line;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LoadedWaveform loaded = ParseWaveformCsv(text, "wave.csv");
    fuzz::Require(loaded.ok == loaded.error.empty(), "an error message exactly when refused");
    if (!loaded.ok) {
        fuzz::Require(loaded.points.empty(), "a refused file keeps no points");
        fuzz::Require(loaded.error.rfind("wave.csv:", 0) == 0, "a refusal names the file");
        // Tokens are echoed cut short, so no input makes a long message.
        fuzz::Require(loaded.error.size() <= 200, "a refusal is one short line");
        return 0;
    }
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        const size_t end = std::min(text.find('\n', lineStart), text.size());
        fuzz::Require(end - lineStart <= kMaxCsvLineChars, "an accepted file has no overlong line");
        lineStart = end + 1;
    }
    fuzz::Require(loaded.points.size() >= 2 && loaded.points.size() <= 1024, "2 to 1024 points");
    fuzz::Require(loaded.points.front().time == 0.0, "the first point is at time 0");
    for (size_t i = 0; i < loaded.points.size(); ++i) {
        fuzz::Require(std::isfinite(loaded.points[i].time) && std::isfinite(loaded.points[i].level), "finite points");
        fuzz::Require(i == 0 || loaded.points[i].time > loaded.points[i - 1].time, "times increase");
    }
    const LoadedWaveform again = ParseWaveformCsv(Written(loaded), "again.csv");
    fuzz::Require(again.ok, "a written waveform reads back");
    fuzz::Require(again.points.size() == loaded.points.size(), "as many points read back");
    for (size_t i = 0; i < again.points.size(); ++i) {
        fuzz::Require(again.points[i].time == loaded.points[i].time && again.points[i].level == loaded.points[i].level &&
                          again.points[i].marker == loaded.points[i].marker,
                      "the same points read back");
    }
    return 0;
}
