// What a rollback of 8 frames costs with the real game: going back to a saved
// state and running 8 frames again silently, saving each (what a mispredicted
// input 8 frames ago makes the network game do). The game is a duel some
// hundred frames in, both players holding keys, so the arena is busy.
#include "disk.h"
#include "net_game.h"
#include "net_play.h"
#include "picture_files.h"
#include "protocol.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using namespace cellduel;

std::unique_ptr<NetGame> busy_game(int frames) {
    GameConfig config;
    config.time_limit = 600;
    config.start_tick = 12345;
    config.disk = pc::read_disk(cellduel::picture_files(), CELLDUEL_BENCH_DATA_DIR);
    Game game;
    start_and_leave_title(game, config, nullptr);
    auto net = std::make_unique<NetGame>(game, nullptr);
    std::mt19937 random(7);
    uint8_t keys[2] = {0, 0};
    for (int f = 0; f < frames; ++f) {
        if (f % 9 == 0) keys[f % 2] = static_cast<uint8_t>(random() & 0x3F);
        net->advance(keys[0], keys[1], false);
    }
    return net;
}

void BM_Rollback8Frames(benchmark::State& state) {
    std::unique_ptr<NetGame> net = busy_game(static_cast<int>(state.range(0)));
    net->save(0);
    for (auto _ : state) {
        net->load(0);
        for (int f = 0; f < 8; ++f) {
            net->advance(net::input_bit::left | net::input_bit::use, net::input_bit::up, false);
            net->save(1 + f);
        }
        benchmark::DoNotOptimize(net->checksum(8));
    }
}
BENCHMARK(BM_Rollback8Frames)->Arg(100)->Arg(1500)->Unit(benchmark::kMicrosecond);

// One save (a copy of the whole game) and one state hash, as every frame needs.
void BM_SaveAndHash(benchmark::State& state) {
    std::unique_ptr<NetGame> net = busy_game(1500);
    for (auto _ : state) {
        net->save(0);
        benchmark::DoNotOptimize(net->checksum(0));
    }
}
BENCHMARK(BM_SaveAndHash)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
