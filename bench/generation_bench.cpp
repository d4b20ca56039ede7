// One generation of the game's kernel beside the plain baseline, on the same arenas.
#include "arenas.h"
#include "baseline.h"

#include "arena.h"
#include "frame_buffer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using cellduel::bench::Arena;

// Each iteration restores the arena first, so every generation sees the same start.
template <bool kBaseline>
void run(benchmark::State& state, Arena arena) {
    cellduel::create_frame_buffer();
    std::vector<uint8_t> start(cellduel::kFrameBufferBytes);
    cellduel::bench::make_arena(start.data(), arena, 1);
    uint16_t tallies[4];
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(start.begin(), start.end(), cellduel::frame_buffer);
        state.ResumeTiming();
        if constexpr (kBaseline)
            cellduel::baseline::step_generation(cellduel::frame_buffer, tallies);
        else
            cellduel::step_generation(cellduel::frame_buffer);
        benchmark::DoNotOptimize(cellduel::frame_buffer[100 * 320 + 160]);
    }
}

void BM_Baseline_Empty(benchmark::State& s) { run<true>(s, Arena::kEmpty); }
void BM_Baseline_MidGame(benchmark::State& s) { run<true>(s, Arena::kMidGame); }
void BM_Baseline_Dense(benchmark::State& s) { run<true>(s, Arena::kDense); }
void BM_Kernel_Empty(benchmark::State& s) { run<false>(s, Arena::kEmpty); }
void BM_Kernel_MidGame(benchmark::State& s) { run<false>(s, Arena::kMidGame); }
void BM_Kernel_Dense(benchmark::State& s) { run<false>(s, Arena::kDense); }

BENCHMARK(BM_Baseline_Empty);
BENCHMARK(BM_Baseline_MidGame);
BENCHMARK(BM_Baseline_Dense);
BENCHMARK(BM_Kernel_Empty);
BENCHMARK(BM_Kernel_MidGame);
BENCHMARK(BM_Kernel_Dense);

} // namespace

BENCHMARK_MAIN();
