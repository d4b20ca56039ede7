#include "computer_host.h"

#include "bindings.h"

namespace cellduel {

ComputerHost::ComputerHost(Host& inner, const bot::Seat sides[2]) : inner_(inner) {
    for (int side = 0; side < 2; ++side) sides_[side] = bot::make_controller(sides[side], side);
}

void ComputerHost::hand_off(Game& game, HandOff point) {
    if (point == HandOff::title_poll && demo()) {
        // A demo taps space itself: down at the first poll, up at the next.
        if (title_polls_ < 2)
            deliver_observed(game, title_polls_ == 0 ? kSpace : kSpace | 0x80, observer_);
        ++title_polls_;
    }
    if (point != HandOff::frame_start || game.phase != Phase::play) {
        inner_.hand_off(game, point);
        return;
    }
    // The computer decides from the game as the last frame left it, before
    // anyone's bytes of this frame arrive; its bytes then arrive beside them.
    bytes_.clear();
    for (auto& side : sides_)
        if (side) side->next_frame(game, bytes_);
    inner_.hand_off(game, point);
    for (uint8_t byte : bytes_) deliver_observed(game, byte, observer_);
}

} // namespace cellduel
