#pragma once
// Compares what the simulated card plays on a channel (its pattern player,
// reading only the card's memories) with what the caller asked for (the
// request model): the range, every pattern's length and repeat count, and
// at every tick of every pattern its level and marker.
#include <string>
#include <vector>

#include "card.h"
#include "playback/request_model.h"

namespace vorpel::testing {

// Every way the channel's playback departs from the request, one line each
// (the first few ticks of a pattern that is off, then how many more);
// empty when the card plays what was asked.
std::vector<std::string> PlaybackMismatches(const RequestedOutput& request, const sim::Card& card, int channel);

// Fails the test with the mismatches, if there are any.
void ExpectPlaysAsRequested(const RequestedOutput& request, const sim::Card& card, int channel,
                            const std::string& what);

}  // namespace vorpel::testing
