#include "play.h"

#include "bindings.h"
#include "machine.h"

#include <algorithm>

namespace cellduel::demo {

void DemoHost::diverge(const Game& game, const char* what) {
    if (!divergence_.empty()) return;
    if (std::string_view(what) != "events") divergence_frame_ = game.frame;
    divergence_ = what;
}

void DemoHost::hand_off(Game& game, HandOff point) {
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
            quit_observed(game, observer_);
        else
            deliver_observed(game, event.byte, observer_);
    }
    if (point == HandOff::title_poll && stuck_at_title(game)) {
        stuck_ = true;
        diverge(game, "title");
    }
}

bool DemoHost::stuck_at_title(const Game& game) const {
    const std::vector<Event>& events = demo_->events;
    return game.phase == Phase::title && !game.quit && !game.keyboard.key_down[kSpace] &&
           (position_.event >= events.size() || !events[position_.event].stamp.title);
}

uint32_t DemoHost::read_clock(const Game& game) {
    const std::vector<Tick>& ticks = demo_->ticks;
    const Stamp now = stamp_of(game);
    if (position_.tick < ticks.size() && ticks[position_.tick].stamp == now)
        ++position_.tick;
    else
        diverge(game, "clock");
    const uint32_t value = last_tick();
    if (observer_) observer_->tick(game, value);
    return value;
}

Timeline::Timeline(const Demo& demo, std::shared_ptr<const pc::Disk> disk, uint64_t every)
    : frames_(demo.frames), every_(every ? every : kEvery), built_host_(demo) {
    GameConfig config = config_of(demo);
    config.disk = std::move(disk);
    built_game_ = std::make_unique<Game>();
    start_game(*built_game_, config, built_host_);
    title_ = {std::make_unique<Game>(*built_game_), built_host_.position()};
}

void Timeline::build_to(uint64_t frame) const {
    Game& game = *built_game_;
    while (!built_) {
        if (game.phase == Phase::play && game.frame == snapshots_.size() * every_) {
            if (snapshots_.size() == kMostSnapshots) { // thin them: every other one goes
                for (size_t k = 0; k < snapshots_.size() / 2; ++k)
                    snapshots_[k] = std::move(snapshots_[2 * k]);
                snapshots_.resize(kMostSnapshots / 2);
                every_ *= 2;
                continue; // this frame may be due under the new spacing too
            }
            snapshots_.push_back({std::make_unique<Game>(game), built_host_.position()});
        }
        if (game.phase == Phase::play && game.frame >= std::min(frame, frames_)) {
            if (game.frame >= frames_) built_ = true;
            return;
        }
        if (pc::stop_signalled()) return;
        if (!step_game(game, built_host_) || built_host_.stuck_at_title()) built_ = true;
    }
}

void Timeline::start(Game& game, DemoHost& host) const {
    game = *title_.game;
    host.seek(title_.position);
}

void Timeline::seek(uint64_t frame, Game& game, DemoHost& host) const {
    frame = std::min(frame, frames_);
    build_to(frame);
    if (snapshots_.empty()) { // the game never left its title (or no signal let it)
        start(game, host);
        return;
    }
    const size_t k = std::min<size_t>(frame / every_, snapshots_.size() - 1);
    game = *snapshots_[k].game;
    host.seek(snapshots_[k].position);
    while (game.frame < frame && game.phase == Phase::play && !pc::stop_signalled())
        step_game(game, host);
}

Verdict verify_demo(const Demo& demo, std::shared_ptr<const pc::Disk> disk, Game& game,
                    const FrameObserver& on_frame, InputObserver* observer) {
    GameConfig config = config_of(demo);
    config.disk = std::move(disk);
    DemoHost host(demo);
    host.observe(observer);
    Verdict verdict;
    start_game(game, config, host);
    for (;;) {
        if (pc::stop_signalled()) {
            verdict.stopped = true;
            verdict.frames = game.frame;
            return verdict;
        }
        const uint64_t frame = game.frame;
        const bool going = step_game(game, host);
        if (!host.divergence().empty()) {
            verdict.frame = host.divergence_frame();
            verdict.field = host.divergence();
            verdict.frames = game.frame;
            return verdict;
        }
        if (game.frame != frame) {
            if (on_frame) on_frame(game);
            if (frame >= demo.checks.size()) {
                verdict.frame = frame;
                verdict.field = "end"; // the game plays on past the demo's end
                verdict.frames = game.frame;
                return verdict;
            }
            const std::string differs = check_difference(check_of(game), demo.checks[frame]);
            if (!differs.empty()) {
                verdict.frame = frame;
                verdict.field = differs;
                verdict.frames = game.frame;
                return verdict;
            }
        }
        if (!going) break;
    }
    verdict.frames = game.frame;
    // The final hash is taken as a runner leaves the game: its result text taken.
    (void)pc::take_console_output(game.pc);
    if (game.frame != demo.frames || host.events_left() || state_hash(game) != demo.final_hash) {
        verdict.frame = game.frame;
        verdict.field = "end"; // the game ended sooner, or otherwise
        return verdict;
    }
    verdict.identical = true;
    return verdict;
}

} // namespace cellduel::demo
