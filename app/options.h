// The command line.
#pragma once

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
    int fps = 35;         // --fps N: 0 uncapped (window only), 1..1000
    bool fps_given = false;
    int scale = 0; // --scale N: 0 picks one to fit the desktop
    bool aspect = false;
    bool fullscreen = false;
};

// Parses argv. On a bad command line returns false with `error` set (for a
// usage message and exit status 2).
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

// The text of --help.
std::string usage_text();

} // namespace cellduel
