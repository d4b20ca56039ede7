// Demos in the executable: checking one headless, keeping the demo of a
// window game, and watching one in the window.
#pragma once

#include "demo.h"
#include "game.h"
#include "seam.h"
#include "seat.h"

#include <memory>
#include <string>
#include <vector>

namespace pc {
class Window;
}

namespace cellduel {

namespace demo {
class Recorder;
} // namespace demo

namespace run {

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

// --play PATH --headless: checks the demo frame by frame, `trace` seeing
// every frame (may be null); with a `record` path, records the check there.
Run check_demo(const std::string& path, const std::string& record, const demo::Demo& demo,
               std::shared_ptr<const pc::Disk> disk, Game& game, Observer* trace);

// Keeps the demo of a window game: in the demo directory (the newest 100)
// and, with a `record` path, in that file. Failures are reported; only
// `record`'s makes the status 1.
void keep_window_demo(const std::string& record, const Game& game, const demo::Recorder& recorder,
                      int& status);

// --chart DEMO OUT.png: plays the demo headless and writes the chart of each
// player's cells over its game (`colour_blind`: in those colours). The exit
// status: 0, 1 when the picture cannot be written, 2 for a demo that cannot
// be read (named on stderr).
int write_demo_chart(const std::string& path, const std::string& out, bool colour_blind,
                     std::shared_ptr<const pc::Disk> disk);

// --play PATH in `window` (opened at the demo's pace, with a status line):
// the playback keys, and a take-over into a new demo kept as a window
// game's (and in `record`). `trace` sees the frames played in order.
// Who plays a side after a take-over when the command line says so (--p1,
// --p2); else the computer where it played the side in the demo, else a person.
struct SidesGiven {
    bot::Seat side[2];
    bool given[2] = {false, false};
};
Run play_demo_window(const std::string& path, const std::string& record, const SidesGiven& given,
                     const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk,
                     pc::Window& window, Game& game, Observer* trace);

} // namespace run
} // namespace cellduel
