#include "net_window.h"

#include "keyboard.h"
#include "window_source.h"

#include <cstring>

namespace cellduel {

void WindowSide::sync(const Game& shown, pc::SyncPoint point) {
    // The player layer sees the game as this machine shows it (rings, counts,
    // the use key's rule for the tool in hand), and its bytes make this side's input.
    window_.set_view(run::view_of(shown));
    bytes_.clear();
    window_.sync(shown.pc, point, bytes_);
    keys_.feed(bytes_);
}

bool WindowSide::keys(const Game& shown, int64_t frame, uint8_t key_down[128]) {
    // At the title a poll may wait a little for events; in play, never.
    sync(shown, frame < 0 ? pc::SyncPoint::idle : pc::SyncPoint::frame_start);
    keys_.look(key_down);
    return !window_.quit_requested() && !pc::stop_signalled();
}

void WindowSide::hand_off(const Game& game, HandOff point) {
    // The title's polls are keys()'s, which waits there.
    if (point != HandOff::title_poll) sync(game, run::sync_point(point));
}

} // namespace cellduel
