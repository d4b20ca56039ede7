// The ways the executable runs a game: headless from a script, headless
// checking a demo, in the window (every game recorded), and a demo played
// back in the window. Each plays into `game` and reports what it printed.
#pragma once

#include "game.h"
#include "options.h"
#include "runner.h"
#include "script.h"

#include <memory>
#include <string>

namespace cellduel {

namespace demo {
struct Demo;
}

struct Run {
    int status = 0;      // the exit status so far
    std::string console; // what the game wrote in text mode (the result)
    std::string verdict; // a demo check's verdict line, for standard output
    double seconds = 0;  // how long the game ran
};

// The pictures the game opens, read once before it starts; what cannot be
// read is reported on stderr, once, and the game prints "Pcx not found!" for it.
std::shared_ptr<const pc::Disk> read_pictures(const std::string& data_dir);

// Reads and checks a demo file whole; errors go to stderr as FILE:LINE: what is wrong.
bool load_demo(const std::string& path, demo::Demo& demo);

Run run_headless(const Options& options, const pc::Script& script, Game& game,
                 const FrameObserver& on_frame);
Run check_demo(const Options& options, Game& game, const FrameObserver& on_frame);
Run run_window(const Options& options, Game& game, const FrameObserver& on_frame);
Run play_demo_window(const Options& options, Game& game, const FrameObserver& on_frame);

} // namespace cellduel
