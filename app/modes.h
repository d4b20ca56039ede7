// The executable's ways of playing, each a choice of the runner's sources and
// observers (run/): a scripted game or a demo check headless, a game or a
// demo watched in the window, a network game. main() picks one from the
// command line; the window's are in window.cpp (no_window.cpp in a build
// without one).
#pragma once

#include "demo.h"
#include "game.h"
#include "net_play.h"
#include "options.h"
#include "outputs.h"
#include "record.h"
#include "script.h"
#include "seam.h"
#include "seat.h"

#include <memory>
#include <string>

namespace cellduel::app {

enum class Mode { headless, check_demo, window, watch_demo, network, net_verify };
Mode mode_of(const Options& options);

// What a mode plays with and what it leaves for the end of the run.
struct Play {
    Play(const Options& o, const Script& s, const demo::Demo& d, Outputs& out, Observer& t,
         std::string name)
        : options(o), script(s), demo(d), outputs(out), trace(t), program(std::move(name)) {}
    const Options& options;
    const Script& script;
    const demo::Demo& demo; // --play's, read whole
    Outputs& outputs;
    Observer& trace;     // sees every frame played (the trace, the frame count)
    std::string program; // the program's name as a command that works from here
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::string console; // what the game wrote in text mode (the result)
    double seconds = 0;  // how long the game ran
    int status = 0;
};

// The pictures the game opens, read once before it starts; what cannot be
// read is reported on stderr, once, and the game prints "Pcx not found!" for it.
std::shared_ptr<const pc::Disk> read_pictures(const std::string& data_dir);
// Notes in the demo the sides the computer plays.
void note_players(demo::Recorder& recorder, const bot::Seat sides[2]);
// "cellduel: WHAT: REASON" on stderr; returns `status`.
int fail(const std::string& what, const std::string& reason, int status);

// Where the window's settings are read from: --config FILE, else the default
// file; "" without a window.
std::string settings_path(const Options& options);

// Each plays its game into `play`; false when none could be played (the
// status says why: the message is out).
bool play_window(Play& play);
bool watch_demo(Play& play);
// This machine's side of a network game in a window, and the host's start
// tick from its clock; null when no window could be opened (said on stderr).
std::unique_ptr<LocalSide> network_window(const Options& options, uint32_t& start_tick);

} // namespace cellduel::app
