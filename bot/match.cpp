/*
 * Plays whole games on a virtual clock, either from two controllers or from recorded bytes, and
 * runs tournaments of them over several threads. Before each step the loop queues the coming
 * frame's bytes in the host, and hand_off delivers them at the frame's start. The delivered bytes
 * can be recorded with their frame numbers, which is the form replay_match_game takes. Each game
 * has its own Game and host, so tournament threads share only the game counter and the result
 * lists.
 */
#include "match.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace cellduel::bot {
namespace {

constexpr uint8_t kSpaceMake = 57, kSpaceBreak = 57 | 0x80;

// Leaves the title with a tap of space, then delivers each frame's bytes at
// the frame's start, keeping a record of them.
class MatchHost : public Host {
  public:
    std::vector<uint8_t> pending;
    KeyEvents* record = nullptr;

    // The flag keeps repeated title polls from pressing space again. The release waits for the
    // first frame start and goes in ahead of the players' bytes.
    void hand_off(Game& game, HandOff point) override {
        if (point == HandOff::title_poll && !space_down_) {
            deliver_key_byte(game, kSpaceMake);
            space_down_ = true;
        }
        if (point != HandOff::frame_start) return;
        if (space_down_) { // the players' bytes are recorded, the title's tap is not
            deliver_key_byte(game, kSpaceBreak);
            space_down_ = false;
        }
        for (uint8_t b : pending) {
            if (record) record->emplace_back(game.frame, b);
            deliver_key_byte(game, b);
        }
        // Without this the same bytes would be delivered again at the next frame.
        pending.clear();
    }
    uint32_t read_clock(const Game&) override { return 0; } // the clock is virtual

  private:
    bool space_down_ = false;
};

GameConfig game_config(uint32_t start_tick, const MatchConfig& config) {
    GameConfig c;
    c.time_limit = config.time_limit;
    c.start_tick = start_tick;
    c.fps = config.fps;
    c.virtual_clock = true;
    c.disk = config.disk;
    return c;
}

GameRecord finish(const Game& game, int64_t frames) {
    GameRecord r;
    // Sides count from 0 in the record but from 1 in the game's tally, so entries 1 to 3 move down
    // to 0 to 2.
    r.tally[0] = game.tally[1];
    r.tally[1] = game.tally[2];
    r.tally[2] = game.tally[3];
    r.frames = frames;
    r.hash = state_hash(game);
    return r;
}

} // namespace

GameRecord play_match_game(const Seat& one, const Seat& two, uint32_t start_tick,
                           const MatchConfig& config, bool keep_bytes) {
    std::unique_ptr<Controller> sides[2] = {make_controller(one, 0, config.script),
                                            make_controller(two, 1, config.script)};
    auto game = std::make_unique<Game>();
    MatchHost host;
    KeyEvents bytes;
    if (keep_bytes) host.record = &bytes;
    start_game(*game, game_config(start_tick, config), host);
    int64_t frames = 0;
    std::vector<bool> empty;
    for (;;) {
        // Read before the step, since the step may end the game. The last frame then still counts,
        // and `empty` gets one entry for each counted frame.
        const bool playing = in_play(*game);
        if (playing) {
            ++frames;
            // Side 0's bytes are queued before side 1's. A human seat has no controller and
            // presses nothing here.
            for (auto& side : sides)
                if (side) side->next_frame(*game, host.pending);
        }
        const bool going = step_game(*game, host);
        if (playing) empty.push_back(game->tally[1] == 0 && game->tally[2] == 0);
        if (!going) break;
    }
    GameRecord r = finish(*game, frames);
    r.bytes = std::move(bytes);
    for (size_t i = 0; i < empty.size(); ++i) {
        r.empty_frames += empty[i];
        // The middle is known only once the game is over, hence the list. Of 5 frames, the first 2
        // make up the first half.
        r.empty_first_half += empty[i] && i < empty.size() / 2;
    }
    return r;
}

GameRecord replay_match_game(const KeyEvents& bytes, uint32_t start_tick,
                             const MatchConfig& config) {
    auto game = std::make_unique<Game>();
    MatchHost host;
    KeyEvents delivered;
    host.record = &delivered;
    start_game(*game, game_config(start_tick, config), host);
    size_t next = 0;
    int64_t frames = 0;
    for (;;) {
        if (in_play(*game)) {
            ++frames;
            const uint64_t frame = next_frame_number(*game);
            // The bytes must be in frame order. Those left when the game ends are dropped.
            for (; next < bytes.size() && bytes[next].first <= frame; ++next)
                host.pending.push_back(bytes[next].second);
        }
        if (!step_game(*game, host)) break;
    }
    GameRecord r = finish(*game, frames);
    r.bytes = std::move(delivered);
    return r;
}

MatchTally play_tournament(const Seat& a, const Seat& b, int games, int threads,
                           const MatchConfig& config) {
    std::vector<int> outcome(static_cast<size_t>(std::max(games, 0)));
    std::vector<GameRecord> records(outcome.size());
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic increment gives each index to one thread, which writes that index's slots
        // alone, so the lists need no lock.
        for (int i; (i = next++) < games;) {
            // Seats alternate to even out any advantage of a side. The index is also the start
            // tick, so the set of games does not depend on the number of threads.
            const bool swapped = i % 2 != 0;
            const GameRecord r = swapped ? play_match_game(b, a, static_cast<uint32_t>(i), config)
                                         : play_match_game(a, b, static_cast<uint32_t>(i), config);
            // With i = 3, b is player 1. A tally of 120 to 150 then reads as mine 150, theirs 120:
            // a win for a.
            const int mine = r.tally[swapped ? 1 : 0], theirs = r.tally[swapped ? 0 : 1];
            outcome[static_cast<size_t>(i)] = mine > theirs ? 1 : mine < theirs ? -1 : 0;
            records[static_cast<size_t>(i)].frames = r.frames;
            records[static_cast<size_t>(i)].empty_frames = r.empty_frames;
            records[static_cast<size_t>(i)].empty_first_half = r.empty_first_half;
        }
    };
    std::vector<std::thread> pool;
    // 8 threads for 3 games start 3. With no games one thread starts, finds nothing and ends.
    for (int t = 0; t < std::max(1, std::min(threads, games)); ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    MatchTally tally;
    for (int o : outcome) (o > 0 ? tally.wins : o < 0 ? tally.losses : tally.draws)++;
    for (const GameRecord& r : records) {
        tally.frames += r.frames;
        tally.empty_frames += r.empty_frames;
        tally.empty_first_half += r.empty_first_half;
    }
    return tally;
}

} // namespace cellduel::bot
