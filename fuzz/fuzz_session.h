#pragma once
// What every harness shares: one session on a simulated card, opened once
// for the life of the fuzzer, with VISA calls, pauses and trace lines kept in
// process. Harnesses put the parts they change back after every input, so
// one input cannot change what the next one meets.
#include "frame/session.h"
#include "visa_system.h"

namespace vorpel::fuzz {

struct FuzzSession {
    sim::VisaSystem& visa;
    ViSession vi;
    DriverSession& record;
};

FuzzSession& Session();

// Reads fixed-size values from the front of the input; past its end they
// read as zero, so every input decodes to something.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte();
    int32_t Int32();
    double Real();
    size_t Left() const { return size_ - used_; }
    const uint8_t* Rest() const { return data_ + used_; }
    void Skip(size_t n) { used_ += n < Left() ? n : Left(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

// Ends the fuzzer with a finding when a property of the library fails.
void Require(bool holds, const char* property);

}  // namespace vorpel::fuzz
