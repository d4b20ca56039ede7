// Headless games between two players that are not at the keyboard: what the
// tournament plays, and the tests.
#pragma once

#include "controller.h"
#include "match_stats.h"
#include "seat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cellduel::bot {

struct MatchConfig {
    int32_t time_limit = 20; // seconds a game
    int fps = 35;            // of the virtual clock
    std::shared_ptr<const pc::Disk> disk;
    const FrameEvents* script = nullptr; // for a script seat without script_keys of its own
};

// The end of one game: the last generation's tallies of players 1 and 2, and
// the key bytes each frame received (frame, byte), in order.
struct GameRecord {
    uint16_t tally[3] = {0, 0, 0};
    int64_t frames = 0;
    uint64_t hash = 0; // state_hash of the game at its end
    // Frames whose last generation gave neither player a cell (an empty or
    // poisoned arena), over the whole game and in its first half.
    int64_t empty_frames = 0, empty_first_half = 0;
    FrameEvents bytes;
};

// Plays one game: `one` on player 1's side, `two` on player 2's, from
// `start_tick`. With `keep_bytes` every delivered byte is recorded.
GameRecord play_match_game(const Seat& one, const Seat& two, uint32_t start_tick,
                           const MatchConfig& config, bool keep_bytes = false);

// Plays a game from recorded bytes alone, each delivered at the start of its
// frame as before: a demo. Returns its record (with the bytes it delivered).
GameRecord replay_match_game(const FrameEvents& bytes, uint32_t start_tick,
                             const MatchConfig& config);

// Plays `games` games of `a` against `b` with start ticks 0..games-1, `a` on
// player 1's side in the even ones and on player 2's in the odd ones, on
// `threads` threads, and counts them from `a`'s side (equal tallies: a draw).
MatchTally play_tournament(const Seat& a, const Seat& b, int games, int threads,
                           const MatchConfig& config);

} // namespace cellduel::bot
