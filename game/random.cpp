/*
 * Steps a 32-bit state, wrapping on overflow, and returns its bits 16..30.
 */
#include "random.h"

namespace cellduel {

void srand(Random& random, uint32_t seed) {
    random.next = seed;
}

int16_t rand(Random& random) {
    random.next = random.next * 1103515245u + 12345u;
    return static_cast<int16_t>((random.next / 65536u) % 32768u);
}

} // namespace cellduel
