// The computer on the keyboard beside whoever else plays: a host that wraps the
// runner's own (a script's, a window's) and, at the start of every frame of
// play, adds the key bytes of each side the computer plays. With the computer
// on both sides it also leaves the title by itself: a demo.
#pragma once

#include "controller.h"
#include "game.h"
#include "runner.h"
#include "seat.h"

#include <memory>
#include <vector>

namespace cellduel {

class ComputerHost final : public Host {
  public:
    // `sides` says who plays each side.
    ComputerHost(Host& inner, const bot::Seat sides[2]);
    void hand_off(Game& game, HandOff point) override;
    uint32_t read_clock(const Game& game) override { return inner_.read_clock(game); }
    // From now on `seat` plays `side` (the title menu's choice).
    void set_seat(int side, const bot::Seat& seat) {
        sides_[side] = bot::make_controller(seat, side);
    }
    // True when the computer plays both sides.
    bool demo() const { return sides_[0] && sides_[1]; }
    // Sees the computer's key bytes (a demo recorder; the inner host's are its own).
    void observe(InputObserver* observer) { observer_ = observer; }

  private:
    Host& inner_;
    InputObserver* observer_ = nullptr;
    std::unique_ptr<bot::Controller> sides_[2];
    std::vector<uint8_t> bytes_;
    int title_polls_ = 0;
};

} // namespace cellduel
