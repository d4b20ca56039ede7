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
    return pc::SyncPoint::idle;
}

} // namespace

void WindowHost::hand_off(Game& game, HandOff point) {
    bytes_.clear();
    window_.sync(game.pc, sync_point(point), bytes_);
    for (uint8_t byte : bytes_) deliver(game, byte);
    if ((window_.quit_requested() || pc::stop_signalled()) && !game.quit) request_quit(game);
}

uint32_t WindowHost::read_clock(const Game&) {
    return window_.tick_count();
}

} // namespace cellduel
