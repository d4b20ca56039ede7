// Demos: checking a 60-second demo against playing the same game without
// checks (what --timedemo measures), and seeking to frames of it.
#include "demo.h"
#include "demo_runs.h"
#include "picture_files.h"
#include "play.h"
#include "record.h"
#include "runner.h"
#include "script.h"
#include "sources.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace cellduel;

// A 60-second duel on the real pictures: both players keep moving, stepping
// their tools and using them, the keys of a seeded script.
struct SixtySeconds {
    cellduel::Script script;
    GameConfig config;
    demo::Demo demo;

    SixtySeconds() {
        uint32_t dice = 12345;
        auto roll = [&](uint32_t n) {
            dice = dice * 1103515245u + 12345u;
            return (dice >> 16) % n;
        };
        const uint8_t keys[] = {75, 77, 72, 80, 76, 28, 30, 32, 17, 45, 31, 29};
        for (uint64_t frame = 0; frame < 2200; frame += 3) {
            const uint8_t key = keys[roll(12)];
            script.frames.push_back({frame, key});
            script.frames.push_back({frame + 2 + roll(6), static_cast<uint8_t>(key + 128)});
        }
        std::stable_sort(script.frames.begin(), script.frames.end(),
                         [](const cellduel::FrameEvent& a, const cellduel::FrameEvent& b) {
                             return a.frame < b.frame;
                         });
        config.time_limit = 60;
        config.disk = pc::read_disk(cellduel::picture_files(), CELLDUEL_BENCH_DATA_DIR);
        demo::Recorder recorder(config, *config.disk, "bench");
        run::ScriptSource keyboard(script);
        run::Runner runner;
        runner.add(keyboard).add(recorder);
        auto game = std::make_unique<Game>();
        runner.start(*game, config);
        runner.play(*game);
        (void)pc::take_console_output(game->pc);
        recorder.finish(*game);
        demo = recorder.demo();
    }
};

const SixtySeconds& sixty_seconds() {
    static const SixtySeconds game;
    return game;
}

// The game alone, as --timedemo plays it.
void Demo_PlayWithoutChecks(benchmark::State& state) {
    const SixtySeconds& s = sixty_seconds();
    auto game = std::make_unique<Game>();
    for (auto _ : state) {
        run::ScriptSource keyboard(s.script);
        run::Runner runner;
        runner.add(keyboard);
        runner.start(*game, s.config);
        runner.play(*game);
        (void)pc::take_console_output(game->pc);
        benchmark::DoNotOptimize(game->frame);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(s.demo.frames) *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// The same game checked frame by frame against its demo (--play --headless).
void Demo_Verify(benchmark::State& state) {
    const SixtySeconds& s = sixty_seconds();
    auto game = std::make_unique<Game>();
    for (auto _ : state) {
        const run::Verdict verdict = run::verify_demo(s.demo, s.config.disk, *game);
        if (!verdict.identical) state.SkipWithError("the demo does not check");
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(s.demo.frames) *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Seeking to frames spread over the whole game (snapshots every 35 frames).
void Demo_Seek(benchmark::State& state) {
    const SixtySeconds& s = sixty_seconds();
    static const run::Timeline timeline(s.demo, s.config.disk);
    auto game = std::make_unique<Game>();
    demo::DemoSource host(s.demo);
    uint64_t frame = 34; // the farthest from a snapshot first
    for (auto _ : state) {
        timeline.seek(frame, *game, host);
        benchmark::DoNotOptimize(game->frame);
        frame = (frame + 35 * 17 + 34) % (timeline.frames() + 1);
    }
}

// Building the timeline: the whole demo played once, a snapshot a second (a
// seek to the end builds it all).
void Demo_BuildTimeline(benchmark::State& state) {
    const SixtySeconds& s = sixty_seconds();
    auto game = std::make_unique<Game>();
    demo::DemoSource host(s.demo);
    for (auto _ : state) {
        run::Timeline timeline(s.demo, s.config.disk);
        timeline.seek(timeline.frames(), *game, host);
        benchmark::DoNotOptimize(game->frame);
    }
}

BENCHMARK(Demo_PlayWithoutChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(Demo_Verify)->Unit(benchmark::kMillisecond);
BENCHMARK(Demo_Seek)->Unit(benchmark::kMicrosecond);
BENCHMARK(Demo_BuildTimeline)->Unit(benchmark::kMillisecond);

} // namespace
