// The parts every simulated card is built with, in the order they answer
// reads.
#include "card.h"

namespace sim {

void AddStandardParts(Card& /*card*/) {}

}  // namespace sim
