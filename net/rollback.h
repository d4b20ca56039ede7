// Rollback over any game that can save, load, advance one frame and hash
// itself. Each machine runs its own player's input at once (after an input
// delay), predicts the other's as the last one it holds, and when the real one
// arrives and differs, goes back to the newest state all of whose inputs are
// confirmed and runs the frames since then again, silently.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cellduel::net {

// At most this many frames are simulated past the last input held from the other side.
inline constexpr uint32_t kMaxPrediction = 8;

// What rollback asks of a game. Slots hold whole states.
class RollbackGame {
  public:
    virtual ~RollbackGame() = default;
    // Copy the game as it stands into slot `slot` (0..kSlots-1), and back.
    virtual void save(int slot) = 0;
    virtual void load(int slot) = 0;
    // The state hash of the game in `slot`.
    virtual uint64_t checksum(int slot) = 0;
    // One frame with both players' inputs; `live` false for a silent re-simulation
    // (nothing is shown). Returns false once the game is over (nothing more to advance).
    virtual bool advance(uint8_t player1, uint8_t player2, bool live) = 0;
    // The state in `slot` as bytes, and bytes back into a slot; false for bad bytes.
    virtual std::vector<uint8_t> serialize(int slot) = 0;
    virtual bool deserialize(std::span<const uint8_t> bytes, int slot) = 0;
    // Test-only: flip one bit of the game's state as it stands.
    virtual void flip_state_bit() {}
};

class Rollback {
  public:
    static constexpr int kSlots = kMaxPrediction + 2;

    // `local` is this machine's player, 0 or 1. The game stands at frame 0.
    Rollback(RollbackGame& game, int local);

    // The local player's input for `frame`; frames skipped since the last one
    // repeat it. Frames already given are kept as they were.
    void set_local_input(uint32_t frame, uint8_t input);
    // Inputs of the other player from `first` on, in order. Those already held are
    // ignored; a gap leaves the later ones out. Returns true when new ones arrived.
    bool add_remote_inputs(uint32_t first, std::span<const uint8_t> inputs);

    // True when the next frame may be simulated: the local input for it is held,
    // the prediction would stay within kMaxPrediction, and the game is not over.
    bool can_advance() const;
    // Simulates the next frame live, predicting what is not held yet.
    void advance();
    // Goes back and re-simulates if a remote input differs from its prediction;
    // then confirms every frame whose inputs are now all held.
    void reconcile();

    // The repair: the state at the start of `frame` (bytes from the other
    // machine's serialize) and the other player's inputs from `first_input` to
    // `frame`. Frames from `frame` on are re-simulated. False for bad bytes.
    bool apply_repair(uint32_t frame, std::span<const uint8_t> state, uint32_t first_input,
                      std::span<const uint8_t> remote_inputs);
    // The game ends at the start of `frame`, both players' inputs below it
    // being held: frames run past it are undone, frames short of it run
    // silently, and only the frames below it stay confirmed. The game stands at
    // that frame afterwards (or where it ended, if sooner). False when the
    // inputs are not all held or the state is no longer saved.
    bool end_at(uint32_t frame);
    // The state at the start of the confirmed frame `frame()`, as bytes.
    std::vector<uint8_t> confirmed_state();

    // Test-only: flip a state bit right after frame `frame` is simulated (live
    // or again) while that frame is not yet confirmed.
    void flip_after(uint32_t frame) { flip_frame = frame; }

    uint32_t current() const { return next; }               // the next frame to simulate
    uint32_t confirmed_frames() const { return confirmed; } // frames below this are final
    uint32_t local_known() const { return static_cast<uint32_t>(inputs[local].size()); }
    uint32_t remote_known() const { return static_cast<uint32_t>(inputs[1 - local].size()); }
    bool over() const { return finished; }
    // True once the game is over in a frame that is confirmed.
    bool over_confirmed() const { return finished && confirmed == next; }

    // Each player's confirmed input of every frame below confirmed_frames().
    uint8_t input(int player, uint32_t frame) const { return inputs[player][frame]; }
    const std::vector<uint8_t>& player_inputs(int player) const { return inputs[player]; }
    // The state hash after each confirmed frame (index = frame).
    const std::vector<uint64_t>& hashes() const { return confirmed_hashes; }

    // Statistics: the deepest rollback (frames re-simulated at once), how many.
    uint32_t deepest_rollback() const { return deepest; }
    uint32_t last_rollback() const { return last_depth; }
    uint64_t rollbacks() const { return rollback_count; }
    uint64_t frames_resimulated() const { return resimulated; }

  private:
    static int slot(uint32_t frame) { return static_cast<int>(frame % kSlots); }
    uint8_t remote_for(uint32_t frame) const;
    void simulate(uint32_t frame, bool live);
    void confirm();

    RollbackGame& game;
    int local;
    std::array<std::vector<uint8_t>, 2> inputs;
    std::array<uint8_t, kSlots> used_remote{};
    std::vector<uint64_t> confirmed_hashes;
    uint32_t next = 0;
    uint32_t confirmed = 0;
    bool finished = false;
    uint32_t finished_at = 0; // the frame whose advance ended the game
    int64_t flip_frame = -1;
    uint32_t deepest = 0;
    uint32_t last_depth = 0;
    uint64_t rollback_count = 0;
    uint64_t resimulated = 0;
};

} // namespace cellduel::net
