// The window's game, with the computer: whoever the command line names plays,
// and while the title waits untouched for a while, the computer plays itself
// (an attract demo) until any key brings the title back.
#pragma once

#include "game.h"
#include "runner.h"
#include "seat.h"
#include "window.h"

#include <functional>
#include <string>

namespace cellduel {

// Seconds the title waits untouched before the demo starts.
inline constexpr int kAttractSeconds = 20;
// The level the computer plays its demo at.
inline constexpr int kAttractLevel = 3;

// Called as each game starts (again, after an attract demo): the observer
// that sees its input from then on (a demo recorder), or null.
using BeginRecording = std::function<InputObserver*()>;

// Plays `game` in `window` from start-up to the end, as run_game does, with
// `sides` on the keyboard, and the attract demo at an untouched title (never
// when the computer plays both sides: that game is a demo already). The
// attract demo itself is not shown to the observer.
void run_window_game(pc::Window& window, Game& game, const GameConfig& config,
                     const bot::Seat sides[2], const BeginRecording& begin_recording,
                     const FrameObserver& on_frame, std::string& console);

} // namespace cellduel
