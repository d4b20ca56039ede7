/*
 * Joins a game to a window. At each hand-off the window gets a fresh view, then syncs and fills
 * bytes_ with keys, which go to the game before any quit. Clock reads pass through here too, shown
 * to the observer.
 */
#include "window_host.h"

namespace cellduel {
namespace {

pc::SyncPoint sync_point(HandOff point) {
    switch (point) {
    case HandOff::frame_start:
        return pc::SyncPoint::frame_start;
    case HandOff::present_begin:
        return pc::SyncPoint::present_begin;
    case HandOff::present_end:
        return pc::SyncPoint::present_end;
    case HandOff::title_poll:
        break;
    }
    // A title poll has no sync point of its own and counts as idle.
    return pc::SyncPoint::idle;
}

} // namespace

// What the window's overlays show: the cursors and the tallies of play.
pc::GameView view_of(const Game& game) {
    pc::GameView v;
    v.playing = game.phase == Phase::play;
    for (int i = 0; i < 2; ++i) {
        v.cursor_x[i] = game.players[i].x;
        v.cursor_y[i] = game.players[i].y;
        v.tool[i] = game.players[i].tool;
        // Tallies of the players start at index 1, so player 0 reads tally[1].
        v.tally[i] = game.tally[i + 1];
    }
    return v;
}

void WindowHost::hand_off(Game& game, HandOff point) {
    window_.set_view(view_of(game));
    bytes_.clear();
    window_.sync(game.pc, sync_point(point), bytes_);
    for (uint8_t byte : bytes_) deliver(game, byte);
    if (window_.quit_requested() || pc::stop_signalled()) quit_observed(game, observer_);
}

uint32_t WindowHost::read_clock(const Game& game) {
    const uint32_t value = window_.tick_count() + clock_offset_;
    // The observer gets the value with the offset added, exactly what the game receives.
    if (observer_) observer_->tick(game, value);
    return value;
}

} // namespace cellduel
