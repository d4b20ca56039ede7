#include "net_window.h"

#include "net_demo.h"
#include "result.h"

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

void WindowSide::close(const Game& last) {
    last_ = std::make_unique<Game>(last);
}

void WindowSide::show_result(const NetGameRecord& record) {
    if (!last_) return;
    window::ResultView view;
    view.chart.fps = 35;
    if (record.played) {
        // The chart from the confirmed game, played again (as its demo is).
        Game replay;
        record_network_game(record, "", replay,
                            [&](const Game& g) { view.chart.add(g.tally[1], g.tally[2]); });
    }
    window::set_final_arena(view, last_->frame_buffer, last_->pc.dac);
    view.tally[0] = last_->tally[1];
    view.tally[1] = last_->tally[2];
    view.next_game = false;
    view.notes = network_result_notes(record);
    window_.result_screen(last_->pc, view, [] { return std::string(); });
    window_.close(last_->pc);
}

void WindowSide::hand_off(const Game& game, HandOff point) {
    // The title's polls are keys()'s, which waits there.
    if (point != HandOff::title_poll) sync(game.pc, run::sync_point(point));
}

} // namespace cellduel
