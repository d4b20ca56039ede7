// The runs that play a demo: its check, frame by frame against its check
// lines, and its timeline, which keeps snapshots so that any frame can be
// reached quickly (a seek restores the nearest one before it and plays on
// silently from there).
#pragma once

#include "demo.h"
#include "play.h"
#include "seam.h"

#include <memory>
#include <string>
#include <vector>

namespace cellduel::run {

// A demo's game kept every `every` frames (and at the title).
class Timeline {
  public:
    static constexpr uint64_t kEvery = 35; // a second at the default pace

    // Plays the whole demo silently once, keeping the snapshots.
    Timeline(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk, uint64_t every = kEvery);
    // Frames the demo's game plays.
    uint64_t frames() const { return frames_; }
    // Puts `game` and `source` where frame `frame` of play is about to begin
    // (at most frames(): the end). Frame 0 is the first frame after the title.
    void seek(uint64_t frame, Game& game, demo::DemoSource& source) const;
    // The game right after start-up (its title).
    void start(Game& game, demo::DemoSource& source) const;

  private:
    struct Snapshot {
        std::unique_ptr<Game> game;
        demo::DemoSource::Position position;
    };
    uint64_t every_;
    Snapshot title_;
    std::vector<Snapshot> snapshots_; // snapshots_[k]: as frame k * every_ begins
    uint64_t frames_ = 0;
};

struct Verdict {
    bool identical = false;
    uint64_t frames = 0; // frames played
    uint64_t frame = 0;  // the first that differs
    std::string field;   // what differs there: a state part, "events", "clock" or "end"
};

// Plays `demo` in `game` with the pictures on `disk`, comparing every frame
// with its check line; stops at the first difference. `observers` see
// everything that enters the game and every frame played.
Verdict verify_demo(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk, Game& game,
                    const std::vector<Observer*>& observers = {});

} // namespace cellduel::run
