// One generation of the game's kernel beside the plain baseline, on the same
// arenas, in one binary built with the same flags. "Kernel" is what the game
// runs (the vector passes where the CPU has them); "Portable" is the kernel
// with its portable passes, as on a CPU without them.
#include "arenas.h"
#include "baseline.h"

#include "arena.h"
#include "arena_rows.h"
#include "frame_buffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using cellduel::bench::Arena;

enum class Kernel { kBaseline, kGame, kPortable };

// Each iteration restores the arena first, so every generation sees the same
// start; only the generation itself is timed.
void run(benchmark::State& state, Kernel kernel, Arena arena) {
    cellduel::create_frame_buffer();
    std::vector<uint8_t> start(cellduel::kFrameBufferBytes);
    cellduel::bench::make_arena(start.data(), arena, 1);
    const bool vector_before = cellduel::arena_rows::vector_rows();
    cellduel::arena_rows::set_vector_rows(kernel != Kernel::kPortable);
    uint16_t tallies[4];
    for (auto _ : state) {
        std::copy(start.begin(), start.end(), cellduel::frame_buffer);
        const auto begin = std::chrono::steady_clock::now();
        if (kernel == Kernel::kBaseline)
            cellduel::baseline::step_generation(cellduel::frame_buffer, tallies);
        else
            cellduel::step_generation(cellduel::frame_buffer);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(cellduel::frame_buffer[100 * 320 + 160]);
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    cellduel::arena_rows::set_vector_rows(vector_before);
}

// Each kernel on each arena, all in one run with the same flags.
BENCHMARK_CAPTURE(run, Baseline_Empty, Kernel::kBaseline, Arena::kEmpty)->UseManualTime();
BENCHMARK_CAPTURE(run, Baseline_MidGame, Kernel::kBaseline, Arena::kMidGame)->UseManualTime();
BENCHMARK_CAPTURE(run, Baseline_Dense, Kernel::kBaseline, Arena::kDense)->UseManualTime();
BENCHMARK_CAPTURE(run, Kernel_Empty, Kernel::kGame, Arena::kEmpty)->UseManualTime();
BENCHMARK_CAPTURE(run, Kernel_MidGame, Kernel::kGame, Arena::kMidGame)->UseManualTime();
BENCHMARK_CAPTURE(run, Kernel_Dense, Kernel::kGame, Arena::kDense)->UseManualTime();
BENCHMARK_CAPTURE(run, Portable_Empty, Kernel::kPortable, Arena::kEmpty)->UseManualTime();
BENCHMARK_CAPTURE(run, Portable_MidGame, Kernel::kPortable, Arena::kMidGame)->UseManualTime();
BENCHMARK_CAPTURE(run, Portable_Dense, Kernel::kPortable, Arena::kDense)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
