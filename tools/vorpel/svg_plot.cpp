#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "units.h"

namespace vorpel::tool {

namespace {

constexpr double kWidth = 800;
constexpr double kLeft = 80;
constexpr double kRight = 20;
constexpr double kPlotHeight = 270;
constexpr double kTitleLine = 18;  // one line of the title, 14 px text
constexpr double kBelow = 76;      // under the plot: time labels, "time", the legend
// About what one title line holds at 14 px between the margins.
constexpr size_t kTitleChars = 90;
constexpr const char* kShade = "fill=\"#f0a030\" fill-opacity=\"0.25\"";

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Lines of at most `width` characters, broken at a space: rather after a
// ';' or before a '(' (between the title's clauses), else after a ',',
// else anywhere past half the line. A word longer than a line keeps its own.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (rest.size() > width && width >= 2) {
        size_t cut = rest.find(' ', width);
        int best = -1;
        for (size_t i = width / 2; i <= width; ++i) {
            if (rest[i] != ' ') {
                continue;
            }
            const bool clause = rest[i - 1] == ';' || (i + 1 < rest.size() && rest[i + 1] == '(');
            const int rank = clause ? 2 : rest[i - 1] == ',' ? 1 : 0;
            if (rank >= best) {
                best = rank;
                cut = i;
            }
        }
        if (cut == std::string_view::npos) {
            break;
        }
        lines.emplace_back(rest.substr(0, cut));
        rest = rest.substr(cut + 1);
    }
    lines.emplace_back(rest);
    return lines;
}

struct Frame {
    double t0, t1, v0, v1;
    double top;  // the plot area's upper edge: below the title's lines
    double bottom() const { return top + kPlotHeight; }
    double X(double t) const { return kLeft + (t - t0) / (t1 - t0) * (kWidth - kLeft - kRight); }
    double Y(double v) const { return top + (v1 - v) / (v1 - v0) * kPlotHeight; }
};

Frame FrameOf(const std::vector<PlotSegment>& segments, double top) {
    Frame f{0.0, 0.0, 0.0, 0.0, top};
    for (const PlotSegment& s : segments) {
        f.t1 = std::max(f.t1, s.start + s.duration);
        f.v0 = std::min({f.v0, s.startVolts, s.endVolts});
        f.v1 = std::max({f.v1, s.startVolts, s.endVolts});
    }
    if (f.t1 <= f.t0) {
        f.t1 = f.t0 + 1e-6;
    }
    // Room above and below the trace, and a visible span for a flat one.
    const double span = std::max(f.v1 - f.v0, 1.0);
    f.v0 -= span * 0.1;
    f.v1 += span * 0.1;
    return f;
}

void Axes(std::string& svg, const Frame& f, const std::string& levelAxis) {
    svg += "<g class=\"grid\" stroke=\"#ddd\" stroke-width=\"1\">\n";
    std::string labels;
    for (const double t : AxisTicks(f.t0, f.t1, 8)) {
        const std::string x = Fixed(f.X(t));
        svg +=
            "<line x1=\"" + x + "\" y1=\"" + Fixed(f.top) + "\" x2=\"" + x + "\" y2=\"" + Fixed(f.bottom()) + "\"/>\n";
        labels += "<text x=\"" + x + "\" y=\"" + Fixed(f.bottom() + 18) + "\" text-anchor=\"middle\">" +
                  Escaped(FormatTime(t)) + "</text>\n";
    }
    for (const double v : AxisTicks(f.v0, f.v1, 6)) {
        const std::string y = Fixed(f.Y(v));
        svg += "<line x1=\"" + Fixed(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Fixed(kWidth - kRight) + "\" y2=\"" + y +
               "\"/>\n";
        labels += "<text x=\"" + Fixed(kLeft - 6) + "\" y=\"" + Fixed(f.Y(v) + 4) + "\" text-anchor=\"end\">" +
                  Escaped(FormatVolts(v)) + "</text>\n";
    }
    svg += "</g>\n<g class=\"labels\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n" + labels;
    const std::string middle = Fixed(f.top + kPlotHeight / 2);
    svg += "<text x=\"" + Fixed((kLeft + kWidth - kRight) / 2) + "\" y=\"" + Fixed(f.bottom() + 36) +
           "\" text-anchor=\"middle\">time</text>\n";
    svg += "<text x=\"16\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " + middle + ")\">" +
           Escaped(levelAxis) + "</text>\n</g>\n";
    svg += "<rect x=\"" + Fixed(kLeft) + "\" y=\"" + Fixed(f.top) + "\" width=\"" + Fixed(kWidth - kLeft - kRight) +
           "\" height=\"" + Fixed(kPlotHeight) + "\" fill=\"none\" stroke=\"#333\"/>\n";
}

struct Stretch {
    double start, end;
};

// Where the marker is at its active level, neighbouring segments joined
// into one stretch so a window reads as one band.
std::vector<Stretch> ActiveStretches(const std::vector<PlotSegment>& segments, const MarkerKey& key) {
    std::vector<Stretch> stretches;
    for (const PlotSegment& s : segments) {
        if (s.marker != key.active) {
            continue;
        }
        const double end = s.start + s.duration;
        if (!stretches.empty() && std::fabs(s.start - stretches.back().end) <= 1e-9 * std::fabs(end) + 1e-18) {
            stretches.back().end = std::max(stretches.back().end, end);
        } else {
            stretches.push_back({s.start, end});
        }
    }
    return stretches;
}

// A dashed line where each pattern after the first starts, and each named
// pattern's label with its repeat count at the top of its stretch (labels
// of neighbours alternate between two rows so short ones stay readable).
void Parts(std::string& svg, const Frame& f, const std::vector<PlotPart>& parts) {
    if (parts.empty()) {
        return;
    }
    svg += "<g class=\"parts\" font-family=\"sans-serif\" font-size=\"11\" fill=\"#555\" stroke-width=\"1\">\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string x = Fixed(f.X(parts[i].start));
        if (i > 0) {
            svg += "<line class=\"boundary\" x1=\"" + x + "\" y1=\"" + Fixed(f.top) + "\" x2=\"" + x + "\" y2=\"" +
                   Fixed(f.bottom()) + "\" stroke=\"#555\" stroke-dasharray=\"4 3\"/>\n";
        }
        if (!parts[i].name.empty()) {
            svg += "<text class=\"part\" x=\"" + Fixed(f.X(parts[i].start) + 4) + "\" y=\"" +
                   Fixed(f.top + 14 + 13 * static_cast<double>(i % 2)) + "\">" + Escaped(PartLabel(parts[i])) +
                   "</text>\n";
        }
    }
    svg += "</g>\n";
}

}  // namespace

