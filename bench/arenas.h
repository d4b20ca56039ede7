// Arenas to measure and compare generations on.
#pragma once

#include <cstdint>

namespace cellduel::bench {

// Fills the frame buffer `field` (64,001 bytes) with one of the arenas:
// empty, mid-game (about 20 % player cells in clusters), or dense random.
enum class Arena { kEmpty, kMidGame, kDense };
void make_arena(uint8_t* field, Arena arena, uint32_t seed);

} // namespace cellduel::bench
