// What the window's keys and pads become before they reach the game: the
// keyboard bytes, in order, that the next hand-off delivers.
//
// A physical key bound to an action sends that action's scan code (with the
// 0xE0 prefix when the physical key is an extended one, as a PC keyboard
// would); an unbound key sends its own code, unless that code is one of the
// players' (then it sends nothing, so that a key moved elsewhere stops acting).
// Several keys and pads may hold one action: it goes down with the first and
// up with the last.
//
// Step per press: a press of a step key sends the make code at once and the
// break code at the first hand-off after the next frame has read it, so the
// game sees the key held for exactly one frame; presses that come meanwhile
// are kept (up to a few) and each gets a frame of its own. Held keys and pads
// send nothing more. Step while held (the original's way): the step key acts
// like the others, one step in every frame while held.
#pragma once

#include "keys.h"
#include "settings.h"

#include <cstdint>
#include <vector>

namespace cellduel::window {

class InputMapper {
  public:
    explicit InputMapper(const Settings& settings);

    // A key went down (`repeat`: the system's auto-repeat) or up. A value that
    // names no key of a PC keyboard (see key_name) is ignored.
    void key(PhysicalKey key, bool down, bool repeat);
    // One source (a pad's d-pad, its stick, a button) pressed or let go of an action.
    void action(int player, Action action, bool down);
    // Everything held is let go (the window lost the keyboard).
    void release_all();

    // The bytes for the hand-off that comes now, in order. `frame_start`: the
    // game reads its keys right after this hand-off (a new frame, or a poll of
    // the title's wait).
    std::vector<uint8_t> take(bool frame_start);

    // True while any key or source holds the action (for the key test screen).
    bool held(int player, Action action) const { return count_[player][int(action)] > 0; }

    // The (player, action) a physical key is bound to; player -1 when none.
    struct Binding {
        int player = -1;
        Action action{};
    };
    Binding binding(PhysicalKey key) const { return bound_[key & (2 * kExtended - 1)]; }

  private:
    void send(uint8_t code, bool extended, bool down);
    void press(int player, int action, bool extended);
    void let_go(int player, int action, bool extended);

    static constexpr int kMaxQueuedSteps = 3;
    enum class Step : uint8_t { idle, sent, read };

    Binding bound_[2 * kExtended] = {};
    bool player_code_[128] = {};
    bool held_key_[2 * kExtended] = {};
    int count_[kPlayerCount][kActionCount] = {};
    bool step_per_press_ = true;
    Step step_[kPlayerCount] = {};
    bool step_extended_[kPlayerCount] = {};
    int queued_steps_[kPlayerCount] = {};
    std::vector<uint8_t> out_;
};

} // namespace cellduel::window
