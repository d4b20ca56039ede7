// The one loop around step_game. A runner starts a game and steps it; at
// every hand-off it asks its sources, in order, for the key bytes that arrive
// there, shows each byte, tick and quit to its observers and delivers it
// through the seam; after every frame of play it tells the observers.
//
// Every way of playing is this loop with its own sources and observers:
//   headless        a script (run/script_source.h), the computer, a trace
//   window          the window's keyboard through the player layer, the
//                   computer, the demo recorder, the attract demo
//   page            the page's keyboard through the player layer, a script
//                   or a demo, the computer, the recorder
//   demo check      the demo's events and ticks, the check lines
//   network game    both players' inputs as key bytes, the live view
//   match           the title's space tap, two players that are not people
// Nothing else steps a game, but the computer's look-ahead and the
// rollback's re-simulation, which play copies forward silently.
#pragma once

#include "game.h"
#include "seam.h"

#include <functional>
#include <vector>

namespace cellduel::run {

class Runner {
  public:
    Runner() = default;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Sources send in the order they were added; observers see in that order.
    Runner& add(Source& source);
    Runner& add(Observer& observer);
    // The real clock (a window's, a demo's ticks); a game on the virtual clock never reads it.
    Runner& set_clock(Clock& clock);

    // start_game: start-up up to the title wait, through the sources.
    void start(Game& game, const GameConfig& config);
    // One step_game; the observers hear of a frame of play after it. False
    // once the game is over (result or closed).
    bool step(Game& game);
    // Steps until the game is over.
    void play(Game& game);

  private:
    class Driver;
    std::vector<Source*> sources_;
    std::vector<Observer*> observers_;
    Clock* clock_ = nullptr;
};

// An observer of frames only: `frame` after every frame of play.
class OnFrame final : public Observer {
  public:
    explicit OnFrame(std::function<void(const Game&)> frame) : frame_(std::move(frame)) {}
    void frame(const Game& game) override {
        if (frame_) frame_(game);
    }

  private:
    std::function<void(const Game&)> frame_;
};

} // namespace cellduel::run
