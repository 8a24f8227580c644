#pragma once
// The simulated cards stay powered between programs in a state file: a
// program's first open takes the file (state_file.h) and restores the
// cards from it (state_image.h), its last close saves them and lets the
// file go. What the path holds decides what an open does:
//   nothing, an empty file, an image of this version  restored (or fresh)
//   an image of an earlier version, a damaged image    fresh cards, said so
//   an image of a later version                        refused
//   a symbolic link, a folder, a device, a FIFO,
//   a file that is no state image                      refused
// A refused file fails the open and is left as it is. Asked to start
// fresh, an open replaces any state image at the next save, whatever its
// version or damage, and still refuses the rest. Each result carries one
// line for the user, naming the file, when there is something to say.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "state_file.h"
#include "visa_system.h"

namespace sim {

struct KeepResult {
    ViStatus status = VI_SUCCESS;
    std::string message;  // empty when there is nothing to say
};

class StateKeeper {
public:
    // `path` empty: nothing is kept. `fresh`: the first open starts with
    // fresh cards instead of the saved ones.
    StateKeeper(std::string path, bool fresh) : path_(std::move(path)), fresh_(fresh) {}

    bool Keeping() const { return !path_.empty(); }
    bool Holding() const { return file_.Held(); }

    // Takes the file, waiting up to `wait` for another program, and gives
    // the system's cards their saved state. On failure the file is let go
    // and the cards are left as they were: VI_ERROR_RSRC_LOCKED while
    // another program holds it, VI_ERROR_IO when it cannot be locked or
    // read, VI_ERROR_FILE_ACCESS when what it holds is refused.
    KeepResult PowerUp(VisaSystem& system, uint64_t wallClockNs, std::chrono::milliseconds wait);

    // Saves the cards, if the file is held, and lets it go. VI_ERROR_IO when
    // the save failed; the file then holds the last save.
    KeepResult PowerDown(VisaSystem& system, uint64_t wallClockNs);

private:
    std::string path_;
    bool fresh_;
    StateFile file_;
};

}  // namespace sim
