// Players that are not at the keyboard: the computer at a level, and the
// tournament's fixed players. Each makes the key bytes of one side for the
// next frame, from the game as it stands between two frames; a runner
// delivers them at that frame's start, where a keyboard's bytes arrive.
#pragma once

#include "frame_event.h"
#include "seat.h"
#include "world.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cellduel::bot {

class Controller {
  public:
    virtual ~Controller() = default;
    // Appends the bytes for the next frame to `out`.
    virtual void next_frame(const World& game, std::vector<uint8_t>& out) = 0;
};

// The controller for `seat` on `side` (0 player 1, 1 player 2); its own random
// numbers are seeded from the game's start tick. A script seat plays its own
// `script_keys` (else `script`), written with the first player's keys and
// moved onto `side`'s. Null for a human.
std::unique_ptr<Controller> make_controller(const Seat& seat, int side,
                                            const FrameEvents* script = nullptr);

// The byte that the key of `byte` on player 1's side is on `side`'s side:
// player 1's move, step and use keys become player 2's for side 1; every other
// byte stays.
uint8_t byte_for_side(uint8_t byte, int side);

// True when `events` press or release any of `side`'s keys.
bool drives_side(const FrameEvents& events, int side);

} // namespace cellduel::bot
