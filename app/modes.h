// Demos in the executable: checking one headless, keeping the demo of a
// window game, and watching one in the window.
#pragma once

#include "game.h"
#include "options.h"
#include "runner.h"

#include <memory>
#include <string>

namespace pc {
class Window;
}

namespace cellduel {

namespace demo {
struct Demo;
class Recorder;
} // namespace demo

struct Run {
    int status = 0;      // the exit status so far
    std::string console; // what the game wrote in text mode (the result)
    std::string verdict; // a demo check's verdict line, for standard output
    double seconds = 0;  // how long the game ran
};

// Reads and checks a demo file whole; errors go to stderr as FILE:LINE: what
// is wrong (or "cellduel: FILE: reason" when it cannot be read).
bool load_demo(const std::string& path, demo::Demo& demo);
// Names on stderr the first picture that differs from those `demo` was made with.
void report_other_pictures(const std::string& path, const demo::Demo& demo, const pc::Disk& disk);

// --play FILE --headless: checks the demo frame by frame (--record: records the check).
Run check_demo(const Options& options, const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk,
               Game& game, const FrameObserver& on_frame);

// Keeps the demo of a window game: in the demo directory (the newest 100)
// and, with --record, in that file. Failures are reported; only --record's
// makes the status 1.
void keep_window_demo(const Options& options, const Game& game, const demo::Recorder& recorder,
                      int& status);

// --chart DEMO OUT.png: plays the demo headless and writes the chart of each
// player's cells over its game. The exit status: 0, 1 when the picture cannot
// be written, 2 for a demo that cannot be read (named on stderr).
int write_demo_chart(const Options& options, std::shared_ptr<const pc::Disk> disk);

// --play FILE in `window` (opened at the demo's pace, with a status line):
// the playback keys, and a take-over into a new demo kept as a window game's.
Run play_demo_window(const Options& options, const demo::Demo& demo,
                     std::shared_ptr<const pc::Disk> disk, pc::Window& window, Game& game,
                     const FrameObserver& on_frame);

} // namespace cellduel
