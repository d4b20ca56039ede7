// The game's random numbers: the portable generator of the C standard, so the
// same seed gives the same game on every machine.
#pragma once

#include <cstdint>

namespace cellduel {

// The generator's state (part of the game).
struct Random {
    uint32_t next = 1;
    friend bool operator==(const Random&, const Random&) = default;
};

// Seeds the generator.
void srand(Random& random, uint32_t seed);
// The next value, 0..32767.
int16_t rand(Random& random);

} // namespace cellduel
