// The game as a value: games driven through the runner's calls, snapshots,
// saved states and games side by side in threads, checked against the
// expected traces of the scripted games.
#include "fixture.h"
#include "temp_dir.h"

#include "bindings.h"
#include "game.h"
#include "picture_files.h"
#include "runner.h"
#include "script.h"
#include "sources.h"
#include "trace.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace cellduel {
namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A scripted game of tests/games and what it is expected to give.
struct Scripted {
    cellduel::Script script;
    GameConfig config;
    std::vector<std::string> expected;

    explicit Scripted(const std::string& name) {
        const std::string base = std::string(CELLDUEL_TEST_GAMES_DIR) + "/" + name;
        const std::string text = read_text(base + ".script");
        int line = 0;
        std::string error;
        EXPECT_TRUE(cellduel::parse_script(text, script, line, error)) << name << ":" << line;
        const std::string args = text.substr(0, text.find('\n'));
        config.time_limit = time_limit_from_argument(args.substr(args.find(':') + 1).c_str());
        config.start_tick = script.start_tick;
        config.fps = script.fps.value_or(35);
        config.disk = pc::read_disk(cellduel::picture_files(), CELLDUEL_TEST_DATA_DIR);
        expected = lines_of(read_text(base + ".trace"));
    }
};

// Steps `game` until it is over or `frames` more frames have been played,
// appending a trace line for each frame.
void play(Game& game, run::Runner& host, std::vector<std::string>& lines,
          uint64_t frames = UINT64_MAX) {
    const uint64_t stop = frames == UINT64_MAX ? UINT64_MAX : game.frame + frames;
    while (game.frame < stop) {
        const uint64_t before = game.frame;
        const bool going = host.step(game);
        if (game.frame != before) lines.push_back(trace_line(game));
        if (!going) break;
    }
}

std::vector<std::string> play_alone(const Scripted& s) {
    auto game = std::make_unique<Game>();
    run::ScriptSource source(s.script);
    run::Runner host;
    host.add(source);
    std::vector<std::string> lines;
    host.start(*game, s.config);
    play(*game, host, lines);
    return lines;
}

TEST(GameTest, SteppedGamesGiveTheExpectedTraces) {
    for (const char* name : {"duel", "title", "wrap"}) {
        Scripted s(name);
        EXPECT_EQ(play_alone(s), s.expected) << name;
    }
}

