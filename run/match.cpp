/*
 * Plays whole games without a window, from two seats or from recorded bytes, and counts
 * tournaments of them. Both kinds of game add a title tap and one source of key bytes to a runner,
 * then share one loop that steps the game to its end and sums it up in a GameRecord. The
 * tournament spreads such games over threads and adds up their records after all threads have
 * joined.
 */
#include "match.h"

#include "runner.h"
#include "sources.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace cellduel::bot {
namespace {

GameConfig game_config(uint32_t start_tick, const MatchConfig& config) {
    GameConfig c;
    c.time_limit = config.time_limit;
    c.start_tick = start_tick;
    c.fps = config.fps;
    c.virtual_clock = true;
    c.disk = config.disk;
    return c;
}

// The game's tallies start at index 1 and the record's at 0, so player 1's tally[1] becomes
// tally[0] here.
GameRecord finish(const Game& game, int64_t frames) {
    GameRecord r;
    r.tally[0] = game.tally[1];
    r.tally[1] = game.tally[2];
    r.tally[2] = game.tally[3];
    r.frames = frames;
    r.hash = state_hash(game);
    return r;
}

// The match's loop: the title's tap, then the players' bytes at each frame's
// start; `frames` counts the steps taken in play (the last, which stops, too),
// and those after which the last generation gave neither player a cell.
GameRecord play(run::Runner& runner, const GameConfig& config) {
    auto game = std::make_unique<Game>();
    runner.start(*game, config);
    int64_t frames = 0;
    std::vector<bool> empty;
    for (;;) {
        // Asked before the step, since the step may itself end play and must still be counted.
        const bool playing = in_play(*game);
        if (playing) ++frames;
        const bool going = runner.step(*game);
        if (playing) empty.push_back(game->tally[1] == 0 && game->tally[2] == 0);
        if (!going) break;
    }
    GameRecord r = finish(*game, frames);
    // A second pass, because the half is known only once the game is over. With 5 frames, 5 / 2 is
    // 2: frames 0 and 1 are the first half and the middle one is not.
    for (size_t i = 0; i < empty.size(); ++i) {
        r.empty_frames += empty[i];
        r.empty_first_half += empty[i] && i < empty.size() / 2;
    }
    return r;
}

} // namespace

GameRecord play_match_game(const Seat& one, const Seat& two, uint32_t start_tick,
                           const MatchConfig& config, bool keep_bytes) {
    const Seat seats[2] = {one, two};
    run::TitleTap tap(run::TitleTap::Kind::tap);
    run::ComputerSource players(seats, config.script);
    FrameEvents bytes;
    // The source writes through this pointer while the game runs, so the bytes are moved into the
    // record only after play returns.
    if (keep_bytes) players.record_into(&bytes);
    run::Runner runner;
    runner.add(tap).add(players);
    GameRecord r = play(runner, game_config(start_tick, config));
    r.bytes = std::move(bytes);
    return r;
}

GameRecord replay_match_game(const FrameEvents& bytes, uint32_t start_tick,
                             const MatchConfig& config) {
    run::TitleTap tap(run::TitleTap::Kind::tap);
    // Collected apart from the input, so a caller can compare what was delivered with what was
    // recorded.
    FrameEvents delivered;
    run::EventsSource recorded(bytes, &delivered);
    run::Runner runner;
    runner.add(tap).add(recorded);
    GameRecord r = play(runner, game_config(start_tick, config));
    r.bytes = std::move(delivered);
    return r;
}

// Workers draw game numbers from one atomic counter and write to the slot of that number alone, so
// they need no lock and the totals do not depend on which thread played what.
MatchTally play_tournament(const Seat& a, const Seat& b, int games, int threads,
                           const MatchConfig& config) {
    // A negative count of games becomes 0, which gives an empty tally.
    std::vector<int> outcome(static_cast<size_t>(std::max(games, 0)));
    std::vector<GameRecord> records(outcome.size());
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i; (i = next++) < games;) {
            const bool swapped = i % 2 != 0;
            const GameRecord r = swapped ? play_match_game(b, a, static_cast<uint32_t>(i), config)
                                         : play_match_game(a, b, static_cast<uint32_t>(i), config);
            // In game 3 the sides are swapped: `b` is player 1, so the count of `a` is tally[1].
            const int mine = r.tally[swapped ? 1 : 0], theirs = r.tally[swapped ? 0 : 1];
            outcome[static_cast<size_t>(i)] = mine > theirs ? 1 : mine < theirs ? -1 : 0;
            // Just the counts are kept; the hash and bytes of a tournament game are dropped.
            records[static_cast<size_t>(i)].frames = r.frames;
            records[static_cast<size_t>(i)].empty_frames = r.empty_frames;
            records[static_cast<size_t>(i)].empty_first_half = r.empty_first_half;
        }
    };
    std::vector<std::thread> pool;
    // No more threads than games, but at least one: 8 threads for 3 games start 3, and for 0 games
    // one that finds nothing to do.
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
