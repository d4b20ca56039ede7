// The command line.
#pragma once

#include "seat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cellduel {

struct Options {
    int32_t time_limit = 60;
    bool headless = false;
    bool timedemo = false;
    bool help = false;
    bool version = false;
    std::string script;   // --script FILE
    std::string trace;    // --trace FILE
    std::string dump;     // --dump FILE.png
    std::string data_dir; // --data-dir DIR
    std::string record;   // --record FILE: the demo of this game
    std::string play;     // --play FILE: a demo to play back (or, headless, to verify)
    // --chart DEMO OUT.png: a chart of each player's cells over the demo's game.
    std::string chart_demo, chart_out;
    int fps = 35; // --fps N: 0 uncapped (window only), 1..1000
    bool fps_given = false;
    int scale = 0; // --scale N: 0 picks one to fit the desktop
    bool aspect = false;
    bool fullscreen = false;
    // Network play: --host [PORT] waits for an opponent, --join HOST[:PORT] connects.
    bool host = false;
    std::string join;             // HOST[:PORT] as given
    uint16_t port = 24640;        // --host's port, or the one in --join
    std::string join_host;        // --join's HOST
    int input_delay = -1;         // --input-delay N: 0..8 frames; -1: chosen from the round trip
    std::string net_log;          // --net-log FILE: every confirmed frame's inputs and hash
    std::string net_verify;       // --net-verify FILE: play a net log offline and compare
    int64_t test_flip_frame = -1; // --test-flip-frame N: test-only, flip a state bit after frame N
    bool network() const { return host || !join.empty(); }
    // The window's own settings (see window/settings.h).
    std::string config;        // --config FILE: the settings file instead of the default one
    bool calm = false;         // --calm: the players' colours at a steady brightness
    bool colour_blind = false; // --colour-blind: the players in blue and orange
    bot::Seat side[2];         // --p1, --p2: a person (default) or the computer
    bool side_given[2] = {};   // --p1, --p2 were given (with --play: who plays after T)
};

// Parses argv. On a bad command line returns false with `error` set (for a
// usage message and exit status 2).
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

// The text of --help.
std::string usage_text();

} // namespace cellduel
