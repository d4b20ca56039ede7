// Playing demos back: a host that delivers a demo's events at their stamps
// and answers clock reads with the recorded ticks, and the headless check of
// a whole demo against its check lines.
#pragma once

#include "demo.h"
#include "runner.h"

#include <memory>
#include <string>

namespace cellduel::demo {

class DemoHost : public Host {
  public:
    explicit DemoHost(const Demo& demo) : demo_(&demo) {}
    // Delivers the events stamped with this hand-off; notes any event whose
    // hand-off has passed without it (the game went another way).
    void hand_off(Game& game, HandOff point) override;
    // The recorded tick value for this read; notes a read the demo has not.
    uint32_t read_clock(const Game& game) override;

    // What did not go as recorded ("events" or "clock"; empty while all did) and in which frame.
    const std::string& divergence() const { return divergence_; }
    uint64_t divergence_frame() const { return divergence_frame_; }

    // Where in the demo the host is (kept beside snapshots of the game).
    struct Position {
        size_t event = 0, tick = 0;
    };
    Position position() const { return position_; }
    void seek(Position position) {
        position_ = position;
        stuck_ = false;
    }
    // The game waits at its title with nothing left to come that could end
    // the wait (it diverges there, unless it diverged sooner).
    bool stuck_at_title() const { return stuck_; }
    // Events left undelivered.
    bool events_left() const { return position_.event < demo_->events.size(); }
    void observe(InputObserver* observer) { observer_ = observer; }
    // The tick value read last (a game taken over goes on from it).
    uint32_t last_tick() const {
        return position_.tick > 0 ? demo_->ticks[position_.tick - 1].value : 0;
    }

  private:
    // At the title with nothing to come that could end its wait: no space
    // down, no quit, no event stamped at the title left.
    bool stuck_at_title(const Game& game) const;
    void diverge(const Game& game, const char* what);
    bool stuck_ = false;
    const Demo* demo_;
    Position position_;
    InputObserver* observer_ = nullptr;
    std::string divergence_;
    uint64_t divergence_frame_ = 0;
};

// A demo's game kept every `every` frames (and at the title), so that any
// frame can be reached quickly: restore the nearest snapshot before it and
// re-simulate silently from there. Built lazily: the demo is played on only as
// far as a seek needs, never past its own frames (its end line); at most
// kMostSnapshots are kept, every other one dropped (and the spacing doubled)
// when there would be more, so an hour's demo holds as much as a few minutes'.
// A stop signal cuts the playing short.
class Timeline {
  public:
    static constexpr uint64_t kEvery = 35;        // a second at the default pace
    static constexpr size_t kMostSnapshots = 256; // 135 KB each

    // Starts the demo's game and keeps its title; nothing of play is run yet.
    Timeline(const Demo& demo, std::shared_ptr<const pc::Disk> disk, uint64_t every = kEvery);
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    // Frames the demo's game plays: the demo's own count.
    uint64_t frames() const { return frames_; }
    // Puts `game` and `host` where frame `frame` of play is about to begin (at
    // most frames(): the end; sooner when the game ends sooner). Frame 0 is the
    // first frame after the title; a game that never leaves it stays there.
    void seek(uint64_t frame, Game& game, DemoHost& host) const;
    // The game right after start-up (its title).
    void start(Game& game, DemoHost& host) const;
    // Snapshots kept so far, and their spacing in frames.
    size_t snapshots() const { return snapshots_.size(); }
    uint64_t spacing() const { return every_; }

  private:
    struct Snapshot {
        std::unique_ptr<Game> game;
        DemoHost::Position position;
    };
    // Plays the demo on silently until `frame` begins (or the game ends, sticks
    // at its title, reaches frames(), or a stop signal comes), keeping snapshots.
    void build_to(uint64_t frame) const;

    uint64_t frames_ = 0;
    Snapshot title_;
    // The playing that builds the snapshots: where it has got to.
    mutable uint64_t every_;
    mutable std::vector<Snapshot> snapshots_; // snapshots_[k]: as frame k * every_ begins
    mutable std::unique_ptr<Game> built_game_;
    mutable DemoHost built_host_;
    mutable bool built_ = false; // no further to go
};

struct Verdict {
    bool identical = false;
    bool stopped = false; // a stop signal came first: checked as far as `frames`
    uint64_t frames = 0;  // frames played
    uint64_t frame = 0;   // the first that differs
    std::string field;    // what differs there: a state part, "events", "clock" or "end"
};

// Plays `demo` in `game` with the pictures on `disk`, comparing every frame
// with its check line; stops at the first difference. `on_frame` (may be
// empty) sees every frame played; `observer` (may be null) every input. A
// stop signal (pc::stop_signalled) ends the check where it is. A demo whose
// game waits at its title with no event left that could end the wait diverges
// there ("title").
Verdict verify_demo(const Demo& demo, std::shared_ptr<const pc::Disk> disk, Game& game,
                    const FrameObserver& on_frame, InputObserver* observer);

} // namespace cellduel::demo
