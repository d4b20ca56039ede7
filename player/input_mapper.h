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
//
// Use per press: the same for the use key while a tool with a small stock is
// selected (trails, mines, poison): one use for each press, however long it is
// held, so a stock of three trails lasts three presses. The extinguisher, with
// its 99 uses, sprays while the key is held. The game uses the tool late in
// its frame, after the presents, so the break code waits for the next frame's
// start. Use while held (the original's way): the tool is used in every frame
// while the key is held, whatever it is.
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

    // The tool `player` has selected (0..3, as the game's status panel shows it),
    // told by the runner before each hand-off: it decides whether a held use key
    // stays down (the extinguisher) or acts once per press (the other tools).
    void set_tool(int player, int tool);

    // True while the physical key is held down.
    bool key_held(PhysicalKey key) const { return held_key_[key & (2 * kExtended - 1)]; }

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

    void take_use(int player, bool frame_start);
    // The tool the game will use in the frame that comes: the one selected, one
    // further when that frame also reads the step key down.
    int coming_tool(int player) const;

    static constexpr int kMaxQueuedSteps = 3;
    static constexpr int kSprayTool = 3; // the extinguisher
    enum class Step : uint8_t { idle, sent, read };
    // The use key, per press: idle (up), sent (down, not yet in a frame), used
    // (down for the frame under way), spraying (down while held).
    enum class Use : uint8_t { idle, sent, used, spraying };

    Binding bound_[2 * kExtended] = {};
    bool player_code_[128] = {};
    bool held_key_[2 * kExtended] = {};
    int count_[kPlayerCount][kActionCount] = {};
    bool step_per_press_ = true;
    Step step_[kPlayerCount] = {};
    bool step_extended_[kPlayerCount] = {};
    int queued_steps_[kPlayerCount] = {};
    bool use_per_press_ = true;
    Use use_[kPlayerCount] = {};
    bool use_extended_[kPlayerCount] = {};
    int queued_uses_[kPlayerCount] = {};
    int tool_[kPlayerCount] = {};
    std::vector<uint8_t> out_;
};

} // namespace cellduel::window
