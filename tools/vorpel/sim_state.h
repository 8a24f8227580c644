#pragma once
// Where the simulated card keeps its state between runs of the tool, so it
// behaves as a card that stays powered: what one run downloads and starts,
// the next one finds (the simulated card's VISA library saves and restores
// it in the file VORPEL_SIM_STATE names, and locks it while in use).
#include <string>

namespace vorpel::tool {

// The per-user file on POSIX systems: $XDG_STATE_HOME/vorpel/simcard.state
// when that is an absolute path, else $HOME/.local/state/vorpel/
// simcard.state; empty when neither names a folder. Pure: the caller passes
// the two variables (null when unset). On Windows the file is
// %LOCALAPPDATA%/vorpel/simcard.state instead (host_windows.cpp).
std::string DefaultSimStatePath(const char* xdgStateHome, const char* home);

// Points VORPEL_SIM_STATE at the per-user file unless the user has set it
// (an empty value keeps every run fresh), and gives the file in use (empty:
// none).
std::string KeepSimulatedCardState();

// Has the simulated card start the first open fresh from power-on
// (VORPEL_SIM_FRESH=1); the save at the last close then replaces the state
// file, if it is one. The simulated card refuses a file that is not, and a
// symbolic link, either way.
void StartSimulatedCardFresh();

}  // namespace vorpel::tool
