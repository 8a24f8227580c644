// The parts every simulated card is built with, in the order they answer
// reads.
#include "board_converters.h"
#include "board_power.h"
#include "card.h"
#include "digipots.h"
#include "fault_latch.h"
#include "serial_flash.h"

namespace sim {

void AddStandardParts(Card& card) {
    card.AddPart(std::make_unique<FaultLatch>());
    card.AddPart(std::make_unique<Digipots>());
    card.AddPart(std::make_unique<BoardPower>());
    card.AddPart(std::make_unique<BoardConverters>());
    card.AddPart(std::make_unique<SerialFlash>());
}

}  // namespace sim
