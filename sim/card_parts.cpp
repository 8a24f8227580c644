// The parts every simulated card is built with, in the order they answer
// reads.
#include "board_converters.h"
#include "card.h"
#include "serial_flash.h"

namespace sim {

void AddStandardParts(Card& card) {
    card.AddPart(std::make_unique<BoardConverters>());
    card.AddPart(std::make_unique<SerialFlash>());
}

}  // namespace sim
