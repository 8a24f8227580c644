// "vorpel arb": arbitrary linear waveforms from CSV files, played as a
// sequence with repeat counts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "card_session.h"
#include "command_support.h"
#include "commands.h"
#include "console.h"
#include "csv_waveform.h"
#include "interrupt_watch.h"
#include "refusal_hints.h"
#include "waveform_view.h"

namespace vorpel::tool {

namespace {

// "--repeat 3,1,2": one count per file; missing: 1 each.
bool ReadRepeats(const ParsedArgs& args, size_t files, std::vector<ViInt32>& repeats) {
    repeats.assign(files, 1);
    const std::string* text = args.Value("repeat");
    if (text == nullptr) {
        return true;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text->find(',', start);
        parts.push_back(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (parts.size() != files) {
        std::fprintf(Out(), "error: --repeat gives %zu count(s) for %zu file(s)\n", parts.size(), files);
        return false;
    }
    for (size_t i = 0; i < files; ++i) {
        const ParsedCount count = ParseCount(parts[i], INT32_MIN, INT32_MAX);
        if (!count.ok) {
            std::fprintf(Out(), "error: --repeat %s\n", count.error.c_str());
            return false;
        }
        repeats[i] = static_cast<ViInt32>(count.value);
    }
    return true;
}

void Fill(const std::vector<WaveformPoint>& points, ArbLineWaveform& waveform) {
    waveform = ArbLineWaveform{};
    waveform.PointCount = static_cast<ViInt32>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        waveform.Points[i].Time = points[i].time;
        waveform.Points[i].Level = points[i].level;
        waveform.Points[i].Marker = points[i].marker ? 1 : 0;
    }
}

}  // namespace

int RunArb(Context& context) {
    const ParsedArgs& args = context.args;
    const std::vector<std::string>& files = args.positionals;
    if (files.empty()) {
        std::fprintf(Out(), "error: vorpel arb needs at least one CSV file (see vorpel arb --help)\n");
        return kExitUsage;
    }
    int64_t channel = 0;
    double load = 0.0;
    std::vector<ViInt32> repeats;
    if (!CountOption(args, "channel", 0, 1, 0, channel) ||
        !QuantityOption(args, "load", Quantity::Resistance, 1e6, load) || !ReadRepeats(args, files.size(), repeats)) {
        return kExitUsage;
    }
    // Every file is read and checked before the card is opened.
    std::vector<LoadedWaveform> loaded;
    double seconds = 0.0;
    for (size_t i = 0; i < files.size(); ++i) {
        loaded.push_back(LoadWaveformCsv(files[i]));
        if (!loaded.back().ok) {
            std::fprintf(Out(), "error: %s\n", loaded.back().error.c_str());
            return kExitUsage;
        }
        seconds += loaded.back().points.back().time * repeats[i];
    }
    // Watched from before the open to after the close: a signal during the
    // wait ends it with the session closed and the output playing on.
    std::optional<InterruptWatch> interrupts;
    if (args.Has("run")) {
        interrupts.emplace();
    }
    CardSession card;
    if (const int failed = card.Open(context, !args.Has("no-reset")); failed != kExitOk) {
        return failed;
    }
    const ViSession vi = card.Handle();
    const std::string ch = std::to_string(channel);
    if (args.Has("no-reset")) {
        WarnBuildWithoutReset("arb");
    }
    if (!Check("output mode arbitrary", Vorpel_ConfigureOutputMode(vi, ch.c_str(), VORPEL_VAL_OUTPUT_MODE_ALWG)) ||
        !Check("load", Vorpel_ConfigureOutputImpedance(vi, ch.c_str(), load))) {
        return kExitFailed;
    }
    std::vector<ViInt32> handles;
    auto waveform = std::make_unique<ArbLineWaveform>();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::vector<WaveformPoint>& points = loaded[i].points;
        Fill(points, *waveform);
        ViInt32 handle = -1;
        const ViStatus stored = Vorpel_CreateArbLineWaveform(vi, ch.c_str(), waveform.get(), &handle);
        std::string why = stored == VI_SUCCESS ? std::string() : ExplainRefusal(ReadRefusalDetail(vi), stored);
        if (const std::string& bare = loaded[i].bareSeconds;
            !why.empty() && !bare.empty() &&
            (stored == VORPEL_ERROR_TRANSITION_TIME || stored == VORPEL_ERROR_TIME_RESOLUTION)) {
            // As with an option: a bare number is seconds, and a time of
            // seconds in a waveform is more likely a slip for a smaller unit.
            const std::string typed = bare.size() > kEchoedChars ? bare.substr(0, kEchoedChars) : bare;
            why += "; times without a unit are seconds (" + typed + " is read as " + typed + " s): did you mean " +
                   typed + "ns, " + typed + "us or " + typed + "ms?";
        }
        if (!Report("store " + files[i] + " (" + std::to_string(points.size()) + " points)", stored,
                    why.empty() ? why : files[i] + ": " + why)) {
            return kExitFailed;
        }
        handles.push_back(handle);
    }
    const ViStatus sequenced = Vorpel_CreateArbLineSequence(vi, ch.c_str(), handles.data(), repeats.data(),
                                                            static_cast<ViInt32>(handles.size()));
    if (!Report("sequence of " + std::to_string(handles.size()) + " on channel " + ch, sequenced) ||
        !Report("download channel " + ch, Vorpel_CommitWithChannels(vi, ch.c_str()))) {
        return kExitFailed;
    }
    if (interrupts) {
        if (const int ended =
                ExitStatusAfter(StartAndWait(context, vi, static_cast<int>(channel), seconds, &*interrupts));
            ended != kExitOk) {
            return ended;
        }
    }
    PlotCaption caption;
    caption.title = "vorpel arb: channel " + ch + ", " + std::to_string(files.size()) +
                    (files.size() == 1 ? " waveform" : " waveforms in sequence");
    caption.marker = {true, "marked points (CSV marker 1)"};
    for (size_t i = 0; i < files.size(); ++i) {
        caption.patterns.push_back({std::filesystem::path(files[i]).filename().string(), repeats[i]});
    }
    const bool shown = ShowWaveform(context, vi, static_cast<int>(channel), caption);
    return shown ? kExitOk : kExitFailed;
}

}  // namespace vorpel::tool
