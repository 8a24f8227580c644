#pragma once
// Register-level model of the generator card. By default every register
// reads back the last value written to it (0 before any write); a test or a
// scenario can make registers read-only with a value it sets, or make them
// never read back what was written. The output-busy bit and the output's run
// time are the card's own; the pattern player (pattern_player.h) reads what
// the output plays from the card's memories.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

class Card;
class StateReader;
class StateWriter;

// A part of the card with behaviour behind some of its registers (a flash
// behind a transfer window, a status latch, a converter). It sees every
// driver write after the card has stored it, and may answer reads.
class CardPart {
public:
    virtual ~CardPart() = default;
    // The word a read of `offset` returns, or nullopt to leave the read to
    // the card (and to the parts after this one).
    virtual std::optional<uint32_t> Read(const Card& card, uint32_t offset) const;
    virtual void Written(Card& card, uint32_t offset, uint32_t value);
    // What the part holds while the card stays powered, for the saved state
    // (state_image.h); logs of what it did are not state and start empty.
    // LoadState reads what SaveState wrote into a part as it powers up, and
    // is false for bytes that do not make a part of this kind.
    virtual void SaveState(StateWriter& out) const;
    virtual bool LoadState(StateReader& in);
};

inline constexpr uint16_t kManufacturerId = 45;
inline constexpr uint16_t kModelCode = 0x301A;

// Registers the card gives a meaning beyond storage.
inline constexpr uint32_t kSwitchDefaultsRegister = 0x6001A0;  // byte per channel, read only
inline constexpr uint32_t kRelayWordRegisters[2] = {0x50008, 0x60000};
inline constexpr uint32_t kRunControlRegister = 0x600028;  // bit 0 start, bit 1 stop
inline constexpr uint32_t kRelayStrobeBit = 0x80000000u;
inline constexpr uint32_t kRelayEngageBit = 0x4;
inline constexpr uint32_t kStartStrobeBit = 0x1;
inline constexpr uint32_t kStopStrobeBit = 0x2;
inline constexpr uint32_t kBusyStatusRegister = 0x600188;  // shared by both channels
inline constexpr uint32_t kOutputBusyBit = 0x1;

// The analog stage between the output converter and the connector: the
// converter's volts u leave the card as (u - b) / k (open circuit).
struct AnalogStage {
    double k = 1.0;
    double b = 0.0;
};

// The load a channel sees until told otherwise: nothing connected.
inline constexpr double kOpenCircuitOhms = std::numeric_limits<double>::infinity();

// The output converter's level registers of each channel. From power-on
// until the driver writes them they hold mid-scale, the code of 0 V.
inline constexpr uint32_t kZeroLevelRegisters[2] = {0x600068, 0x60006C};
inline constexpr uint32_t kBaseLevelRegisters[2] = {0x60003C, 0x600054};

class Card {
public:
    explicit Card(std::string resourceName);

    const std::string& ResourceName() const { return resourceName_; }

    // Identity reported through VI_ATTR_MANF_ID / VI_ATTR_MODEL_CODE.
    void SetIdentity(uint16_t manufacturer, uint16_t model);
    uint16_t Manufacturer() const { return manufacturer_; }
    uint16_t Model() const { return model_; }

    // What a 32-bit read of BAR0 at offset returns now.
    uint32_t Read(uint32_t offset) const;
    // A 32-bit write to BAR0 as the driver makes it.
    void Write(uint32_t offset, uint32_t value);

    // Sets the register's content as the card itself would (status bits,
    // measurement words). Writes by the driver still overwrite it unless the
    // register is read-only.
    void SetRegister(uint32_t offset, uint32_t value);
    // The register always reads `value`; driver writes are recorded as the
    // last written value but do not change what it reads.
    void SetReadOnly(uint32_t offset, uint32_t value);
    // The register never reads back what was written: reads give `readValue`.
    void SetNeverReadsBack(uint32_t offset, uint32_t readValue = 0);
    // The last value the driver wrote to the register, if it ever did.
    std::optional<uint32_t> LastWritten(uint32_t offset) const;

    // The switch byte of a channel (0 or 1) as the card's switch-defaults
    // register reports it: byte 0 for channel 0, byte 1 for channel 1. The
    // register is read only; the driver copies the byte into relay words.
    void SetSwitchDefault(int channel, uint8_t switchByte);
    uint8_t SwitchDefault(int channel) const;

