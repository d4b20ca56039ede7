// The window runner's host: at each hand-off the window shows the machine's
// screen and hands back the key bytes that arrived, which are delivered
// through the game's seam; the clock is the window's real one. A closed
// window or a stop signal quits the game.
#pragma once

#include "game.h"
#include "window.h"

#include <vector>

namespace cellduel {

class WindowHost : public Host {
  public:
    explicit WindowHost(pc::Window& window) : window_(window) {}
    void hand_off(Game& game, HandOff point) override;
    uint32_t read_clock(const Game& game) override;

  protected:
    // Each byte as it is delivered (a recorder notes it here).
    virtual void deliver(Game& game, uint8_t byte) { deliver_key_byte(game, byte); }
    pc::Window& window_;

  private:
    std::vector<uint8_t> bytes_;
};

} // namespace cellduel
