/*
 * Loads a recorded demo, plays it headless to check it or to chart both players' cells, and saves
 * the demos of window games. The check and the chart both work on a parsed demo and play it
 * through verify_demo, gathering what they need through observers. Trouble is told on stderr,
 * while the caller learns the outcome from a bool, an exit status or a Run.
 */
#include "demo_modes.h"

#include "demo.h"
#include "demo_runs.h"
#include "machine.h"
#include "play.h"
#include "record.h"
#include "result.h"
#include "runner.h"

#include "display.h"

#include <chrono>
#include <cstdio>

#ifndef CELLDUEL_VERSION
// Used when the build defines no version; check_demo gives this string to its recorder.
#define CELLDUEL_VERSION "unknown"
#endif

namespace cellduel::run {
namespace {

constexpr size_t kDemosKept = 100;

} // namespace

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

int write_demo_chart(const std::string& path, const std::string& out, bool colour_blind,
                     std::shared_ptr<const pc::Disk> disk) {
    demo::Demo demo;
    if (!load_demo(path, demo)) return 2;
    report_other_pictures(path, demo, *disk);
    window::CellChart chart;
    chart.fps = demo.fps;
    auto game = std::make_unique<Game>();
    // Called for each frame verify_demo reports as played, so nothing after a difference adds a
    // point. Entries 1 and 2 of the tally belong to players 1 and 2.
    OnFrame cells([&](const Game& g) { chart.add(g.tally[1], g.tally[2]); });
    const Verdict verdict = verify_demo(demo, disk, *game, {&cells});
    // A difference is only a warning here: the frames gathered so far are still drawn, and the
    // status is 0 once the picture is written.
    if (!verdict.identical)
        std::fprintf(
            stderr,
            "cellduel: %s: the demo plays otherwise from frame %llu (%s): the chart ends there\n",
            path.c_str(), static_cast<unsigned long long>(verdict.frame), verdict.field.c_str());
    const uint32_t colours[2] = {window::player_colour(0, colour_blind),
                                 window::player_colour(1, colour_blind)};
    std::string error;
    if (!window::write_rgb_png(out, window::render_chart(chart, 640, 360, colours), error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// An empty answer means the pictures agree. Otherwise this only warns, and its callers play the
// demo all the same.
void report_other_pictures(const std::string& path, const demo::Demo& demo, const pc::Disk& disk) {
    const std::string picture = demo::picture_difference(demo, disk);
    if (!picture.empty())
        std::fprintf(stderr, "cellduel: %s: made with another %s than this one\n", path.c_str(),
                     picture.c_str());
}

// Turns the verdict of verify_demo into a line and a status: 0 for identical, 1 for a stop, a
// difference or a record that cannot be written. The recorder is built in any case but joins the
// observers only when a record path is given.
Run check_demo(const std::string& path, const std::string& record, const demo::Demo& demo,
               std::shared_ptr<const pc::Disk> disk, Game& game, Observer* trace) {
    Run run;
    report_other_pictures(path, demo, *disk);
    GameConfig config = demo::config_of(demo);
    demo::Recorder recorder(config, *disk, CELLDUEL_VERSION);
    const bool recording = !record.empty();
    std::vector<Observer*> observers;
    if (recording) observers.push_back(&recorder);
    if (trace) observers.push_back(trace);
    // The time covers the playing alone, not the writing of a record.
    const auto started = std::chrono::steady_clock::now();
    const Verdict verdict = verify_demo(demo, disk, game, observers);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    recorder.finish(game);
    // Tested before `identical`, which is false for a stopped check too and would make it read as
    // a divergence.
    if (verdict.stopped) {
        run.verdict = "demo " + path + ": stopped by a signal at frame " +
                      std::to_string(verdict.frames) + " of " + std::to_string(demo.frames) +
                      ", checked that far";
        run.status = 1;
        // Returns ahead of the write below, so a stopped check leaves the file at `record`
        // untouched.
        if (recording) {
            std::fprintf(stderr, "cellduel: %s: not written: the check was stopped\n",
                         record.c_str());
            return run;
        }
    } else if (verdict.identical) {
        run.verdict = "demo " + path + ": " + std::to_string(verdict.frames) + " frames identical";
    } else {
        run.verdict = "demo " + path + ": diverges at frame " + std::to_string(verdict.frame) +
                      " (" + verdict.field + ")";
        run.status = 1;
    }
    std::string error;
    // Also reached after a divergence, so what was recorded up to there is still written.
    if (recording && !demo::write_demo_file(record, recorder.demo(), error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", record.c_str(), error.c_str());
        run.status = 1;
    }
    return run;
}

void keep_window_demo(const std::string& record, const Game& game, const demo::Recorder& recorder,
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
    // Stands outside the phase test: a record asked for by path is written even when the window
    // was closed at the title.
    if (!record.empty() && !demo::write_demo_file(record, recorder.demo(), error)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", record.c_str(), error.c_str());
        status = 1;
    }
}

} // namespace cellduel::run
