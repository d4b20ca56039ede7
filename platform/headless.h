// The headless machine: no window, a virtual clock that advances with every
// present, and a keyboard that plays a script.
#pragma once

#include "script.h"

#include <cstdint>

namespace pc {

// Starts the headless backend for `script` at `fps` frames a second (1..1000).
// The tick count is start-tick + floor(presents * 1,193,182 / (65,536 * fps)), modulo 2^32.
void start_headless(const Script& script, int fps);

// Presents so far.
uint64_t headless_present_count();

} // namespace pc
