/*
 * Plays a demo by feeding its events and ticks to a game through a runner. verify_demo does it
 * once, comparing each frame played with the demo's check line and stopping at the first
 * difference. Timeline keeps a game of its own that only moves forward, leaving copies of it
 * behind; a seek extends that playing if needed, then restores a copy into the caller's game and
 * source and steps on from there. A game and its source position belong together and are saved and
 * restored as a pair.
 */
#include "demo_runs.h"

#include "machine.h"
#include "runner.h"

#include <algorithm>

namespace cellduel::run {
namespace {

// The demo's events and ticks alone: a silent run.
struct DemoRunner : Runner {
    explicit DemoRunner(demo::DemoSource& source) {
        add(source);
        // The demo is the clock as well as the source of events, so game time follows the recorded
        // ticks.
        set_clock(source);
    }
};

// Passes on what enters the game at once, and frames only when told: a
// frame that diverged from the demo is no frame of it.
class Inputs final : public Observer {
  public:
    explicit Inputs(const std::vector<Observer*>& observers) : observers_(observers) {}
    void key(const Game& game, uint8_t byte) override {
        for (Observer* o : observers_) o->key(game, byte);
    }
    void tick(const Game& game, uint32_t value) override {
        for (Observer* o : observers_) o->tick(game, value);
    }
    void quit(const Game& game) override {
        for (Observer* o : observers_) o->quit(game);
    }
    void hand_off(const Game& game, HandOff point) override {
        for (Observer* o : observers_) o->hand_off(game, point);
    }
    // Not an override of frame(): the runner's own frame calls are not passed on, and verify_demo
    // calls this once the source reports no divergence.
    void played(const Game& game) {
        for (Observer* o : observers_) o->frame(game);
    }

  private:
    // Held by reference, so the caller's vector must outlive this object.
    const std::vector<Observer*>& observers_;
};

} // namespace

// A spacing of 0 falls back to kEvery. The runner here is a temporary: progress lives in the game
// and the source, so build_to can carry on later with a new runner.
Timeline::Timeline(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk, uint64_t every)
    : frames_(demo.frames), every_(every ? every : kEvery), built_source_(demo) {
    GameConfig config = demo::config_of(demo);
    config.disk = std::move(disk);
    built_game_ = std::make_unique<Game>();
    DemoRunner(built_source_).start(*built_game_, config);
    title_ = {std::make_unique<Game>(*built_game_), built_source_.position()};
}

Timeline::~Timeline() = default;

// Resumes where the last call stopped; a frame already passed needs no more playing. It is const
// because the progress is kept in mutable members.
void Timeline::build_to(uint64_t frame) const {
    Game& game = *built_game_;
    DemoRunner runner(built_source_);
    while (!built_) {
        // The next snapshot is due at its index times the spacing: with 35, at frames 0, 35, 70
        // and so on.
        if (game.phase == Phase::play && game.frame == snapshots_.size() * every_) {
            // With 256 snapshots at spacing 35 the game stands at frame 8960. The 128 kept are
            // those of frames 0, 70, up to 8890, the spacing becomes 70, and 128 * 70 is 8960
            // again, so this frame is due at once.
            if (snapshots_.size() == kMostSnapshots) { // thin them: every other one goes
                for (size_t k = 0; k < snapshots_.size() / 2; ++k)
                    snapshots_[k] = std::move(snapshots_[2 * k]);
                snapshots_.resize(kMostSnapshots / 2);
                every_ *= 2;
                continue; // this frame may be due under the new spacing too
            }
            snapshots_.push_back({std::make_unique<Game>(game), built_source_.position()});
        }
        if (game.phase == Phase::play && game.frame >= std::min(frame, frames_)) {
            if (game.frame >= frames_) built_ = true;
            return;
        }
        // built_ stays false here, so a later call can go on from this point.
        if (pc::stop_signalled()) return;
        if (!runner.step(game) || built_source_.stuck_at_title()) built_ = true;
    }
}

void Timeline::start(Game& game, demo::DemoSource& source) const {
    game = *title_.game;
    source.seek(title_.position);
}

void Timeline::seek(uint64_t frame, Game& game, demo::DemoSource& source) const {
    frame = std::min(frame, frames_);
    build_to(frame);
    if (snapshots_.empty()) { // the game never left its title (or no signal let it)
        start(game, source);
        return;
    }
    // Read after build_to, which may have doubled the spacing. Frame 100 at spacing 35 gives k =
    // 2, so frame 70 is restored and 30 more are played. The limit to the last snapshot serves a
    // game that ended early.
    const size_t k = std::min<size_t>(frame / every_, snapshots_.size() - 1);
    game = *snapshots_[k].game;
    source.seek(snapshots_[k].position);
    DemoRunner runner(source);
    while (game.frame < frame && game.phase == Phase::play && !pc::stop_signalled())
        runner.step(game);
}

Verdict verify_demo(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk, Game& game,
                    const std::vector<Observer*>& observers) {
    GameConfig config = demo::config_of(demo);
    config.disk = std::move(disk);
    demo::DemoSource source(demo);
    DemoRunner runner(source);
    Inputs inputs(observers);
    runner.add(inputs);
    Verdict verdict;
    runner.start(game, config);
    for (;;) {
        if (pc::stop_signalled()) {
            verdict.stopped = true;
            verdict.frames = game.frame;
            return verdict;
        }
        // The number before the step is the index of the check line for the frame it plays. A step
        // at the title leaves the number unchanged and is not compared.
        const uint64_t frame = game.frame;
        const bool going = runner.step(game);
        // Looked at before the frame is passed on, so observers do not see a frame whose events or
        // clock went astray.
        if (!source.divergence().empty()) {
            verdict.frame = source.divergence_frame();
            verdict.field = source.divergence();
            verdict.frames = game.frame;
            return verdict;
        }
        if (game.frame != frame) {
            inputs.played(game);
            if (frame >= demo.checks.size()) {
                verdict.frame = frame;
                verdict.field = "end"; // the game plays on past the demo's end
                verdict.frames = game.frame;
                return verdict;
            }
            const std::string differs =
                demo::check_difference(demo::check_of(game), demo.checks[frame]);
            if (!differs.empty()) {
                verdict.frame = frame;
                verdict.field = differs;
                verdict.frames = game.frame;
                return verdict;
            }
        }
        // Left only after the comparison above, so the last frame is checked too.
        if (!going) break;
    }
    verdict.frames = game.frame;
    // The final hash is taken as a runner leaves the game: its result text taken.
    (void)pc::take_console_output(game.pc);
    // Matching frames are not enough: the count, the events and the final hash must agree as well.
    // A demo of 500 frames whose game stops after 480 is reported as frame 480, "end".
    if (game.frame != demo.frames || source.events_left() || state_hash(game) != demo.final_hash) {
        verdict.frame = game.frame;
        verdict.field = "end"; // the game ended sooner, or otherwise
        return verdict;
    }
    verdict.identical = true;
    return verdict;
}

} // namespace cellduel::run
