#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "units.h"

namespace vorpel::tool {

namespace {

constexpr double kWidth = 800;
constexpr double kHeight = 360;
constexpr double kLeft = 80;
constexpr double kRight = 20;
constexpr double kTop = 40;
constexpr double kBottom = 50;

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct Frame {
    double t0, t1, v0, v1;
    double X(double t) const { return kLeft + (t - t0) / (t1 - t0) * (kWidth - kLeft - kRight); }
    double Y(double v) const { return kTop + (v1 - v) / (v1 - v0) * (kHeight - kTop - kBottom); }
};

Frame FrameOf(const std::vector<PlotSegment>& segments) {
    Frame f{0.0, 0.0, 0.0, 0.0};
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
        svg += "<line x1=\"" + x + "\" y1=\"" + Fixed(kTop) + "\" x2=\"" + x + "\" y2=\"" + Fixed(kHeight - kBottom) +
               "\"/>\n";
        labels += "<text x=\"" + x + "\" y=\"" + Fixed(kHeight - kBottom + 18) + "\" text-anchor=\"middle\">" +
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
    svg += "<text x=\"" + Fixed((kLeft + kWidth - kRight) / 2) + "\" y=\"" + Fixed(kHeight - 10) +
           "\" text-anchor=\"middle\">time</text>\n";
    svg += "<text x=\"16\" y=\"" + Fixed((kTop + kHeight - kBottom) / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " +
           Fixed((kTop + kHeight - kBottom) / 2) + ")\">" + Escaped(levelAxis) + "</text>\n</g>\n";
    svg += "<rect x=\"" + Fixed(kLeft) + "\" y=\"" + Fixed(kTop) + "\" width=\"" + Fixed(kWidth - kLeft - kRight) +
           "\" height=\"" + Fixed(kHeight - kTop - kBottom) + "\" fill=\"none\" stroke=\"#333\"/>\n";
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

std::string RenderSvg(const std::vector<PlotSegment>& segments, const std::string& title,
                      const std::string& levelAxis) {
    const Frame f = FrameOf(segments);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(kWidth) + "\" height=\"" + Fixed(kHeight) +
           "\" viewBox=\"0 0 " + Fixed(kWidth) + " " + Fixed(kHeight) + "\">\n";
    svg += "<title>" + Escaped(title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + Fixed(kLeft) + "\" y=\"24\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#111\">" +
           Escaped(title) + "</text>\n";
    svg += "<g class=\"markers\" fill=\"#f0a030\" fill-opacity=\"0.25\">\n";
    for (const PlotSegment& s : segments) {
        if (s.marker) {
            svg += "<rect x=\"" + Fixed(f.X(s.start)) + "\" y=\"" + Fixed(kTop) + "\" width=\"" +
                   Fixed(std::max(f.X(s.start + s.duration) - f.X(s.start), 0.5)) + "\" height=\"" +
                   Fixed(kHeight - kTop - kBottom) + "\"/>\n";
        }
    }
    svg += "</g>\n";
    Axes(svg, f, levelAxis);
    svg += "<g class=\"trace\" stroke=\"#1060c0\" stroke-width=\"2\" stroke-linecap=\"round\">\n";
    for (const PlotSegment& s : segments) {
        svg += "<line class=\"segment\" x1=\"" + Fixed(f.X(s.start)) + "\" y1=\"" + Fixed(f.Y(s.startVolts)) +
               "\" x2=\"" + Fixed(f.X(s.start + s.duration)) + "\" y2=\"" + Fixed(f.Y(s.endVolts)) + "\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace vorpel::tool
