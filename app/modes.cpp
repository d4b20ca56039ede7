/*
 * Reads demo files and plays them again, either to draw a chart or to check them, and writes out
 * the demos of finished games. A demo goes through load_demo first; the chart and the check then
 * hand it to demo::verify_demo, which calls back with the game as it runs and returns a verdict.
 * Problems are printed to stderr where they are found, so callers get only a bool or a status to
 * act on.
 */
#include "modes.h"

#include "demo.h"
#include "machine.h"
#include "play.h"
#include "record.h"
#include "result.h"

#include "display.h"

#include <chrono>
#include <cstdio>

#ifndef CELLDUEL_VERSION
#define CELLDUEL_VERSION "unknown"
#endif

namespace cellduel {
namespace {

// The limit given to keep_newest_demos each time a window game's demo has been written.
constexpr size_t kDemosKept = 100;

} // namespace

// Reading and parsing fail apart: only a parse error has a line number to print. On false the
// message is already out, so the caller just picks its exit status.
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

int write_demo_chart(const Options& options, std::shared_ptr<const pc::Disk> disk) {
    demo::Demo demo;
    if (!load_demo(options.chart_demo, demo)) return 2;
    report_other_pictures(options.chart_demo, demo, *disk);
    window::CellChart chart;
    chart.fps = demo.fps;
    auto game = std::make_unique<Game>();
    // The chart is filled as a side effect of the check, from tallies 1 and 2 at each callback.
    // The null at the end means that nothing records this run.
    const demo::Verdict verdict = demo::verify_demo(
        demo, disk, *game, [&](const Game& g) { chart.add(g.tally[1], g.tally[2]); }, nullptr);
    // A demo that diverges is still charted from the frames gathered so far, and the status stays
    // 0; only an unreadable demo (2) or an unwritable picture (1) fails.
    if (!verdict.identical)
        std::fprintf(
            stderr,
            "cellduel: %s: the demo plays otherwise from frame %llu (%s): the chart ends there\n",
            options.chart_demo.c_str(), static_cast<unsigned long long>(verdict.frame),
            verdict.field.c_str());
    const uint32_t colours[2] = {window::player_colour(0, options.colour_blind),
                                 window::player_colour(1, options.colour_blind)};
    std::string error;
    if (!window::write_rgb_png(options.chart_out, window::render_chart(chart, 640, 360, colours),
                               error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", options.chart_out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

void report_other_pictures(const std::string& path, const demo::Demo& demo, const pc::Disk& disk) {
    const std::string picture = demo::picture_difference(demo, disk);
    if (!picture.empty())
        std::fprintf(stderr, "cellduel: %s: made with another %s than this one\n", path.c_str(),
                     picture.c_str());
}

// Checks the demo and, with --record, records the same run again. The recorder needs both paths
// into verify_demo: the callback gives it the frames, the last argument the inputs.
Run check_demo(const Options& options, const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk,
               Game& game, const FrameObserver& on_frame) {
    Run run;
    report_other_pictures(options.play, demo, *disk);
    GameConfig config = demo::config_of(demo);
    demo::Recorder recorder(config, *disk, CELLDUEL_VERSION);
    const bool recording = !options.record.empty();
    const auto started = std::chrono::steady_clock::now();
    const demo::Verdict verdict = demo::verify_demo(
        demo, disk, game,
        [&](const Game& g) {
            if (recording) recorder.frame(g);
            on_frame(g);
        },
        recording ? &recorder : nullptr);
    // Taken before any file is written, so the time covers the replay and its callbacks alone.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    recorder.finish(game);
    // Tested before `identical`, so an interrupted check is reported by how far it got: stopped at
    // 300 of 1000 frames, it says so and gives status 1. It also returns before the write below,
    // leaving no partial recording.
    if (verdict.stopped) {
        run.verdict = "demo " + options.play + ": stopped by a signal at frame " +
                      std::to_string(verdict.frames) + " of " + std::to_string(demo.frames) +
                      ", checked that far";
        run.status = 1;
        if (recording) {
            std::fprintf(stderr, "cellduel: %s: not written: the check was stopped\n",
                         options.record.c_str());
            return run;
        }
    } else if (verdict.identical) {
        run.verdict =
            "demo " + options.play + ": " + std::to_string(verdict.frames) + " frames identical";
    } else {
        run.verdict = "demo " + options.play + ": diverges at frame " +
                      std::to_string(verdict.frame) + " (" + verdict.field + ")";
        run.status = 1;
    }
    // Identical and diverging checks both get here, so a demo that diverges is still recorded. A
    // failed write turns even an identical result into status 1.
    std::string error;
    if (recording && !demo::write_demo_file(options.record, recorder.demo(), error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", options.record.c_str(), error.c_str());
        run.status = 1;
    }
    return run;
}

// Makes up to two separate copies: one in the demo directory, one at --record. Trouble with the
// first is only reported; trouble with the second also sets `status`, which is otherwise left as
// it was.
void keep_window_demo(const Options& options, const Game& game, const demo::Recorder& recorder,
                      int& status) {
    std::string error;
    if (game.phase != Phase::closed) { // a title closed is no game
        const std::string dir = demo::demo_directory(error);
        if (dir.empty()) {
            std::fprintf(stderr, "cellduel: cannot keep the demo: %s\n", error.c_str());
        } else {
            const std::string path = demo::new_demo_path(dir);
            // Older demos are thinned out only once the new one is written, so a failed write
            // costs none of them.
            if (demo::write_demo_file(path, recorder.demo(), error))
                demo::keep_newest_demos(dir, kDemosKept, path);
            else
                std::fprintf(stderr, "cellduel: %s: %s\n", path.c_str(), error.c_str());
        }
    }
    // Outside the phase test above: --record gets its file even when the title was closed.
    if (!options.record.empty() && !demo::write_demo_file(options.record, recorder.demo(), error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", options.record.c_str(), error.c_str());
        status = 1;
    }
}

} // namespace cellduel
