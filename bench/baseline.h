// The plain generation: eight neighbour reads and five counters a cell. It is
// the reference that the game's kernel is measured and checked against.
#pragma once

#include <cstdint>

namespace cellduel::baseline {

// One generation over the arena of `field`, exactly as the rules read; fills
// `tallies` (entries 1..3) and calls the game's detonate for each mine set off.
void step_generation(uint8_t* field, uint16_t* tallies);

} // namespace cellduel::baseline
