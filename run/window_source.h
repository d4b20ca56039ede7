// The window as a runner's source, clock and presenter: at each hand-off it
// shows the machine's screen (what is due) and hands back the key bytes that
// arrived through the player layer; the clock is the window's real one. A
// closed window or a stop signal quits the game.
#pragma once

#include "game.h"
#include "seam.h"
#include "sources.h"
#include "window.h"

#include <cstdint>
#include <vector>

namespace cellduel::run {

// What a hand-off is to a window. At a title poll the window may wait a
// little for events, unless `wait_at_title` is false (a demo played fast).
pc::SyncPoint sync_point(HandOff point, bool wait_at_title = true);

class WindowSource final : public Source, public Clock {
  public:
    explicit WindowSource(pc::Window& window) : window_(window) {}
    void hand_off(const Game& game, HandOff point, Seam& seam) override;
    uint32_t read_clock(const Game& game) override;

    // Ticks added to the window's clock (a game taken over from a demo goes
    // on from the demo's time).
    void set_clock_offset(uint32_t offset) { clock_offset_ = offset; }
    // Whether a key went down since clear_pressed (the attract demo's end).
    bool pressed() const { return pressed_; }
    void clear_pressed() { pressed_ = false; }

  private:
    pc::Window& window_;
    std::vector<uint8_t> bytes_;
    uint32_t clock_offset_ = 0;
    bool pressed_ = false;
};

} // namespace cellduel::run
