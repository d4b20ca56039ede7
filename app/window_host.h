// The window runner's host: at each hand-off the window shows the machine's
// screen and hands back the key bytes that arrived, which are delivered
// through the game's seam; the clock is the window's real one. A closed
// window or a stop signal quits the game. (P or Pause pauses inside the
// window's sync, whose clock stands still meanwhile.)
#pragma once

#include "game.h"
#include "runner.h"
#include "window.h"

#include <cstdint>
#include <vector>

namespace cellduel {

// What the window's overlays show of `game`: the cursors, tools and tallies of play.
pc::GameView view_of(const Game& game);

class WindowHost : public Host {
  public:
    explicit WindowHost(pc::Window& window) : window_(window) {}
    void hand_off(Game& game, HandOff point) override;
    uint32_t read_clock(const Game& game) override;

    // Sees every input (a demo recorder).
    void observe(InputObserver* observer) { observer_ = observer; }
    // Ticks added to the window's clock (a game taken over from a demo goes
    // on from the demo's time).
    void set_clock_offset(uint32_t offset) { clock_offset_ = offset; }

  protected:
    // Each byte as it is delivered (shown to the observer first).
    virtual void deliver(Game& game, uint8_t byte) { deliver_observed(game, byte, observer_); }

  private:
    pc::Window& window_;
    InputObserver* observer_ = nullptr;
    std::vector<uint8_t> bytes_;
    uint32_t clock_offset_ = 0;
};

} // namespace cellduel
