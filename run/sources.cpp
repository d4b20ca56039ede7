/*
 * These sources turn stored or computed key bytes into calls on the seam at the hand-offs where
 * they are due. Each keeps its own position between calls (an index, a state or a byte buffer), so
 * one object serves one run unless it is reset. ComputerSource works in two stages, filling its
 * buffer in prepare and emptying it in hand_off.
 */
#include "sources.h"

#include "bindings.h"
#include "machine.h"

#include <algorithm>

namespace cellduel::run {

window::GameView view_of(const Game& game) {
    window::GameView v;
    v.playing = game.phase == Phase::play;
    for (int i = 0; i < 2; ++i) {
        v.cursor_x[i] = game.players[i].x;
        v.cursor_y[i] = game.players[i].y;
        v.tool[i] = game.players[i].tool;
        // Tallies are indexed from 1: player 0 reads tally[1], player 1 tally[2].
        v.tally[i] = game.tally[i + 1];
    }
    return v;
}

void ScriptSource::hand_off(const Game& game, HandOff point, Seam& seam) {
    if (pc::stop_signalled()) seam.quit();
    const std::vector<uint8_t>& title = script_->title;
    switch (point) {
    case HandOff::title_poll:
        // With three title bytes, polls one to three send them and a fourth poll quits.
        if (next_title_ < title.size())
            seam.key(title[next_title_++]);
        else
            seam.quit();
        break;
    case HandOff::frame_start:
        while (next_title_ < title.size()) seam.key(title[next_title_++]);
        // Events must be in frame order, since a later one waits behind the first not yet due.
        // With events at 0, 5 and 5, frame 0 sends one and frame 5 sends both others.
        for (const FrameEvents& frames = script_->frames;
             next_event_ < frames.size() && frames[next_event_].frame <= game.frame; ++next_event_)
            seam.key(frames[next_event_].byte);
        break;
    case HandOff::present_begin:
    case HandOff::present_end:
        break;
    }
}

void EventsSource::hand_off(const Game& game, HandOff point, Seam& seam) {
    if (point != HandOff::frame_start || game.phase != Phase::play) return;
    for (; next_ < events_->size() && (*events_)[next_].frame <= game.frame; ++next_) {
        const uint8_t byte = (*events_)[next_].byte;
        // Noted under the frame of delivery, not the event's own: one marked 3 but sent at 7 is
        // recorded as 7.
        if (sent_) sent_->push_back({game.frame, byte});
        seam.key(byte);
    }
}

void TitleTap::hand_off(const Game& game, HandOff point, Seam& seam) {
    switch (state_) {
    case State::waiting:
        if (point == HandOff::title_poll) {
            seam.key(kSpace);
            // A hold skips the down state, so its release is never sent.
            state_ = kind_ == Kind::hold ? State::done : State::down;
        }
        break;
    case State::down:
        if (point == HandOff::title_poll || point == HandOff::frame_start) {
            // The high bit marks the byte as the key's release.
            seam.key(kSpace | 0x80);
            state_ = State::done;
        }
        break;
    case State::done:
        break;
    }
    (void)game;
}

ComputerSource::ComputerSource(const bot::Seat sides[2], const FrameEvents* script) {
    for (int side = 0; side < 2; ++side)
        sides_[side] = bot::make_controller(sides[side], side, script);
}

ComputerSource ComputerSource::player2(int level) {
    ComputerSource source;
    if (level > 0) {
        bot::Seat seat;
        seat.kind = bot::Seat::Kind::cpu;
        seat.level = std::clamp(level, bot::kMinLevel, bot::kMaxLevel);
        source.sides_[1] = bot::make_controller(seat, 1);
    }
    return source;
}

void ComputerSource::prepare(const Game& game, HandOff point) {
    if (point != HandOff::frame_start || game.phase != Phase::play) return;
    bytes_.clear();
    // Side 0's bytes go in before side 1's, and that order is kept on delivery.
    for (auto& side : sides_)
        if (side) side->next_frame(game, bytes_);
}

void ComputerSource::hand_off(const Game& game, HandOff point, Seam& seam) {
    if (point != HandOff::frame_start || game.phase != Phase::play) return;
    for (uint8_t byte : bytes_) {
        if (sent_) sent_->push_back({game.frame, byte});
        seam.key(byte);
    }
    bytes_.clear();
}

} // namespace cellduel::run