    // Whether a channel's output relay is closed. A relay word takes effect
    // when it is written with its strobe bit set; the relay then closes when
    // the word's engage bit (bit 2) is set and opens when it is clear.
    bool RelayOn(int channel) const;

    // Pulses seen on the run-control word: a write that sets the start or
    // stop bit after a write that had it clear.
    int StartStrobes() const { return startStrobes_; }
    int StopStrobes() const { return stopStrobes_; }

    // The card's clock in nanoseconds, set by its owner before each access
    // (the card has no clock of its own to read). Only the output's run time
    // depends on it.
    void SetTimeNs(uint64_t nowNs) { nowNs_ = nowNs; }
    uint64_t TimeNs() const { return nowNs_; }

    // Whether the output is playing: a start strobe starts it (again, if it
    // was playing), a stop strobe stops it, and it stops by itself once
    // max(1, channel 0's sequence count) passes of the longer channel's
    // sequence have elapsed on the card's clock. Both channels share it, as
    // they share the strobe word. A write that raises both strobes stops.
    bool Running() const;
    // When the running output will finish by itself, on the card's clock;
    // 0 when it is not running.
    uint64_t FinishTimeNs() const { return running_ ? finishNs_ : 0; }

    // Bit 0 of the busy-status register reads 1 while the output is running
    // or while the busy bit is held here, whatever the output does. Its
    // other bits read as stored (driver writes, SetRegister). A fixed read
    // (SetReadOnly, SetNeverReadsBack) pins the whole word, bit 0 included.
    void HoldBusy(bool hold) { holdBusy_ = hold; }
    bool BusyHeld() const { return holdBusy_; }

    // The analog stage of a channel in one range (40 V range or 10 V range);
    // a stage with k zero, either value not finite or a channel other than 0
    // or 1 is refused (false).
    bool SetAnalogStage(int channel, bool range40, double k, double b);
    AnalogStage Stage(int channel, bool range40) const;
    // The load connected to a channel's output in ohms, behind the card's
    // 50 ohm source; the pattern player reports volts across it. Infinity
    // is an open circuit (the default). NaN, zero (a short the output stage
    // is not made to drive), a negative value or a channel other than 0 or
    // 1 is refused (false).
    bool SetLoad(int channel, double ohms);
    double Load(int channel) const;

    // Everything the card holds while it stays powered: registers, fixed
    // reads, relays, the output's run on the card's clock, analog stages,
    // loads and every part's own state. LoadState is for a card fresh from
    // its constructor (with the same parts) and is false for bytes that do
    // not make such a card; the card is then to be thrown away.
    void SaveState(StateWriter& out) const;
    bool LoadState(StateReader& in);

    // The parts the card is built with (card_parts.cpp) come first; a test
    // may add its own. FindPart gives the first part of a type.
    void AddPart(std::unique_ptr<CardPart> part);
    template <typename Part>
    Part* FindPart() const {
        for (const auto& part : parts_) {
            if (auto* found = dynamic_cast<Part*>(part.get())) {
                return found;
            }
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<CardPart>> parts_;
    std::string resourceName_;
    uint16_t manufacturer_ = kManufacturerId;
    uint16_t model_ = kModelCode;
    // Hashed: a download touches some ten thousand registers, each several
    // times.
    std::unordered_map<uint32_t, uint32_t> registers_;
    std::unordered_map<uint32_t, uint32_t> fixedReads_;  // read-only and never-read-back registers
    std::unordered_map<uint32_t, uint32_t> lastWritten_;
    bool relayOn_[2] = {false, false};
    int startStrobes_ = 0;
    int stopStrobes_ = 0;

    // Starts the output from the sequence now in the card's memories.
    void StartOutput();

    uint64_t nowNs_ = 0;
    bool running_ = false;
    uint64_t finishNs_ = 0;
    bool holdBusy_ = false;
    AnalogStage stages_[2][2] = {};  // [channel][range40]
    double loadOhms_[2] = {kOpenCircuitOhms, kOpenCircuitOhms};
};

// Adds the parts every simulated card has (card_parts.cpp).
void AddStandardParts(Card& card);

}  // namespace sim
