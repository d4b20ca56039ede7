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
    bool pause_now = window_.take_pause_key();
    for (uint8_t byte : bytes_) {
        if ((byte & 0x7F) == kPauseKey) {
            pause_now |= byte == kPauseKey;
            continue;
        }
        deliver_observed(game, byte, observer_);
    }
    if (pause_now && !window_.quit_requested()) pause(game);
    if (window_.quit_requested() || pc::stop_signalled()) quit_observed(game, observer_);
}

void WindowHost::pause(Game& game) {
    const uint32_t paused_at = window_.tick_count();
    window_.set_status("paused (P or Pause goes on)");
    std::vector<uint8_t> held; // keys pressed while paused, delivered once it ends
    for (bool paused = true; paused && !window_.quit_requested() && !pc::stop_signalled();) {
        bytes_.clear();
        window_.sync(game.pc, pc::SyncPoint::idle, bytes_);
        paused = !window_.take_pause_key();
        for (uint8_t byte : bytes_) {
            if ((byte & 0x7F) == kPauseKey) {
                if (byte == kPauseKey) paused = false;
                continue;
            }
            held.push_back(byte);
        }
    }
    window_.set_status("");
    paused_ticks_ += window_.tick_count() - paused_at;
    for (uint8_t byte : held) deliver_observed(game, byte, observer_);
}

uint32_t WindowHost::read_clock(const Game& game) {
    const uint32_t value = window_.tick_count() - paused_ticks_ + clock_offset_;
    if (observer_) observer_->tick(game, value);
    return value;
}

} // namespace cellduel
