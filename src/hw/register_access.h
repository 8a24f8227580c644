#pragma once
// The only two ways to reach the card's registers. Both return the raw VISA
// status of their last VISA call; callers map it with MapVisaStatus.
#include <cstdint>
#include <initializer_list>

#include "vorpel.h"

namespace vorpel {

// Pauses 1 ms, then reads one 32-bit register of BAR0. *value gets the word
// read (0 when the read failed and VISA wrote nothing).
ViStatus ReadRegister(ViSession vi, uint32_t offset, uint32_t* value);

// Writes one 32-bit register of BAR0 and reads it back, writing again up to
// 11 times while the read-back differs, then pauses 2 ms. A register that
// never reads back what was written is not an error.
ViStatus WriteRegisterVerified(ViSession vi, uint32_t offset, uint32_t value);

struct RegisterWrite {
    uint32_t offset;
    uint32_t value;
};

// Verified writes in order, stopping at the first that fails: its status,
// or 0.
ViStatus WriteRegistersVerified(ViSession vi, std::initializer_list<RegisterWrite> writes);

}  // namespace vorpel
