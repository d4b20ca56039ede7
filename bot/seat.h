// Who plays a side: a person at the keyboard, the computer at a level, or one
// of the tournament's fixed players.
#pragma once

#include "frame_event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellduel::bot {

inline constexpr int kMinLevel = 1, kMaxLevel = 6, kDefaultLevel = 3;

// Who sits at one side.
struct Seat {
    enum class Kind {
        human,    // the keyboard (or a script)
        cpu,      // the computer at `level`
        idle,     // presses nothing
        random,   // presses random keys of its side
        script,   // the side's keys from the script in `script`
        beginner, // a scripted new player (see beginner.h)
    };
    Kind kind = Kind::human;
    int level = kDefaultLevel;
    std::string script;
    // A script seat's own events (written with player 1's keys), once read.
    std::shared_ptr<const FrameEvents> script_keys;
};

// The value of --p1 / --p2: "cpu" (level 3), "cpu:LEVEL" with LEVEL 1..6, or
// "human". Returns false for anything else.
bool parse_side(std::string_view text, Seat& seat);

// A tournament player: a level "1".."6", "cpu", "cpu:LEVEL", "idle", "random",
// "beginner" or "script:FILE". Returns false with `error` set for anything else.
bool parse_player(std::string_view text, Seat& seat, std::string& error);

// A short name for reports: "level 3", "idle", "random", "beginner",
// "script game.script".
std::string player_name(const Seat& seat);

} // namespace cellduel::bot
