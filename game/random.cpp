#include "random.h"

namespace cellduel {
namespace {
uint32_t next = 1;
}

void srand(uint32_t seed) {
    next = seed;
}

int16_t rand() {
    next = next * 1103515245u + 12345u;
    return static_cast<int16_t>((next / 65536u) % 32768u);
}

} // namespace cellduel