std::vector<double> AxisTicks(double low, double high, int wanted) {
    std::vector<double> ticks;
    if (!(high > low) || wanted < 1 || !std::isfinite(low) || !std::isfinite(high)) {
        return ticks;
    }
    const double rough = (high - low) / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10.0;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (rough <= factor * power) {
            step = factor * power;
            break;
        }
    }
    for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9; k += 1.0) {
        // Exact zero rather than -1e-22 so that labels read "0".
        ticks.push_back(std::fabs(k) < 0.5 ? 0.0 : k * step);
    }
    return ticks;
}

std::string RenderSvg(const std::vector<PlotSegment>& segments, const std::vector<PlotPart>& parts,
                      const PlotText& text) {
    const std::vector<std::string> titleLines = Wrapped(text.title, kTitleChars);
    const Frame f = FrameOf(segments, 12 + kTitleLine * static_cast<double>(titleLines.size()));
    const double height = f.bottom() + kBelow;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(kWidth) + "\" height=\"" + Fixed(height) +
           "\" viewBox=\"0 0 " + Fixed(kWidth) + " " + Fixed(height) + "\">\n";
    svg += "<title>" + Escaped(text.title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<g class=\"heading\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#111\">\n";
    for (size_t i = 0; i < titleLines.size(); ++i) {
        svg += "<text x=\"" + Fixed(kLeft) + "\" y=\"" + Fixed(22 + kTitleLine * static_cast<double>(i)) + "\">" +
               Escaped(titleLines[i]) + "</text>\n";
    }
    svg += "</g>\n";
    const bool shaded = SpreadOf(segments, text.marker) == MarkerSpread::Partly;
    svg += std::string("<g class=\"markers\" ") + kShade + ">\n";
    for (const Stretch& a : shaded ? ActiveStretches(segments, text.marker) : std::vector<Stretch>{}) {
        svg += "<rect x=\"" + Fixed(f.X(a.start)) + "\" y=\"" + Fixed(f.top) + "\" width=\"" +
               Fixed(std::max(f.X(a.end) - f.X(a.start), 0.5)) + "\" height=\"" + Fixed(kPlotHeight) + "\"/>\n";
    }
    svg += "</g>\n";
    Axes(svg, f, text.levelAxis);
    Parts(svg, f, parts);
    svg += "<g class=\"trace\" stroke=\"#1060c0\" stroke-width=\"2\" stroke-linecap=\"round\">\n";
    for (const PlotSegment& s : segments) {
        svg += "<line class=\"segment\" x1=\"" + Fixed(f.X(s.start)) + "\" y1=\"" + Fixed(f.Y(s.startVolts)) +
               "\" x2=\"" + Fixed(f.X(s.start + s.duration)) + "\" y2=\"" + Fixed(f.Y(s.endVolts)) + "\"/>\n";
    }
    svg += "</g>\n";
    // The legend under the time axis: a swatch of the shading when there
    // is shading, and the words either way.
    const double y = f.bottom() + 62;
    svg += "<g class=\"legend\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
    double x = kLeft;
    if (shaded) {
        svg += "<rect class=\"swatch\" x=\"" + Fixed(x) + "\" y=\"" + Fixed(y - 10) + "\" width=\"16\" height=\"12\" " +
               kShade + " stroke=\"#f0a030\"/>\n";
        x += 22;
    }
    svg += "<text x=\"" + Fixed(x) + "\" y=\"" + Fixed(y) + "\">" +
           Escaped(MarkerLegend(segments, text.marker, "shaded")) + "</text>\n</g>\n</svg>\n";
    return svg;
}

}  // namespace vorpel::tool
