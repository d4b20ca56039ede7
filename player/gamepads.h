// Gamepads as players: which pad plays whom, and what a pad's d-pad, left
// stick and buttons hold. No SDL here: the window backend feeds it SDL's game
// controller events by instance id and GUID.
#pragma once

#include "input_mapper.h"
#include "keys.h"
#include "settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cellduel::window {

// Who plays which pad. The first pad to press a button claims player 1, the
// next player 2; a pad that goes away keeps its player for its GUID, so the
// same kind of pad plugged in again plays on as before without a press.
class PadPlayers {
  public:
    // A pad appeared; the player it plays again (by its GUID), or -1.
    int connected(int32_t id, const std::string& guid);
    // A pad went away; the player it played, or -1.
    int disconnected(int32_t id);
    // A button of pad `id` went down: its player, claimed now if it had none
    // (player 1 first; a player kept for an absent pad only when no other is
    // free); -1 when both players are taken by pads that are present.
    int pressed(int32_t id);
    int player_of(int32_t id) const;

  private:
    struct Pad {
        int32_t id = -1;
        std::string guid;
        int player = -1;
    };
    struct Kept {
        std::string guid;
        int player = -1;
    };
    bool taken(int player) const;
    bool kept(int player) const;
    std::vector<Pad> pads_;
    std::vector<Kept> kept_; // players of pads that went away, by GUID
};

// One pad's controls as actions: the d-pad and the left stick move (either
// may hold a direction), one button steps, one uses. The stick holds a
// direction past 50 % of its travel and lets go below 35 %.
class PadControls {
  public:
    PadControls(PadButton step, PadButton use) : step_(step), use_(use) {}
    void button(PadButton button, bool down);
    // SDL's axes: 0 the left stick's x (right positive), 1 its y (down positive).
    void axis(int axis, int value);
    // Tells `mapper` what changed since the last call, for `player` (nothing for -1).
    void update(InputMapper& mapper, int player);
    // Lets go of everything it holds for `player`.
    void release(InputMapper& mapper, int player);

  private:
    bool held(int action) const;
    PadButton step_, use_;
    bool dpad_[4] = {}; // left, right, up, down
    bool stick_[4] = {};
    bool step_down_ = false, use_down_ = false;
    bool sent_[kActionCount] = {};
};

} // namespace cellduel::window
