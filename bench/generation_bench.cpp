// One generation of the game's kernel beside the plain baseline, on the same
// arenas, in one binary built with the same flags. "Kernel" is what the game
// runs (the fastest passes the CPU has); "Portable", "Vector" (AVX2) and
// "Wide" (AVX-512) are the kernel with each set of passes. And what the game as a
// value costs: a snapshot (a copy), a restore, save_state and state_hash.
#include "arenas.h"
#include "baseline.h"

#include "arena.h"
#include "arena_rows.h"
#include "frame_buffer.h"
#include "game.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using cellduel::bench::Arena;

enum class Kernel { kBaseline, kGame, kPortable, kVector, kWide };

// Each iteration restores the arena first, so every generation sees the same
// start; only the generation itself is timed.
void run(benchmark::State& state, Kernel kernel, Arena arena) {
    auto game = std::make_unique<cellduel::Game>();
    cellduel::SilentHost host;
    cellduel::create_frame_buffer(*game);
    std::vector<uint8_t> start(cellduel::kFrameBufferBytes);
    cellduel::bench::make_arena(start.data(), arena, 1);
    using cellduel::arena_rows::Rows;
    const Rows rows = kernel == Kernel::kPortable ? Rows::portable
                      : kernel == Kernel::kVector ? Rows::vector
                      : kernel == Kernel::kWide   ? Rows::wide
                                                  : cellduel::arena_rows::best_rows();
    if (kernel != Kernel::kBaseline && !cellduel::arena_rows::rows_supported(rows)) {
        state.SkipWithError("these passes do not run on this CPU");
        return;
    }
    uint16_t tallies[4];
    for (auto _ : state) {
        std::copy(start.begin(), start.end(), game->frame_buffer);
        const auto begin = std::chrono::steady_clock::now();
        if (kernel == Kernel::kBaseline)
            cellduel::baseline::step_generation(*game, host, tallies);
        else
            cellduel::arena_rows::step_generation_with(*game, host, rows);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(game->frame_buffer[100 * 320 + 160]);
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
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
BENCHMARK_CAPTURE(run, Vector_Empty, Kernel::kVector, Arena::kEmpty)->UseManualTime();
BENCHMARK_CAPTURE(run, Vector_MidGame, Kernel::kVector, Arena::kMidGame)->UseManualTime();
BENCHMARK_CAPTURE(run, Vector_Dense, Kernel::kVector, Arena::kDense)->UseManualTime();
BENCHMARK_CAPTURE(run, Wide_Empty, Kernel::kWide, Arena::kEmpty)->UseManualTime();
BENCHMARK_CAPTURE(run, Wide_MidGame, Kernel::kWide, Arena::kMidGame)->UseManualTime();
BENCHMARK_CAPTURE(run, Wide_Dense, Kernel::kWide, Arena::kDense)->UseManualTime();

// A game in play on a mid-game arena (no pictures: the arena is made here).
std::unique_ptr<cellduel::Game> game_in_play() {
    auto game = std::make_unique<cellduel::Game>();
    cellduel::SilentHost host;
    cellduel::GameConfig config;
    cellduel::start_game(*game, config, host);
    cellduel::deliver_key_byte(*game, 57);
    cellduel::step_game(*game, host);
    cellduel::bench::make_arena(game->frame_buffer, Arena::kMidGame, 1);
    for (int i = 0; i < 10; ++i) cellduel::step_game(*game, host);
    return game;
}

enum class Op { kSnapshot, kRestore, kSave, kRestoreSaved, kHash };

void state_op(benchmark::State& state, Op op) {
    const auto game = game_in_play();
    auto other = std::make_unique<cellduel::Game>(*game);
    const std::vector<uint8_t> saved = cellduel::save_state(*game);
    for (auto _ : state) {
        switch (op) {
        case Op::kSnapshot: { // a fresh copy, as a rewind buffer takes one
            auto copy = std::make_unique<cellduel::Game>(*game);
            benchmark::DoNotOptimize(copy.get());
            benchmark::ClobberMemory(); // the copy must be made whole
            break;
        }
        case Op::kRestore: // back to a kept snapshot
            *other = *game;
            benchmark::DoNotOptimize(other.get());
            break;
        case Op::kSave:
            benchmark::DoNotOptimize(cellduel::save_state(*game).data());
            break;
        case Op::kRestoreSaved:
            benchmark::DoNotOptimize(cellduel::restore_state(*other, saved));
            break;
        case Op::kHash:
            benchmark::DoNotOptimize(cellduel::state_hash(*game));
            break;
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(state_op, Snapshot, Op::kSnapshot);
BENCHMARK_CAPTURE(state_op, Restore, Op::kRestore);
BENCHMARK_CAPTURE(state_op, SaveState, Op::kSave);
BENCHMARK_CAPTURE(state_op, RestoreState, Op::kRestoreSaved);
BENCHMARK_CAPTURE(state_op, StateHash, Op::kHash);

} // namespace

BENCHMARK_MAIN();
