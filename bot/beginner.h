// A scripted beginner: someone who has just learnt the keys. It walks its
// cursor about, lays its trails where it happens to be, and drops its mines
// near the other side's cells, one press at a time, drifting about while it
// thinks between two actions. It never looks ahead and never uses poison or the
// extinguisher. The tournament plays it ("beginner") to measure the levels
// meant for new players.
#pragma once

#include "world.h"

#include <cstdint>
#include <vector>

namespace cellduel::bot {

class Beginner {
  public:
    explicit Beginner(int side) : side_(side) {}

    // The bytes to deliver before the next frame (nothing outside play).
    std::vector<uint8_t> next_frame(const World& game);
    // The keys to hold in the next frame, a KeyBit mask (see bindings.h); the
    // beginner takes them to be held from then on.
    uint8_t keys(const World& game);

  private:
    enum class Doing : uint8_t { think, walk, select, use };
    uint32_t random();
    int random_below(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }
    void choose(const World& game);

    int side_;
    uint64_t rng_ = 0;
    bool seeded_ = false;
    uint8_t held_ = 0; // the keys it holds
    uint8_t sent_ = 0; // the keys its bytes hold
    Doing doing_ = Doing::think;
    int wait_ = 0;                    // frames still to think
    int target_x_ = 0, target_y_ = 0; // where the action is
    int drift_x_ = -1, drift_y_ = -1; // where it drifts while it thinks (-1: not chosen)
    int tool_ = -1;                   // the tool to use there; -1 only walks
};

} // namespace cellduel::bot
