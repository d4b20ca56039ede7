// What feeds a game and what watches it, at its one input seam. A runner
// (run/runner.h) steps a game and, at every hand-off, asks its sources for
// the key bytes that arrive there; every byte, tick and quit is shown to its
// observers before it enters. Sources and observers only read the game: what
// they send goes through the seam, and nothing else changes a game.
#pragma once

#include "game.h"

#include <cstdint>

namespace cellduel {

// Where a source sends what arrives at a hand-off.
class Seam {
  public:
    virtual ~Seam() = default;
    // One keyboard byte (deliver_key_byte, shown to the observers first).
    virtual void key(uint8_t byte) = 0;
    // The window closed, a stop signal came, a recorded quit: request_quit,
    // shown to the observers first (once: a second quit is no news).
    virtual void quit() = 0;
};

// Something that sends key bytes into a game: a keyboard through the player
// layer, a script, a demo, the computer, the network, the title's space tap.
class Source {
  public:
    virtual ~Source() = default;
    // Every source hears of a hand-off before any of them sends: the computer
    // decides here from the game as the last frame left it.
    virtual void prepare(const Game& game, HandOff point) {
        (void)game;
        (void)point;
    }
    // What arrives at this hand-off, in the order of the runner's sources.
    virtual void hand_off(const Game& game, HandOff point, Seam& seam) = 0;
};

// The BIOS tick count of a game whose clock is real (a window's, a demo's
// recorded ticks). A game on the virtual clock never asks.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint32_t read_clock(const Game& game) = 0;
};

// Sees what enters a game, at its stamp, and how the game goes on. A demo
// recorder, a trace, a net log and a presenter are observers.
class Observer {
  public:
    virtual ~Observer() = default;
    virtual void key(const Game& game, uint8_t byte) {
        (void)game;
        (void)byte;
    }
    virtual void tick(const Game& game, uint32_t value) {
        (void)game;
        (void)value;
    }
    virtual void quit(const Game& game) { (void)game; }
    // After the sources of a hand-off have sent what they had.
    virtual void hand_off(const Game& game, HandOff point) {
        (void)game;
        (void)point;
    }
    // After every frame of play (game.frame - 1 is the frame just played).
    virtual void frame(const Game& game) { (void)game; }
    // A game starts afresh in the same run: what was noted before belongs to no game.
    virtual void restart() {}
};

} // namespace cellduel
