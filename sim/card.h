#pragma once
// Register-level model of the generator card. By default every register
// reads back the last value written to it (0 before any write); a test or a
// scenario can make registers read-only with a value it sets, or make them
// never read back what was written.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sim {

inline constexpr uint16_t kManufacturerId = 45;
inline constexpr uint16_t kModelCode = 0x301A;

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

private:
    std::string resourceName_;
    uint16_t manufacturer_ = kManufacturerId;
    uint16_t model_ = kModelCode;
    std::map<uint32_t, uint32_t> registers_;
    std::map<uint32_t, uint32_t> fixedReads_;  // read-only and never-read-back registers
    std::map<uint32_t, uint32_t> lastWritten_;
};

}  // namespace sim
