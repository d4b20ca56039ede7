// The computer's planning time a frame, by level: each iteration is one call
// that makes a frame's keys, timed alone (the processor time of the thread), in 20-second games
// against level 3 (a new game from the next start tick whenever one ends). The counters give the
// median and the 99th percentile of those calls.
#include "bindings.h"
#include "controller.h"
#include "disk.h"
#include "game.h"
#include "match.h"
#include "picture_files.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace cellduel;

// The processor time of this thread, in seconds: what the planning costs,
// whatever else the machine runs meanwhile.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Bench {
    std::shared_ptr<const pc::Disk> disk =
        pc::read_disk(cellduel::picture_files(), CELLDUEL_BENCH_DATA_DIR);
    std::unique_ptr<Game> game;
    std::unique_ptr<bot::Controller> sides[2];
    uint32_t tick = 0;
    int level;

    struct Host : cellduel::Host {
        std::vector<uint8_t> pending;
        void hand_off(Game& g, HandOff point) override {
            if (point == HandOff::title_poll) deliver_key_byte(g, kSpace);
            if (point != HandOff::frame_start) return;
            for (uint8_t b : pending) deliver_key_byte(g, b);
            pending.clear();
        }
        uint32_t read_clock(const Game&) override { return 0; }
    } host;

    explicit Bench(int l) : level(l) { restart(); }

    void restart() {
        bot::Seat me, other;
        me.kind = other.kind = bot::Seat::Kind::cpu;
        me.level = level;
        other.level = 3;
        ++tick;
        sides[0] = bot::make_controller(me, 0);
        sides[1] = bot::make_controller(other, 1);
        game = std::make_unique<Game>();
        GameConfig c;
        c.time_limit = 20;
        c.start_tick = tick;
        c.disk = disk;
        start_game(*game, c, host);
        while (game->phase == Phase::title) step_game(*game, host);
    }

    // One frame: the measured side's call timed, the rest not.
    double frame() {
        const double t0 = thread_seconds();
        sides[0]->next_frame(*game, host.pending);
        const double t1 = thread_seconds();
        sides[1]->next_frame(*game, host.pending);
        if (!step_game(*game, host) || game->phase != Phase::play) restart();
        return t1 - t0;
    }
};

void BM_PlanningPerFrame(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    std::vector<double> samples;
    for (auto _ : state) {
        const double seconds = bench.frame();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples.empty()
                   ? 0.0
                   : samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))];
    };
    state.counters["median_us"] = at(0.5) * 1e6;
    state.counters["p99_us"] = at(0.99) * 1e6;
    state.counters["max_us"] = samples.empty() ? 0 : samples.back() * 1e6;
}

BENCHMARK(BM_PlanningPerFrame)
    ->DenseRange(1, 6)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
