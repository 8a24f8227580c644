// Arbitrary linear waveforms from any bytes, through the exports a caller
// uses: Vorpel_CreateArbLineWaveform with whole records (raw, or points on
// and off the card's time grid), a sequence over the handles (and handles
// that name nothing), now and then a commit that downloads it to the
// simulated card, a waveform copied back and handles removed.
#include <cstdint>
#include <cstring>
#include <memory>

#include "attributes/attribute_record.h"
#include "fuzz_session.h"
#include "vorpel.h"

using namespace vorpel;

namespace {

enum Flags : uint8_t {
    kSecondChannel = 1,
    kRawRecords = 2,
    kCommit = 4,
    kDurations = 8,
    kIncrements = 16,
    kImpedance = 32,
};

constexpr int kMaxWaveforms = 4;

// Points on the 10 ns grid with small level steps, so that many records
// pass the checks and reach the sequence and the download.
void StructuredRecord(fuzz::Input& input, uint8_t flags, ArbLineWaveform& waveform) {
    const uint8_t shape = input.Byte();
    waveform.PointCount = shape < 250 ? 2 + shape % 40 : input.Int32();
    waveform.TimeMode = (flags & kDurations) != 0 ? 1 : 0;
    waveform.LevelMode = (flags & kIncrements) != 0 ? 1 : 0;
    const int points = waveform.PointCount > 0 && waveform.PointCount <= VORPEL_MAX_WAVEFORM_POINTS
                           ? waveform.PointCount
                           : VORPEL_MAX_WAVEFORM_POINTS;
    double time = 0.0;
    for (int p = 0; p < points && input.Left() > 0; ++p) {
        ArbLinePoint& point = waveform.Points[p];
        const uint8_t step = input.Byte();
        const double delta = step < 240 ? 1e-8 * (2 + step % 16) : 1e-9 * step;  // some off the grid
        time = p == 0 ? 0.0 : time + delta;
        point.Time = waveform.TimeMode != 0 ? (p == 0 ? 0.0 : delta) : time;
        point.Level = 0.05 * static_cast<int8_t>(input.Byte());
        point.Marker = static_cast<ViUInt16>(input.Byte() & 1);
    }
}

// The record as bytes: header fields and points straight from the input.
void RawRecord(fuzz::Input& input, ArbLineWaveform& waveform) {
    waveform.Reserved = static_cast<ViUInt32>(input.Int32());
    waveform.PointCount = input.Int32();
    waveform.LevelMode = static_cast<ViUInt32>(input.Int32());
    waveform.TimeMode = static_cast<ViUInt32>(input.Int32());
    const size_t bytes = input.Left() < sizeof waveform.Points ? input.Left() : sizeof waveform.Points;
    std::memcpy(waveform.Points, input.Rest(), bytes);
    input.Skip(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzSession& session = fuzz::Session();
    fuzz::Input input(data, size);
    const uint8_t flags = input.Byte();
    const int channel = (flags & kSecondChannel) != 0 ? 1 : 0;
    const char* list = channel == 0 ? "0" : "1";
    ChannelContext& context = session.record.channels[static_cast<size_t>(channel)];
    if ((flags & kImpedance) != 0) {
        Vorpel_ConfigureOutputImpedance(session.vi, list, input.Real());
    }

    static const auto waveform = std::make_unique<ArbLineWaveform>();
    ViInt32 handles[kMaxWaveforms] = {-1, -1, -1, -1};
    const int count = 1 + input.Byte() % kMaxWaveforms;
    for (int w = 0; w < count; ++w) {
        std::memset(waveform.get(), 0, sizeof *waveform);
        if ((flags & kRawRecords) != 0) {
            RawRecord(input, *waveform);
        } else {
            StructuredRecord(input, flags, *waveform);
        }
        ViInt32 handle = -9;
        const ViStatus status = Vorpel_CreateArbLineWaveform(session.vi, list, waveform.get(), &handle);
        fuzz::Require(status != VI_SUCCESS || (handle >= 0 && handle < 100), "a stored waveform has a slot handle");
        fuzz::Require(status == VI_SUCCESS || handle == -9, "a refused waveform leaves the handle alone");
        handles[w] = status == VI_SUCCESS ? handle : input.Int32();
    }

    ViInt32 repeats[kMaxWaveforms];
    for (ViInt32& repeat : repeats) {
        const uint8_t r = input.Byte();
        repeat = r < 250 ? r % 4 : input.Int32();
    }
    const uint8_t sequenceByte = input.Byte();
    const ViInt32 sequenceCount = sequenceByte < 250 ? sequenceByte % (kMaxWaveforms + 1) : input.Int32();
    // A count beyond the arrays is refused before they are read; it is passed
    // only when the library must refuse it.
    const bool countFits = sequenceCount <= kMaxWaveforms;
    const ViStatus built = Vorpel_CreateArbLineSequence(session.vi, list, handles, repeats,
                                                        countFits ? sequenceCount : 101 + (sequenceCount & 0xFF));
    fuzz::Require(countFits || built != VI_SUCCESS, "more than 100 entries are refused");
    if (built == VI_SUCCESS && sequenceCount > 0) {
        fuzz::Require(context.PatternCount == sequenceCount, "the sequence has one pattern per entry");
    }
    if (built == VI_SUCCESS && (flags & kCommit) != 0) {
        Vorpel_CommitWithChannels(session.vi, list);
    }

    static const auto copy = std::make_unique<ArbLineWaveform>();
    Vorpel_GetPulseWaveform(session.vi, list, input.Int32(), copy.get());
    Vorpel_RemoveArbLineWaveform(session.vi, list, handles, input.Byte() % (kMaxWaveforms + 1));

    // What this input left behind goes, so the next input starts the same.
    for (ChannelContext& each : session.record.channels) {
        ClearPatternStore(each.arbLineStore);
        each.PatternCount = 0;
        each.attributes = InitialAttributeRecords();
        each.runState = 1;
    }
    session.record.lastErrorCode = 0;
    session.visa.ClearTrace();
    return 0;
}
