// The game's random numbers: the portable generator of the C standard, so the
// same seed gives the same game on every machine.
#pragma once

#include <cstdint>

namespace cellduel {

// Seeds the generator.
void srand(uint32_t seed);
// The next value, 0..32767.
int16_t rand();

} // namespace cellduel
