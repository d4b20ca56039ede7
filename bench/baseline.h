// The plain generation: eight neighbour reads and five counters a cell. It is
// the reference that the game's kernel is measured and checked against.
#pragma once

#include <cstdint>

namespace cellduel {
struct Game;
class Host;
} // namespace cellduel

namespace cellduel::baseline {

// One generation over the arena of the game's frame buffer, exactly as the
// rules read; fills `tallies` (entries 1..3) and calls the game's detonate for
// each mine set off, which presents through `host`.
void step_generation(Game& game, Host& host, uint16_t* tallies);

} // namespace cellduel::baseline
