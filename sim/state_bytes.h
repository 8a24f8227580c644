#pragma once
// The byte layer of the simulated card's saved state: fixed-width numbers
// little-endian whatever the machine, texts and blobs with their length in
// front. The reader never trusts a length: a count that the bytes left
// cannot hold fails the read before anything is allocated, and once a read
// has failed every later one fails too, so a loader may read a whole record
// and check once.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

class StateWriter {
public:
    void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void Bool(bool value) { U8(value ? 1 : 0); }
    void U32(uint32_t value) { Little(value, 4); }
    void U64(uint64_t value) { Little(value, 8); }
    // Bit for bit, so infinity (an open circuit) and every other value
    // come back exactly.
    void F64(double value) { U64(std::bit_cast<uint64_t>(value)); }
    void Blob(std::string_view bytes) {
        U64(bytes.size());
        bytes_.append(bytes);
    }

    const std::string& Bytes() const { return bytes_; }

private:
    void Little(uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            U8(static_cast<uint8_t>(value >> (8 * i)));
        }
    }

    std::string bytes_;
};

class StateReader {
public:
    explicit StateReader(std::string_view bytes) : bytes_(bytes) {}

    bool Ok() const { return ok_; }
    // Whether every byte was read, and read well: a record with bytes left
    // over is not one this build wrote.
    bool Finished() const { return ok_ && bytes_.empty(); }
    size_t Left() const { return bytes_.size(); }

    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    // 0 or 1; any other byte is a damaged record.
    bool Bool() {
        const uint8_t value = U8();
        if (value > 1) {
            ok_ = false;
        }
        return value == 1;
    }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    double F64() { return std::bit_cast<double>(U64()); }
    std::string_view Blob() {
        const uint64_t size = U64();
        if (!ok_ || size > bytes_.size()) {
            ok_ = false;
            return {};
        }
        const std::string_view blob = bytes_.substr(0, static_cast<size_t>(size));
        bytes_.remove_prefix(static_cast<size_t>(size));
        return blob;
    }
    // A count of records of at least `recordBytes` each: refused unless the
    // bytes left could hold that many.
    uint32_t Count(size_t recordBytes) {
        const uint32_t count = U32();
        if (!ok_ || (recordBytes != 0 && count > bytes_.size() / recordBytes)) {
            ok_ = false;
            return 0;
        }
        return count;
    }
    // Makes the read fail: for a value that decodes but is not one the card
    // could hold.
    void Refuse() { ok_ = false; }

private:
    uint64_t Little(size_t count) {
        if (!ok_ || bytes_.size() < count) {
            ok_ = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[i])) << (8 * i);
        }
        bytes_.remove_prefix(count);
        return value;
    }

    std::string_view bytes_;
    bool ok_ = true;
};

}  // namespace sim
