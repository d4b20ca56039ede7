/*
 * Plays a demo into a game by comparing the game's present stamp with the recorded ones. Events go
 * out through the seam at hand-offs, ticks answer clock reads, and each list has its own cursor in
 * position_. Only the first mismatch is kept, and playback goes on after it.
 */
#include "play.h"

#include "bindings.h"

namespace cellduel::demo {

void DemoSource::diverge(const Game& game, const char* what) {
    if (!divergence_.empty()) return;
    // For "events" hand_off has already stored the missed event's frame, which the game may have
    // left behind.
    if (std::string_view(what) != "events") divergence_frame_ = game.frame;
    divergence_ = what;
}

void DemoSource::hand_off(const Game& game, HandOff point, Seam& seam) {
    const Stamp now = stamp_of(game);
    const std::vector<Event>& events = demo_->events;
    // An event whose hand-off has passed: the game went another way there.
    for (; position_.event < events.size() && events[position_.event].stamp < now;
         ++position_.event) {
        if (divergence_.empty()) divergence_frame_ = events[position_.event].stamp.frame;
        diverge(game, "events");
    }
    for (; position_.event < events.size() && events[position_.event].stamp == now;
         ++position_.event) {
        const Event& event = events[position_.event];
        if (event.kind == EventKind::quit)
            seam.quit();
        else
            seam.key(event.byte);
    }
    if (point == HandOff::title_poll && stuck_at_title(game)) {
        stuck_ = true;
        diverge(game, "title");
    }
}

bool DemoSource::stuck_at_title(const Game& game) const {
    const std::vector<Event>& events = demo_->events;
    return game.phase == Phase::title && !game.quit && !game.keyboard.key_down[kSpace] &&
           (position_.event >= events.size() || !events[position_.event].stamp.title);
}

uint32_t DemoSource::read_clock(const Game& game) {
    const std::vector<Tick>& ticks = demo_->ticks;
    const Stamp now = stamp_of(game);
    // Without a matching tick the cursor stays, so the previous value is repeated, or 0 before the
    // first.
    if (position_.tick < ticks.size() && ticks[position_.tick].stamp == now)
        ++position_.tick;
    else
        diverge(game, "clock");
    return last_tick();
}

} // namespace cellduel::demo
