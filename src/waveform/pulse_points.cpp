#include "waveform/pulse_points.h"

#include <algorithm>
#include <cstring>

#include "waveform/tolerance.h"

namespace vorpel {

namespace {

// The piece of the pulse that ends at a regular point; a window point cut in
// before that point takes its level from this piece.
enum class Piece { kBase, kLeadingRamp, kTop, kTrailingRamp };

class PulsePointWriter {
public:
    PulsePointWriter(const PulseParameters& pulse, const SwitchWindow& window, ArbLineWaveform& out)
        : pulse_(pulse),
          window_(window),
          out_(out),
          idle_(window.enabled ? window.idleMarker : uint16_t{1}),
          active_(static_cast<uint16_t>(1 - idle_)),
          leadingRamp_(kRampPerEdge * pulse.leadingEdge),
          trailingRamp_(kRampPerEdge * pulse.trailingEdge) {}

    double LeadingRamp() const { return leadingRamp_; }
    double TrailingRamp() const { return trailingRamp_; }

    void EmitFirst() { Emit(0.0, pulse_.base, idle_); }

    void EmitRegular(double t, double level, Piece piece) {
        if (window_.enabled) {
            if (!startEmitted_ && Exceeds(t, window_.start)) {
                Emit(window_.start, LevelOn(piece, window_.start), active_);
                startEmitted_ = true;
            }
            if (!endEmitted_ && Exceeds(t, window_.end)) {
                Emit(window_.end, LevelOn(piece, window_.end), idle_);
                endEmitted_ = true;
            }
        }
        Emit(t, level, (startEmitted_ && !endEmitted_) ? active_ : idle_);
    }

    int Count() const { return count_; }

private:
    double LevelOn(Piece piece, double x) const {
        const double B = pulse_.base;
        const double P = pulse_.level;
        switch (piece) {
            case Piece::kLeadingRamp:
                return B + (P - B) * (x - pulse_.delay) / leadingRamp_;
            case Piece::kTop:
                return P;
            case Piece::kTrailingRamp:
                return B + (P - B) * (pulse_.delay + pulse_.width + trailingRamp_ - x) / trailingRamp_;
            case Piece::kBase:
                break;
        }
        return B;
    }

    void Emit(double t, double level, uint16_t marker) {
        if (count_ >= kMaxPoints) {
            return;  // a pulse has at most 8 points; never reached
        }
        ArbLinePoint& point = out_.Points[count_++];
        point.Time = t;
        point.Level = level;
        point.Marker = marker;
    }

    const PulseParameters& pulse_;
    const SwitchWindow& window_;
    ArbLineWaveform& out_;
    const uint16_t idle_;
    const uint16_t active_;
    const double leadingRamp_;
    const double trailingRamp_;
    int count_ = 0;
    bool startEmitted_ = false;
    bool endEmitted_ = false;
};

void DropPoint(ArbLineWaveform& list, int index) {
    const int count = list.PointCount;
    std::memmove(&list.Points[index], &list.Points[index + 1],
                 static_cast<size_t>(count - index - 1) * sizeof(ArbLinePoint));
    list.Points[count - 1] = ArbLinePoint{};
    list.PointCount = count - 1;
}

}  // namespace

void BuildPulsePoints(const PulseParameters& pulse, double period, const SwitchWindow& window, ArbLineWaveform& out) {
    out = ArbLineWaveform{};
    PulsePointWriter writer(pulse, window, out);
    const double B = pulse.base;
    const double P = pulse.level;
    const double D = pulse.delay;
    const double trailingEnd = D + pulse.width + writer.TrailingRamp();

    writer.EmitFirst();
    if (Exceeds(D, 0.0)) {
        writer.EmitRegular(D, B, Piece::kBase);
    }
    if (CompareWithTolerance(P - B) != 0) {
        writer.EmitRegular(D + writer.LeadingRamp(), P, Piece::kLeadingRamp);
        writer.EmitRegular(D + pulse.width, P, Piece::kTop);
        writer.EmitRegular(trailingEnd, B, Piece::kTrailingRamp);
    } else {
        writer.EmitRegular(trailingEnd, B, Piece::kBase);
    }
    writer.EmitRegular(period, B, Piece::kBase);
    out.PointCount = writer.Count();
    RemoveDuplicateTimes(out);
}

double InterpolateLevel(double t, const ArbLineWaveform& list) {
    const int count = std::clamp<int>(list.PointCount, 0, kMaxPoints);
    for (int i = 0; i < count; ++i) {
        const ArbLinePoint& point = list.Points[i];
        const int order = CompareWithTolerance(point.Time - t);
        if (order == 0) {
            return point.Level;
        }
        if (order == 1) {
            if (i == 0) {
                return point.Level;  // t lies before the list; it starts at time 0
            }
            const ArbLinePoint& previous = list.Points[i - 1];
            if (CompareWithTolerance(point.Level - previous.Level) == 0) {
                return point.Level;
            }
            return previous.Level + (point.Level - previous.Level) * (t - previous.Time) / (point.Time - previous.Time);
        }
    }
    return 0.0;
}

void RemoveDuplicateTimes(ArbLineWaveform& list) {
    list.PointCount = std::clamp<int>(list.PointCount, 0, kMaxPoints);
    int j = 1;
    while (j < list.PointCount) {
        if (list.Points[j].Time - list.Points[j - 1].Time < kTolerance) {
            DropPoint(list, j - 1);
            if (j > 1) {
                --j;
            }
        } else {
            ++j;
        }
    }
}

void MergeDoublePulse(const ArbLineWaveform& primary, const ArbLineWaveform& additional, ArbLineWaveform& out) {
    const int primaryCount = std::clamp<int>(primary.PointCount, 0, kMaxPoints);
    const int additionalCount = std::clamp<int>(additional.PointCount, 0, kMaxPoints);
    int count = 0;
    auto take = [&](const ArbLinePoint& point) {
        if (count >= kMaxPoints) {
            return;
        }
        ArbLinePoint& merged = out.Points[count++];
        merged = ArbLinePoint{};
        merged.Time = point.Time;
        merged.Marker = point.Marker;
        merged.Level = InterpolateLevel(point.Time, additional) + InterpolateLevel(point.Time, primary);
    };
    int i = 0;
    int j = 0;
    while (i < primaryCount && j < additionalCount) {
        const int order = CompareWithTolerance(primary.Points[i].Time - additional.Points[j].Time);
        if (order == 1) {
            take(additional.Points[j++]);
        } else if (order == 0) {
            take(additional.Points[j++]);
            ++i;
        } else {
            take(primary.Points[i++]);
        }
    }
    while (i < primaryCount) {
        take(primary.Points[i++]);
    }
    while (j < additionalCount) {
        take(additional.Points[j++]);
    }
    out.PointCount = count;
}

}  // namespace vorpel