TEST(GameTest, ARestoredSnapshotPlaysOnAsTheGameDid) {
    Scripted s("duel"); // mines go off in it: presents from inside the generation
    auto game = std::make_unique<Game>();
    run::ScriptSource source(s.script);
    run::Runner host;
    host.add(source);
    std::vector<std::string> lines;
    host.start(*game, s.config);
    play(*game, host, lines, 60);

    const auto snapshot = std::make_unique<Game>(*game);
    const run::ScriptSource snapshot_host = source;
    EXPECT_TRUE(*snapshot == *game);
    EXPECT_EQ(state_hash(*snapshot), state_hash(*game));

    std::vector<std::string> first;
    play(*game, host, first);
    const uint64_t end_hash = state_hash(*game);
    EXPECT_NE(end_hash, state_hash(*snapshot));

    *game = *snapshot;
    source = snapshot_host;
    std::vector<std::string> again;
    play(*game, host, again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(state_hash(*game), end_hash);
    lines.insert(lines.end(), first.begin(), first.end());
    EXPECT_EQ(lines, s.expected);
}

TEST(GameTest, TwoGamesInTwoThreadsGiveTheirOwnTraces) {
    const Scripted duel("duel"), title("title");
    std::vector<std::string> duel_lines, title_lines;
    std::thread a([&] { duel_lines = play_alone(duel); });
    std::thread b([&] { title_lines = play_alone(title); });
    a.join();
    b.join();
    EXPECT_EQ(duel_lines, duel.expected);
    EXPECT_EQ(title_lines, title.expected);
}

TEST(GameTest, TheStateHashIsTheSameWithAndWithoutVectorCode) {
    Scripted s("duel");
    auto game = std::make_unique<Game>();
    run::ScriptSource source(s.script);
    run::Runner host;
    host.add(source);
    std::vector<std::string> lines;
    host.start(*game, s.config);
    for (int round = 0; round < 4; ++round) {
        const StateHashes plain = state_hashes_with(*game, false);
        const StateHashes vector = state_hashes_with(*game, true);
        for (size_t i = 0; i < kStateParts; ++i)
            EXPECT_EQ(plain.part[i], vector.part[i]) << state_part_name(i) << ", round " << round;
        play(*game, host, lines, 37); // an odd number of frames between rounds
    }
    // Pinned: the hash is canonical, the same on every machine and every
    // build, so that demos made anywhere check anywhere.
    auto fresh = std::make_unique<Game>();
    EXPECT_EQ(state_hash(*fresh), 0xc60856edae48a8c6u);
}

TEST(GameTest, SavedStatesRestoreExactlyAtTheTitleInPlayAndAtTheEnd) {
    Scripted s("duel");
    auto game = std::make_unique<Game>();
    run::ScriptSource source(s.script);
    run::Runner host;
    host.add(source);
    std::vector<std::string> lines;
    host.start(*game, s.config);
    for (uint64_t frames : {0, 1, 40, 100, 1000}) {
        play(*game, host, lines, frames);
        const std::vector<uint8_t> bytes = save_state(*game);
        auto restored = std::make_unique<Game>();
        restored->pc.disk = game->pc.disk;
        ASSERT_TRUE(restore_state(*restored, bytes)) << "after " << frames;
        EXPECT_TRUE(*restored == *game) << "after " << frames;
        EXPECT_EQ(state_hash(*restored), state_hash(*game));
        EXPECT_EQ(save_state(*restored), bytes);
    }
    EXPECT_EQ(game->phase, Phase::result);
}

// Rewrites the check sum at the end of saved bytes after a change.
void reseal(std::vector<uint8_t>& bytes) {
    const uint32_t crc = pc::crc32_of(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST(GameTest, TruncatedCorruptForeignAndNewerStatesAreRefused) {
    Scripted s("duel");
    auto game = std::make_unique<Game>();
    run::ScriptSource source(s.script);
    run::Runner host;
    host.add(source);
    std::vector<std::string> lines;
    host.start(*game, s.config);
    play(*game, host, lines, 30);
    const std::vector<uint8_t> good = save_state(*game);

    std::vector<std::vector<uint8_t>> bad;
    for (size_t size :
         {size_t{0}, size_t{3}, size_t{8}, size_t{12}, good.size() / 2, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    for (size_t at : {size_t{0}, size_t{5}, size_t{100}, good.size() / 2, good.size() - 1}) {
        bad.push_back(good);
        bad.back()[at] ^= 0x40; // corrupt: the check sum no longer matches
    }
    bad.push_back(good);
    bad.back()[4] = 2; // a newer version, sealed as if it were sound
    reseal(bad.back());
    bad.push_back(good);
    bad.back()[8] = 5; // video mode 5: well-formed bytes, but no state a game makes
    reseal(bad.back());
    bad.push_back(good);
    bad.back().push_back(0); // trailing bytes
    reseal(bad.back());

    auto target = std::make_unique<Game>();
    host.start(*target, s.config);
    const auto before = std::make_unique<Game>(*target);
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(restore_state(*target, bad[i])) << "case " << i;
        EXPECT_TRUE(*target == *before) << "case " << i;
    }
    EXPECT_TRUE(restore_state(*target, good));
}

// A real clock that jumps 2^31 ticks between reads.
class JumpingClock : public Host {
  public:
    void hand_off(Game& game, HandOff point) override {
        if (point == HandOff::title_poll) deliver_key_byte(game, kSpaceDown);
    }
    uint32_t read_clock(const Game&) override { return now += 0x80000000u; }
    static constexpr uint8_t kSpaceDown = 57;
    uint32_t now = 0;
};

TEST(GameTest, TheLongestLimitEndsWhenItsTimeIsUp) {
    // 2,147,483,647 seconds are 39,084,202,376 ticks: 19 jumps of 2^31 and
    // one frame more. A 32-bit tick difference would wrap for ever.
    GameConfig config;
    config.time_limit = time_limit_from_argument("99999999999");
    ASSERT_EQ(config.time_limit, 2147483647);
    config.virtual_clock = false;
    auto game = std::make_unique<Game>();
    JumpingClock clock;
    start_game(*game, config, clock);
    while (step_game(*game, clock) && game->frame < 100) {
    }
    EXPECT_EQ(game->phase, Phase::result);
    EXPECT_EQ(game->frame, 19u);
    EXPECT_GT(game->elapsed, game->time_limit);
}

TEST(GameTest, QuitAtTheTitleEndsWithNoResultAndInPlayAsEscapeDoes) {
    GameConfig config;
    config.disk = pc::disk_of({});
    SilentHost silent;
    auto game = std::make_unique<Game>();
    start_game(*game, config, silent);
    EXPECT_TRUE(step_game(*game, silent)); // a poll: no key
    request_quit(*game);
    EXPECT_FALSE(step_game(*game, silent));
    EXPECT_EQ(game->phase, Phase::closed);
    EXPECT_EQ(pc::take_console_output(game->pc), "");

    start_game(*game, config, silent);
    deliver_key_byte(*game, kSpace);
    EXPECT_TRUE(step_game(*game, silent)); // preparation
    EXPECT_TRUE(step_game(*game, silent)); // frame 0
    request_quit(*game);
    EXPECT_FALSE(step_game(*game, silent));
    EXPECT_EQ(game->phase, Phase::result);
    EXPECT_EQ(game->frame, 1u);
    EXPECT_EQ(pc::take_console_output(game->pc), "Winner : 1\n-with 0 cells!");
}

} // namespace
} // namespace cellduel
