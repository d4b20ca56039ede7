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
    Timeline(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk, uint64_t every = kEvery);
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    ~Timeline();
    // Frames the demo's game plays: the demo's own count.
    uint64_t frames() const { return frames_; }
    // Puts `game` and `source` where frame `frame` of play is about to begin
    // (at most frames(): the end; sooner when the game ends sooner). Frame 0
    // is the first frame after the title; a game that never leaves it stays there.
    void seek(uint64_t frame, Game& game, demo::DemoSource& source) const;
    // The game right after start-up (its title).
    void start(Game& game, demo::DemoSource& source) const;
    // Snapshots kept so far, and their spacing in frames.
    size_t snapshots() const { return snapshots_.size(); }
    uint64_t spacing() const { return every_; }

  private:
    struct Snapshot {
        std::unique_ptr<Game> game;
        demo::DemoSource::Position position;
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
    mutable demo::DemoSource built_source_;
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
// with its check line; stops at the first difference. `observers` see
// everything that enters the game and every frame played. A stop signal
// (pc::stop_signalled) ends the check where it is. A demo whose game waits
// at its title with no event left that could end the wait diverges there
// ("title").
Verdict verify_demo(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk, Game& game,
                    const std::vector<Observer*>& observers = {});

} // namespace cellduel::run
