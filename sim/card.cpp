#include "card.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pattern_player.h"
#include "saturating.h"
#include "state_bytes.h"

namespace sim {

namespace {

constexpr uint32_t kChannel0SequenceCount = 0x600034;

int ByteShift(int channel) { return channel == 0 ? 0 : 8; }

size_t ChannelIndex(int channel) { return channel == 0 ? 0u : 1u; }

// Sorted, so one card always saves as the same bytes.
void SaveWords(StateWriter& out, const std::unordered_map<uint32_t, uint32_t>& words) {
    std::vector<std::pair<uint32_t, uint32_t>> sorted(words.begin(), words.end());
    std::sort(sorted.begin(), sorted.end());
    out.U32(static_cast<uint32_t>(sorted.size()));
    for (const auto& [offset, value] : sorted) {
        out.U32(offset);
        out.U32(value);
    }
}

void LoadWords(StateReader& in, std::unordered_map<uint32_t, uint32_t>& words) {
    const uint32_t count = in.Count(8);
    words.clear();
    words.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = in.U32();
        words[offset] = in.U32();
    }
}

int LoadCounter(StateReader& in) {
    const uint32_t value = in.U32();
    if (value > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        in.Refuse();
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<uint32_t> CardPart::Read(const Card& /*card*/, uint32_t /*offset*/) const { return std::nullopt; }

void CardPart::Written(Card& /*card*/, uint32_t /*offset*/, uint32_t /*value*/) {}

void CardPart::SaveState(StateWriter& /*out*/) const {}

bool CardPart::LoadState(StateReader& /*in*/) { return true; }

Card::Card(std::string resourceName) : resourceName_(std::move(resourceName)) {
    // The switch defaults come from the card's own configuration; the
    // driver can read them but never change them.
    SetReadOnly(kSwitchDefaultsRegister, 0);
    for (size_t c = 0; c < 2; ++c) {
        SetRegister(kZeroLevelRegisters[c], kZeroVoltCode);
        SetRegister(kBaseLevelRegisters[c], kZeroVoltCode);
    }
    AddStandardParts(*this);
}

void Card::AddPart(std::unique_ptr<CardPart> part) { parts_.push_back(std::move(part)); }

void Card::SetIdentity(uint16_t manufacturer, uint16_t model) {
    manufacturer_ = manufacturer;
    model_ = model;
}

uint32_t Card::Read(uint32_t offset) const {
    if (auto fixed = fixedReads_.find(offset); fixed != fixedReads_.end()) {
        return fixed->second;
    }
    for (const auto& part : parts_) {
        if (const std::optional<uint32_t> word = part->Read(*this, offset)) {
            return *word;
        }
    }
    auto reg = registers_.find(offset);
    const uint32_t stored = reg == registers_.end() ? 0u : reg->second;
    if (offset == kBusyStatusRegister) {
        // The card drives the busy bit itself; what was stored there is lost.
        const bool busy = holdBusy_ || Running();
        return (stored & ~kOutputBusyBit) | (busy ? kOutputBusyBit : 0u);
    }
    return stored;
}

void Card::Write(uint32_t offset, uint32_t value) {
    const auto previous = lastWritten_.find(offset);
    const uint32_t before = previous == lastWritten_.end() ? 0u : previous->second;
    bool startRises = false;
    bool stopRises = false;
    if (offset == kRunControlRegister) {
        startRises = (value & kStartStrobeBit) != 0 && (before & kStartStrobeBit) == 0;
        stopRises = (value & kStopStrobeBit) != 0 && (before & kStopStrobeBit) == 0;
        startStrobes_ += startRises ? 1 : 0;
        stopStrobes_ += stopRises ? 1 : 0;
    }
    for (size_t c = 0; c < 2; ++c) {
        if (offset == kRelayWordRegisters[c] && (value & kRelayStrobeBit) != 0) {
            relayOn_[c] = (value & kRelayEngageBit) != 0;
        }
    }
    lastWritten_[offset] = value;
    // Stored even under a fixed read, which Read consults first: the write
    // reached the card but changes nothing the driver can see.
    registers_[offset] = value;
    // After storing: the strobe word also holds channel 0's time-base bit,
    // which the output plays with.
    if (startRises) {
        StartOutput();
    }
    if (stopRises) {
        running_ = false;
    }
    for (const auto& part : parts_) {
        part->Written(*this, offset, value);
    }
}

void Card::StartOutput() {
    // Both channels start together; the run lasts as long as the longer one.
    uint64_t passTicks = 0;
    for (int channel = 0; channel < 2; ++channel) {
        passTicks = std::max(passTicks, PlayChannel(*this, channel).passTicks);
    }
    const uint64_t passes = std::max<uint64_t>(1, Read(kChannel0SequenceCount));
    const uint64_t ticks = SaturatingMultiply(passTicks, passes);
    // 2.5 ns per tick, rounded up so the output never finishes early.
    const uint64_t halfNs = SaturatingMultiply(ticks, 5);
    const uint64_t runNs = halfNs == std::numeric_limits<uint64_t>::max() ? halfNs : halfNs / 2 + halfNs % 2;
    running_ = true;
    finishNs_ = SaturatingAdd(nowNs_, runNs);
}

bool Card::Running() const { return running_ && nowNs_ < finishNs_; }

void Card::SetRegister(uint32_t offset, uint32_t value) {
    // The card owns what a fixed register reads, so changing its content
    // changes that fixed value (a status word moving on, say).
    if (auto fixed = fixedReads_.find(offset); fixed != fixedReads_.end()) {
        fixed->second = value;
        return;
    }
    registers_[offset] = value;
}

void Card::SetReadOnly(uint32_t offset, uint32_t value) { fixedReads_[offset] = value; }

void Card::SetNeverReadsBack(uint32_t offset, uint32_t readValue) { fixedReads_[offset] = readValue; }

std::optional<uint32_t> Card::LastWritten(uint32_t offset) const {
    auto written = lastWritten_.find(offset);
    if (written == lastWritten_.end()) {
        return std::nullopt;
    }
    return written->second;
}

void Card::SetSwitchDefault(int channel, uint8_t switchByte) {
    const int shift = ByteShift(channel);
    const uint32_t word = Read(kSwitchDefaultsRegister) & ~(0xFFu << shift);
    SetRegister(kSwitchDefaultsRegister, word | (static_cast<uint32_t>(switchByte) << shift));
}

uint8_t Card::SwitchDefault(int channel) const {
    return static_cast<uint8_t>((Read(kSwitchDefaultsRegister) >> ByteShift(channel)) & 0xFFu);
}

bool Card::RelayOn(int channel) const { return relayOn_[ChannelIndex(channel)]; }

bool Card::SetAnalogStage(int channel, bool range40, double k, double b) {
    if ((channel != 0 && channel != 1) || k == 0.0 || !std::isfinite(k) || !std::isfinite(b)) {
        return false;
    }
    stages_[ChannelIndex(channel)][range40 ? 1 : 0] = AnalogStage{k, b};
    return true;
}

AnalogStage Card::Stage(int channel, bool range40) const { return stages_[ChannelIndex(channel)][range40 ? 1 : 0]; }

bool Card::SetLoad(int channel, double ohms) {
    // NaN fails the comparison and is refused with the rest.
    if ((channel != 0 && channel != 1) || !(ohms > 0.0)) {
        return false;
    }
    loadOhms_[ChannelIndex(channel)] = ohms;
    return true;
}

double Card::Load(int channel) const { return loadOhms_[ChannelIndex(channel)]; }

void Card::SaveState(StateWriter& out) const {
    out.U32(manufacturer_);
    out.U32(model_);
    SaveWords(out, registers_);
    SaveWords(out, fixedReads_);
    SaveWords(out, lastWritten_);
    for (const bool on : relayOn_) {
        out.Bool(on);
    }
    out.U32(static_cast<uint32_t>(startStrobes_));
    out.U32(static_cast<uint32_t>(stopStrobes_));
    // The finish time is on the card's clock, which the saved state keeps
    // going (state_image.h), so the output finishes when it would have.
    out.Bool(running_);
    out.U64(finishNs_);
    out.Bool(holdBusy_);
    for (const auto& ranges : stages_) {
        for (const AnalogStage& stage : ranges) {
            out.F64(stage.k);
            out.F64(stage.b);
        }
    }
    for (const double ohms : loadOhms_) {
        out.F64(ohms);
    }
    out.U32(static_cast<uint32_t>(parts_.size()));
    for (const auto& part : parts_) {
        StateWriter partOut;
        part->SaveState(partOut);
        out.Blob(partOut.Bytes());
    }
}

bool Card::LoadState(StateReader& in) {
    const uint32_t manufacturer = in.U32();
    const uint32_t model = in.U32();
    if (manufacturer > 0xFFFFu || model > 0xFFFFu) {
        return false;
    }
    SetIdentity(static_cast<uint16_t>(manufacturer), static_cast<uint16_t>(model));
    LoadWords(in, registers_);
    LoadWords(in, fixedReads_);
    LoadWords(in, lastWritten_);
    for (bool& on : relayOn_) {
        on = in.Bool();
    }
    startStrobes_ = LoadCounter(in);
    stopStrobes_ = LoadCounter(in);
    running_ = in.Bool();
    finishNs_ = in.U64();
    holdBusy_ = in.Bool();
    // Through the setters, so a stage or load the card refuses from a test
    // is refused from a file too.
    for (int channel = 0; channel < 2; ++channel) {
        for (const bool range40 : {false, true}) {
            const double k = in.F64();
            const double b = in.F64();
            if (!SetAnalogStage(channel, range40, k, b)) {
                return false;
            }
        }
    }
    for (int channel = 0; channel < 2; ++channel) {
        if (!SetLoad(channel, in.F64())) {
            return false;
        }
    }
    if (in.U32() != parts_.size()) {
        return false;
    }
    for (const auto& part : parts_) {
        StateReader partIn(in.Blob());
        if (!in.Ok() || !part->LoadState(partIn) || !partIn.Finished()) {
            return false;
        }
    }
    return in.Ok();
}

}  // namespace sim
