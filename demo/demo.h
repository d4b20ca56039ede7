// Demos: a whole game kept as text, enough to play it again exactly.
//
// A demo is the script language extended. The header says what the game was
// played with; then come the events, each stamped with where it entered the
// game (stamps as game.h defines them: "title H" at the title, "at F.H" in
// frame F after H hand-offs); a check line follows every frame; an end line
// closes the file, so a cut-off demo is told from a whole one.
//
//     cellduel-demo 1                      the format's version (this is 1)
//     game-version 1.0.0
//     picture vasktitl.pcx 5ad1c3e0        CRC-32 of each picture ("missing": none found)
//     picture vask2.pcx 0c2f9e11
//     start-tick 4242                      the virtual clock's start
//     fps 35                               pictures a second (the virtual clock's, or the
//                                          window's pace: 0 flat out)
//     limit 60                             the time limit in seconds
//     clock real                           "real": the tick values read are below; "virtual"
//     player 2 cpu:3                       a side the computer played (none: people)
//     title 0 tick 1234567                 a tick value the game read
//     title 3 down space                   a key byte: down KEY, up KEY or byte N
//     at 0.0 up space
//     at 0.1 tick 1234600
//     at 17.0 quit                         the window closed or a stop signal came
//     check 0 0123456789abcdef machine=... screen=... (the state hash, then its parts)
//     end 18 0123456789abcdef              frames played, the final state hash
//
// One statement a line, '#' starts a comment. Events and ticks come in the
// order of their stamps, check lines in frame order, one for every frame.
#pragma once

#include "game.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellduel::demo {

inline constexpr int kFormatVersion = 1;

struct PictureCheck {
    std::string name;
    bool found = false;
    uint32_t crc = 0;
};

enum class EventKind : uint8_t { key, quit };
struct Event {
    Stamp stamp;
    EventKind kind = EventKind::key;
    uint8_t byte = 0;
};

struct Tick {
    Stamp stamp;
    uint32_t value = 0;
};

// The state after a frame: its hash, and the low 32 bits of each part's
// (enough to name the part that differs).
struct Check {
    uint64_t hash = 0;
    uint32_t parts[kStateParts] = {};
    friend bool operator==(const Check&, const Check&) = default;
};
Check check_of(const Game& game);
// The name of the first part in which `a` and `b` differ ("machine", ...).
std::string check_difference(const Check& a, const Check& b);

struct Demo {
    int format = kFormatVersion;
    std::string game_version;
    std::vector<PictureCheck> pictures;
    uint32_t start_tick = 0;
    int fps = 35;
    int32_t time_limit = 60;
    bool virtual_clock = true;
    // Who played each side when it was the computer ("cpu:3"); empty: a person.
    std::string players[2];
    std::vector<Event> events; // in stamp order
    std::vector<Tick> ticks;   // in stamp order (real clock only)
    std::vector<Check> checks; // checks[f]: the state after frame f
    uint64_t frames = 0;       // from the end line
    uint64_t final_hash = 0;
};

// Parses a demo. On a fault returns false with `line` (1-based) and `error`
// (what is wrong): not a demo, a newer format, a malformed line, lines out of
// order, a missing check line, or no end line (truncated).
bool parse_demo(std::string_view text, Demo& demo, int& line, std::string& error);

// The demo as text.
std::string format_demo(const Demo& demo);

// The game's set-up as the demo's header gives it (the disk is the caller's).
GameConfig config_of(const Demo& demo);

// The first picture of `demo` whose CRC-32 differs from the one on `disk`
// (or that is missing on one side only), or "" when they agree.
std::string picture_difference(const Demo& demo, const pc::Disk& disk);

} // namespace cellduel::demo
