#include "net_window.h"

#include "net_demo.h"
#include "result.h"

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
    if (point != HandOff::title_poll) sync(game, run::sync_point(point));
}

} // namespace cellduel
