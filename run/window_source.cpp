/*
 * Turns the runner's hand-offs into window syncs: each one sets the view, syncs the window, and
 * passes the key bytes it collected to the seam in order, before any quit.
 */
#include "window_source.h"

namespace cellduel::run {

pc::SyncPoint sync_point(HandOff point, bool wait_at_title) {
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
    return wait_at_title ? pc::SyncPoint::idle : pc::SyncPoint::frame_start;
}

void WindowSource::hand_off(const Game& game, HandOff point, Seam& seam) {
    window_.set_view(view_of(game));
    bytes_.clear();
    window_.sync(game.pc, sync_point(point), bytes_);
    for (uint8_t byte : bytes_) {
        // Releases have the high bit set and do not count as a press.
        if (byte < 0x80) pressed_ = true;
        seam.key(byte);
    }
    if (window_.quit_requested() || pc::stop_signalled()) seam.quit();
}

uint32_t WindowSource::read_clock(const Game&) {
    // Unsigned addition wraps, so an offset can also set the clock back: window at 500, offset 100
    // - 500, reads 100.
    return window_.tick_count() + clock_offset_;
}

} // namespace cellduel::run
