// Playing demos back: a source that delivers a demo's events at their
// stamps and a clock that answers reads with the recorded ticks. (The runs
// that play a demo, its check and its timeline, are the runner's:
// run/demo_runs.h.)
#pragma once

#include "demo.h"
#include "seam.h"

#include <string>

namespace cellduel::demo {

class DemoSource final : public Source, public Clock {
  public:
    explicit DemoSource(const Demo& demo) : demo_(&demo) {}
    // Sends the events stamped with this hand-off; notes any event whose
    // hand-off has passed without it (the game went another way).
    void hand_off(const Game& game, HandOff point, Seam& seam) override;
    // The recorded tick value for this read; notes a read the demo has not.
    uint32_t read_clock(const Game& game) override;

    // What did not go as recorded ("events" or "clock"; empty while all did) and in which frame.
    const std::string& divergence() const { return divergence_; }
    uint64_t divergence_frame() const { return divergence_frame_; }

    // Where in the demo the source is (kept beside snapshots of the game).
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
    // The tick value read last (a game taken over goes on from it).
    uint32_t last_tick() const {
        return position_.tick > 0 ? demo_->ticks[position_.tick - 1].value : 0;
    }
    const Demo& demo() const { return *demo_; }

  private:
    // At the title with nothing to come that could end its wait: no space
    // down, no quit, no event stamped at the title left.
    bool stuck_at_title(const Game& game) const;
    void diverge(const Game& game, const char* what);
    bool stuck_ = false;
    const Demo* demo_;
    Position position_;
    std::string divergence_;
    uint64_t divergence_frame_ = 0;
};

} // namespace cellduel::demo
