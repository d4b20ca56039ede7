#include "net_window.h"

#include "keyboard.h"
#include "window_source.h"

#include <cstring>

namespace cellduel {

void WindowSide::sync(const pc::Machine& machine, pc::SyncPoint point) {
    bytes_.clear();
    window_.sync(machine, point, bytes_);
    // The keyboard's bytes kept as a key table, as the game's handler keeps
    // its own (the 0xE0 prefix names no key of either player).
    for (uint8_t byte : bytes_) {
        apply_key_byte(held_, byte);
        if (byte < 128) tapped_[byte] = 1;
    }
}

bool WindowSide::keys(const Game& shown, int64_t frame, uint8_t key_down[128]) {
    // At the title a poll may wait a little for events; in play, never.
    sync(shown.pc, frame < 0 ? pc::SyncPoint::idle : pc::SyncPoint::frame_start);
    // A key pressed and released since the last look counts as held once.
    for (int i = 0; i < 128; ++i) key_down[i] = held_[i] | tapped_[i];
    std::memset(tapped_, 0, sizeof tapped_);
    return !window_.quit_requested() && !pc::stop_signalled();
}

void WindowSide::hand_off(const Game& game, HandOff point) {
    // The title's polls are keys()'s, which waits there.
    if (point != HandOff::title_poll) sync(game.pc, run::sync_point(point));
}

} // namespace cellduel
