// The real game under rollback: a cellduel::Game kept in slots, advanced one
// frame at a time with both players' inputs turned into the key bytes their
// keys would produce, delivered at the start of the frame.
#pragma once

#include "game.h"
#include "rollback.h"
#include "runner.h"
#include "seam.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cellduel {

// A player's input (net::input_bit) from a key table: either key set counts,
// so each player may use the arrows or A/D/W/X, and both tool keys, for their own player.
uint8_t input_from_keys(const uint8_t key_down[128]);

// The key bytes that take the key table of `game` from what it holds to what
// the two inputs say (player 1's keys, then player 2's, then Escape): a make
// code for each key to go down, a break code for each to come up.
std::vector<uint8_t> key_bytes_for(const Game& game, uint8_t player1, uint8_t player2);

class NetGame : public net::RollbackGame {
  public:
    // `start` is the game as it leaves the title; `view` (may be null) sees
    // every hand-off of a frame simulated live (a window, or a headless
    // pacer), never those of a silent re-simulation. A rollback needs
    // net::Rollback::kSlots slots; a replay that only saves and hashes each
    // frame (the net log's check) needs one.
    NetGame(const Game& start, Observer* view, int slots = net::Rollback::kSlots);
    ~NetGame() override;

    void save(int slot) override;
    void load(int slot) override;
    uint64_t checksum(int slot) override;
    bool advance(uint8_t player1, uint8_t player2, bool live) override;
    std::vector<uint8_t> serialize(int slot) override;
    bool deserialize(std::span<const uint8_t> bytes, int slot) override;
    void flip_state_bit() override;

    Game& game() { return *now; }
    const Game& game() const { return *now; }
    uint64_t presents_shown() const { return shown; }

  private:
    class Inputs;
    class Live;
    std::unique_ptr<Game> now;
    std::vector<std::unique_ptr<Game>> slots;
    Observer* view;
    uint8_t inputs[2] = {0, 0};
    bool live = false;
    uint64_t shown = 0;
    std::unique_ptr<Inputs> source;
    std::unique_ptr<Live> live_view;
    run::Runner runner;
};

} // namespace cellduel
