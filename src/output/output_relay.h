#pragma once
// Switching a channel's output relay. The relay word of a channel carries the
// card's switch byte for that channel in its low byte; the relay follows the
// word when it is written again with the strobe bit set.
#include <cstdint>

#include "vorpel.h"

namespace vorpel {

// The relay word to write (strobe bit clear) for `channel`, from the word the
// register holds now and the switch-defaults register.
uint32_t RelayWord(uint32_t current, uint32_t switchDefaults, int channel, bool on);

// Switches the relay of channel 0 or 1 on or off: reads the switch defaults
// and the channel's relay word, then writes the new word and the same word
// with the strobe bit set. Returns the raw VISA status of the first failing
// access, otherwise that of the last write; records nothing, so the caller
// maps a failure.
ViStatus SetOutputRelay(ViSession vi, int channel, bool on);

}  // namespace vorpel
