// The window's BIOS tick count: 1,193,182 / 65,536 ticks a second (about
// 18.2), from a monotonic clock started at the local time of day. No SDL.
#pragma once

#include <cstdint>

namespace pc {

// The ticks in `ns` nanoseconds: floor(ns * 1,193,182 / (65,536 * 10^9)).
uint64_t ticks_in(uint64_t ns);
// The BIOS count at start-up: ticks since local midnight.
uint64_t ticks_since_midnight();

} // namespace pc
