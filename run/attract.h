// The window's game, with the computer: whoever the command line names plays,
// and while the title waits untouched for a while, the computer plays itself
// (an attract demo) until any key brings the title back.
#pragma once

#include "game.h"
#include "seam.h"
#include "seat.h"
#include "window.h"

#include <string>
#include <vector>

namespace cellduel::run {

// Seconds the title waits untouched before the demo starts.
inline constexpr int kAttractSeconds = 20;
// The level the computer plays its demo at: the beginners' level, which keeps
// its poison for the second half, so the arena stays alive for the onlooker.
inline constexpr int kAttractLevel = 1;

// Plays `game` in `window` from start-up to the end with `sides` on the
// keyboard, and the attract demo at an untouched title (never when the
// computer plays both sides: that game is a demo already). `observers` see
// the game (a demo recorder, the trace; the attract demo is no game of the
// players' and stays unseen). What the game wrote in text mode (the result)
// is added to `console`. The title menu may seat the computer at player 2:
// `sides` then says so.
void run_window_game(pc::Window& window, Game& game, const GameConfig& config, bot::Seat sides[2],
                     const std::vector<Observer*>& observers, std::string& console);

} // namespace cellduel::run
