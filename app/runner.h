// Running a whole game, and the headless runner's host: a virtual clock that
// advances with every present, and a keyboard that plays a script.
#pragma once

#include "game.h"
#include "script.h"

#include <functional>
#include <string>

namespace cellduel {

// Sees every outside influence on a game as it enters, at its stamp: key
// bytes, tick values read from a real clock, quits. A demo recorder is one.
class InputObserver {
  public:
    virtual ~InputObserver() = default;
    virtual void key(const Game& game, uint8_t byte) = 0;
    virtual void tick(const Game& game, uint32_t value) = 0;
    virtual void quit(const Game& game) = 0;
    // A game starts afresh in the same run (start_game again): what was noted
    // before belongs to no game.
    virtual void restart() {}
};

// deliver_key_byte and request_quit, shown to `observer` (may be null) first.
void deliver_observed(Game& game, uint8_t byte, InputObserver* observer);
void quit_observed(Game& game, InputObserver* observer);

// Called after every frame of play (game.frame - 1 is the frame just played).
using FrameObserver = std::function<void(const Game& game)>;

// Plays `game` from start-up to the end on `host`, calling `on_frame` after
// each frame of play, and appends what the game wrote in text mode (the
// result) to `console`, taking it from the machine.
void run_game(Game& game, const GameConfig& config, Host& host, const FrameObserver& on_frame,
              std::string& console);

// The script on the keyboard: the title bytes one a title poll (a title that
// runs out of them stops the run as a closed window would); what is left of
// them at the start of frame 0; the bytes of "at F" at the start of frame F.
// A stop signal quits the game as a closed window does.
class ScriptHost final : public Host {
  public:
    explicit ScriptHost(const pc::Script& script) : script_(&script) {}
    void hand_off(Game& game, HandOff point) override;
    uint32_t read_clock(const Game&) override { return 0; } // the clock is virtual
    void observe(InputObserver* observer) { observer_ = observer; }

  private:
    InputObserver* observer_ = nullptr;
    const pc::Script* script_;
    size_t next_title_ = 0;
    size_t next_event_ = 0;
};

} // namespace cellduel
