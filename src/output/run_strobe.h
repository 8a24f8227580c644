#pragma once
// The start and stop strobes of the channels' output. Both channels are
// strobed through channel 0's control word.
#include "frame/session.h"

namespace vorpel {

// Sends the start strobe (start != 0) or the stop strobe (start == 0) once
// for every selected channel that holds a waveform, channel 0 first; the stop
// strobe also goes to a running channel without one. A stop first reads the
// card's busy status once: while the card reports its output busy, every
// selected channel gets the stop strobe, whatever this session remembers of
// it. A channel skipped does not keep the next one from being strobed.
// A failed access is mapped, recorded as the session's last error and
// returned; channels strobed before it stay strobed.
ViStatus RunStrobe(DriverSession& session, int start);

}  // namespace vorpel
