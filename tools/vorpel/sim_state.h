#pragma once
// Where the simulated card keeps its state between runs of the tool, so it
// behaves as a card that stays powered: what one run downloads and starts,
// the next one finds (the simulated card's VISA library saves and restores
// it in the file VORPEL_SIM_STATE names, and locks it while in use).
#include <string>

namespace vorpel::tool {

// The per-user file: $XDG_STATE_HOME/vorpel/simcard.state when that is an
// absolute path, else $HOME/.local/state/vorpel/simcard.state; empty when
// neither names a folder. Pure: the caller passes the two variables (null
// when unset).
std::string DefaultSimStatePath(const char* xdgStateHome, const char* home);

// Points VORPEL_SIM_STATE at the per-user file unless the user has set it
// (an empty value keeps every run fresh), and gives the file in use (empty:
// none).
std::string KeepSimulatedCardState();

// Empties the state file, so the next open finds a card fresh from power-on;
// waits, a bounded time, for a program using the card to let go of it. A
// missing file has nothing to discard. False with the reason when it
// cannot.
bool DiscardSimulatedCardState(const std::string& path, std::string* reason);

}  // namespace vorpel::tool
