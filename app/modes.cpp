#include "modes.h"

#include "demo.h"
#include "machine.h"
#include "play.h"
#include "record.h"

#include <chrono>
#include <cstdio>

#ifndef CELLDUEL_VERSION
#define CELLDUEL_VERSION "unknown"
#endif

namespace cellduel {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes the demo asked for with --record; a failure is reported and makes the status 1.
void write_record(const Options& options, const demo::Recorder& recorder, Run& run) {
    if (options.record.empty()) return;
    std::string error;
    if (!demo::write_demo_file(options.record, recorder.demo(), error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", options.record.c_str(), error.c_str());
        run.status = 1;
    }
}

} // namespace

std::shared_ptr<const pc::Disk> read_pictures(const std::string& data_dir) {
    auto disk = pc::read_disk({"vasktitl.pcx", "vask2.pcx"}, data_dir);
    for (const pc::DiskFile& file : disk->files)
        if (!file.found)
            std::fprintf(stderr, "cellduel: %s: %s\n", file.path.c_str(), file.reason.c_str());
    return disk;
}

bool load_demo(const std::string& path, demo::Demo& demo) {
    std::string text, error;
    if (!demo::read_demo_file(path, text, error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    int line = 0;
    if (!demo::parse_demo(text, demo, line, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, error.c_str());
        return false;
    }
    return true;
}

Run run_headless(const Options& options, const pc::Script& script, Game& game,
                 const FrameObserver& on_frame) {
    Run run;
    GameConfig config;
    config.time_limit = options.time_limit;
    config.start_tick = script.start_tick;
    config.fps = script.fps.value_or(options.fps);
    config.virtual_clock = true;
    config.disk = read_pictures(options.data_dir);
    demo::Recorder recorder(config, *config.disk, CELLDUEL_VERSION);
    ScriptHost host(script);
    if (!options.record.empty()) host.observe(&recorder);
    pc::catch_stop_signals();
    const auto started = Clock::now();
    run_game(game, config, host, [&](const Game& g) {
        if (!options.record.empty()) recorder.frame(g);
        on_frame(g);
    });
    run.seconds = since(started);
    recorder.finish(game);
    run.console = pc::take_console_output(game.pc);
    write_record(options, recorder, run);
    return run;
}

Run check_demo(const Options& options, Game& game, const FrameObserver& on_frame) {
    Run run;
    demo::Demo demo;
    if (!load_demo(options.play, demo)) {
        run.status = 2;
        return run;
    }
    auto disk = read_pictures(options.data_dir);
    const std::string picture = demo::picture_difference(demo, *disk);
    if (!picture.empty())
        std::fprintf(stderr, "cellduel: %s: made with another %s than this one\n",
                     options.play.c_str(), picture.c_str());
    GameConfig config = demo::config_of(demo);
    config.disk = disk;
    demo::Recorder recorder(config, *disk, CELLDUEL_VERSION);
    const bool recording = !options.record.empty();
    pc::catch_stop_signals();
    const auto started = Clock::now();
    const demo::Verdict verdict = demo::verify_demo(
        demo, disk, game,
        [&](const Game& g) {
            if (recording) recorder.frame(g);
            on_frame(g);
        },
        recording ? &recorder : nullptr);
    run.seconds = since(started);
    recorder.finish(game);
    (void)pc::take_console_output(game.pc); // the verdict stands for the result
    if (verdict.identical) {
        run.verdict =
            "demo " + options.play + ": " + std::to_string(verdict.frames) + " frames identical";
    } else {
        run.verdict = "demo " + options.play + ": diverges at frame " +
                      std::to_string(verdict.frame) + " (" + verdict.field + ")";
        run.status = 1;
    }
    if (recording) write_record(options, recorder, run);
    return run;
}

} // namespace cellduel
