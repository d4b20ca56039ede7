// The runner's common sources: a script on the keyboard, recorded frame
// events, the title's space tap, and the sides the computer (or another
// player that is not a person) plays.
#pragma once

#include "controller.h"
#include "frame_event.h"
#include "player_layer.h"
#include "script.h"
#include "seam.h"
#include "seat.h"

#include <memory>
#include <vector>

namespace cellduel::run {

// What the player layer needs of `game` at a hand-off (its overlays, the
// use key's per-press rule): the cursors, tools and tallies of play.
window::GameView view_of(const Game& game);

// The script on the keyboard: the title bytes one a title poll (a title that
// runs out of them quits, as a closed window would); what is left of them at
// the start of frame 0; the bytes of "at F" at the start of frame F. A stop
// signal quits the game as a closed window does.
class ScriptSource final : public Source {
  public:
    explicit ScriptSource(const Script& script) : script_(&script) {}
    void hand_off(const Game& game, HandOff point, Seam& seam) override;

  private:
    const Script* script_;
    size_t next_title_ = 0;
    size_t next_event_ = 0;
};

// Frame events delivered at the start of their frames (each at the first
// frame at or after its own); with `sent`, each is noted there as it goes.
class EventsSource final : public Source {
  public:
    explicit EventsSource(const FrameEvents& events, FrameEvents* sent = nullptr)
        : events_(&events), sent_(sent) {}
    void hand_off(const Game& game, HandOff point, Seam& seam) override;

  private:
    const FrameEvents* events_;
    FrameEvents* sent_;
    size_t next_ = 0;
};

// The press of space that leaves the title, for a game that no person
// starts: down at the first title poll. `hold` keeps it down (the computer's
// demo, both machines of a network game); `tap` lets go of it at the next
// hand-off, the next poll or the start of frame 0 (a tournament's match, as a
// script's default title does).
class TitleTap final : public Source {
  public:
    enum class Kind : uint8_t { hold, tap };
    explicit TitleTap(Kind kind) : kind_(kind) {}
    void hand_off(const Game& game, HandOff point, Seam& seam) override;
    // Taps again in the next game (a fresh start of the same run).
    void reset() { state_ = State::waiting; }

  private:
    enum class State : uint8_t { waiting, down, done };
    Kind kind_;
    State state_ = State::waiting;
};

// The sides that no person plays (the computer at a level, a tournament's
// fixed players): each decides at the start of every frame of play from the
// game as the last frame left it, before anyone's bytes of that frame
// arrive; its bytes then arrive after those of the sources before it (the
// keyboard's, a script's). With `sent`, its bytes are noted by frame.
class ComputerSource final : public Source {
  public:
    // `sides` says who plays each side (a script seat plays `script`).
    explicit ComputerSource(const bot::Seat sides[2], const FrameEvents* script = nullptr);
    // The computer on player 2's side only, at `level`; none for level 0.
    static ComputerSource player2(int level);
    void prepare(const Game& game, HandOff point) override;
    void hand_off(const Game& game, HandOff point, Seam& seam) override;
    // True when neither side is a person's: the game is a demo, and leaves
    // its title by itself (TitleTap).
    bool both() const { return sides_[0] && sides_[1]; }
    void record_into(FrameEvents* sent) { sent_ = sent; }
    // From now on `seat` plays `side` (the title menu's choice).
    void set_seat(int side, const bot::Seat& seat) {
        sides_[side] = bot::make_controller(seat, side);
    }

  private:
    ComputerSource() = default;
    std::unique_ptr<bot::Controller> sides_[2];
    std::vector<uint8_t> bytes_;
    FrameEvents* sent_ = nullptr;
};

} // namespace cellduel::run
