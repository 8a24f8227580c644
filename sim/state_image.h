#pragma once
// The simulated cards as bytes, so that a card outlives the program that
// used it, as a real card stays powered between programs (the VISA front
// keeps them in the file VORPEL_SIM_STATE names; state_file.h).
//
// An image is a magic, a version, the payload's length, the payload and a
// checksum of it. The payload holds the system's clock and the wall-clock
// time when it was saved, then each card by its resource name. A card's
// clock keeps going while no program uses it: restored, it stands where it
// was saved plus the wall-clock time since (none if the wall clock went
// back), so an output that was playing is still playing, or has finished,
// as it would on a card left alone. A change to what a card or a part
// saves needs a new version; an image of another version is not restored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "visa_system.h"

namespace sim {

inline constexpr uint32_t kStateImageVersion = 1;
// The magic and the version: as many bytes as tell what a file holds.
inline constexpr size_t kStateImageHeadBytes = 20;

// What a file holds, by its first bytes.
enum class StateImageKind {
    Empty,    // nothing: no card was ever saved in it
    Foreign,  // no state image at all
    Older,    // a state image of an earlier version, which this build cannot read
    Current,  // a state image of this version, whole or not (RestoreStateImage tells)
    Newer,    // a state image of a later version, which only that version can read
};

struct StateImageHead {
    StateImageKind kind = StateImageKind::Empty;
    uint32_t version = 0;  // as the image says, for an image of any version
};

// From the first kStateImageHeadBytes of a file (all of it, if shorter).
// A file cut inside the magic or the version is taken for the current
// version's, cut short: that is what a crash would leave of one.
StateImageHead ReadStateImageHead(std::string_view head);

std::string SaveStateImage(VisaSystem& system, uint64_t wallClockNs);

// Gives every card of the system the state saved for its name in `image`,
// or the state it powers up with (as Card's constructor builds it) when
// the image holds none for it; a
// saved card the system does not offer is left out. True when `image` was
// a whole image of this version. Anything else (empty, truncated, damaged,
// of another version or no image at all) restores nothing: every card
// powers up fresh and the result is false.
bool RestoreStateImage(VisaSystem& system, std::string_view image, uint64_t wallClockNs);

}  // namespace sim
