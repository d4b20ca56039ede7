#include "tick_clock.h"

#include <chrono>
#include <ctime>

namespace pc {

// floor(ns * 1,193,182 / (65,536 * 10^9)) without 128-bit arithmetic. With
// ns = s * 10^9 + r: ns * 1,193,182 = n * 10^9 + b, where
// n = s * 1,193,182 + floor(r * 1,193,182 / 10^9) and 0 <= b < 10^9; the
// divisor is a multiple of 10^9, so b never changes the quotient, which is
// floor(n / 65,536).
uint64_t ticks_in(uint64_t ns) {
    constexpr uint64_t kBillion = 1'000'000'000;
    const uint64_t n = ns / kBillion * 1193182 + ns % kBillion * 1193182 / kBillion;
    return n / 65536;
}

uint64_t ticks_since_midnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    const auto since_epoch = now.time_since_epoch();
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    const uint64_t fraction_ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - whole).count());
    const uint64_t seconds =
        static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return ticks_in(seconds * 1'000'000'000 + fraction_ns % 1'000'000'000);
}

} // namespace pc
