#pragma once
// Which VISA library the driver loads, whether it can, and the simulated
// card's own exports when that is the library in use.
#include <optional>
#include <string>
#include <vector>

namespace vorpel::tool {

struct VisaChoice {
    std::string path;        // what the driver will load (VORPEL_VISA_LIBRARY)
    std::string reason;      // how it was chosen, for messages
    bool simulated = false;  // the simulated card that comes with the tool
};

// --visa PATH, else VORPEL_VISA_LIBRARY, else the simulated card installed
// beside the tool, else the system's libvisa.so.
VisaChoice ChooseVisaLibrary(const std::string* option);

// Makes the driver load `choice.path` (sets VORPEL_VISA_LIBRARY).
void UseVisaLibrary(const VisaChoice& choice);

struct VisaCheck {
    bool ok = false;
    std::string reason;  // the loader's own words, or the missing entry point
};

// Loads the library the way the driver will, to say why it cannot.
VisaCheck CheckVisaLibrary(const std::string& path);

// Prints which library was tried, why it failed and what to set.
void ExplainVisaFailure(const VisaChoice& choice, const VisaCheck& check);

// What the simulated card plays on a channel into a load of `loadOhms`
// (vorpelsim_SetLoad, then vorpelsim_PlaybackCsv), when `path` is the
// simulated card's library; nothing for any other VISA, or when the card
// refuses the load.
std::optional<std::string> SimulatedPlaybackCsv(const std::string& path, const std::string& resource, int channel,
                                                double loadOhms);

// Whether the library at `path` is the simulated card's (it has the
// simulated card's own exports), whoever chose it.
bool IsSimulatedCard(const std::string& path);

// Whether the card's output is busy (bit 0 of its busy-status word), read
// through VISA on a session of its own, as a new driver session does not
// know what an earlier program started; nothing when the card cannot be
// read.
std::optional<bool> OutputBusy(const std::string& path, const std::string& resource);

struct FoundResources {
    bool ok = false;
    std::vector<std::string> names;
    std::string error;
};

// The instruments VISA offers (viFindRsrc "?*INSTR" / viFindNext).
FoundResources FindInstruments(const std::string& path);

}  // namespace vorpel::tool
