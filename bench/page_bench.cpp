// The generation's timing in the browser: a module of its own, loaded by
// bench.html (tests/web/measure.py drives it), so the game's page carries no
// benchmark code. The same arenas and kernels as bench/generation_bench.cpp.
#include "arena_rows.h"
#include "arenas.h"
#include "baseline.h"
#include "frame_buffer.h"
#include "game.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

volatile uint8_t sink;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

extern "C" {

// The median time of one generation, in microseconds, over `samples` batches
// on the benchmark's arena (0 empty, 1 mid-game, 2 dense), with the plain
// kernel (0), the game's portable passes (1) or its vector passes (2).
double cellduel_bench_generation(int arena, int samples, int kernel) {
    using cellduel::bench::Arena;
    auto game = std::make_unique<cellduel::Game>();
    cellduel::SilentHost host;
    cellduel::create_frame_buffer(*game);
    std::vector<uint8_t> start(cellduel::kFrameBufferBytes);
    cellduel::bench::make_arena(start.data(), static_cast<Arena>(std::clamp(arena, 0, 2)), 1);
    constexpr int kBatch = 500;
    uint16_t tallies[4];
    std::vector<double> times;
    for (int s = 0; s < std::max(1, samples); ++s) {
        // The copies that restore the arena, timed alone and taken off.
        double begin = now_ms();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(game->frame_buffer, start.data(), start.size());
            sink = sink + game->frame_buffer[(i * 977) % 64000];
        }
        const double copies = now_ms() - begin;
        begin = now_ms();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(game->frame_buffer, start.data(), start.size());
            if (kernel == 0)
                cellduel::baseline::step_generation(*game, host, tallies);
            else
                cellduel::arena_rows::step_generation_with(
                    *game, host,
                    kernel == 2 ? cellduel::arena_rows::Rows::vector
                                : cellduel::arena_rows::Rows::portable);
            sink = sink + game->frame_buffer[(i * 977) % 64000];
        }
        times.push_back((now_ms() - begin - copies) * 1000.0 / kBatch);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // extern "C"
