// The computer player's own parts: the sides and players it is given, the
// statistics the tournament prints.
#include "bindings.h"
#include "bot.h"
#include "controller.h"
#include "disk.h"
#include "match.h"
#include "match_stats.h"
#include "options.h"
#include "picture_files.h"
#include "seat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace cellduel::bot {
namespace {

// Runs parse_side over a table of accepted and refused texts. The match is exact: capitals, a
// missing colon, an empty level and levels outside 1..6 are all refused.
TEST(SideTest, LevelsParse) {
    struct Case {
        const char* text;
        bool ok;
        Seat::Kind kind;
        int level;
    };
    // In the refused rows the kind and level are fillers, as the loop moves on before it compares
    // them.
    const Case cases[] = {
        {"cpu", true, Seat::Kind::cpu, 3},
        {"cpu:1", true, Seat::Kind::cpu, 1},
        {"cpu:5", true, Seat::Kind::cpu, 5},
        {"cpu:6", true, Seat::Kind::cpu, 6},
        {"human", true, Seat::Kind::human, 3},
        {"cpu:0", false, {}, 0},
        {"cpu:7", false, {}, 0},
        {"cpu:9", false, {}, 0},
        {"cpu:", false, {}, 0},
        {"cpu:33", false, {}, 0},
        {"cpu3", false, {}, 0},
        {"CPU", false, {}, 0},
        {"", false, {}, 0},
    };
    for (const Case& c : cases) {
        // A fresh seat for each case, so that no result can be left over from the row before.
        Seat seat;
        ASSERT_EQ(parse_side(c.text, seat), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(seat.kind, c.kind) << c.text;
        // A person has no level to check, so the 3 in the "human" row is not compared.
        if (c.kind == Seat::Kind::cpu) {
            EXPECT_EQ(seat.level, c.level) << c.text;
        }
    }
}

// A tournament player may be a bare level number or one of several kinds that play without a
// person; "human", which parse_side accepts, is refused here.
TEST(SideTest, TournamentPlayersParse) {
    // One seat serves all the parses, so each must replace what the last one left: "level 4" has
    // to become "level 2".
    Seat seat;
    std::string error;
    ASSERT_TRUE(parse_player("4", seat, error));
    EXPECT_EQ(player_name(seat), "level 4");
    ASSERT_TRUE(parse_player("cpu:2", seat, error));
    EXPECT_EQ(player_name(seat), "level 2");
    ASSERT_TRUE(parse_player("idle", seat, error));
    EXPECT_EQ(seat.kind, Seat::Kind::idle);
    ASSERT_TRUE(parse_player("random", seat, error));
    EXPECT_EQ(seat.kind, Seat::Kind::random);
    ASSERT_TRUE(parse_player("beginner", seat, error));
    EXPECT_EQ(player_name(seat), "beginner");
    ASSERT_TRUE(parse_player("script:a.script", seat, error));
    EXPECT_EQ(seat.script, "a.script");
    for (const char* bad : {"7", "0", "script:", "human", "cpu:7", "bogus"}) {
        EXPECT_FALSE(parse_player(bad, seat, error)) << bad;
        // Looks for part of the message only, so the rest of its wording may change.
        EXPECT_NE(error.find("unknown player"), std::string::npos) << bad;
    }
}

// Covers both spellings of a value, "--p1 X" and "--p1=X", and the exact messages for a bad level,
// an unknown side and a missing value.
TEST(SideTest, CommandLineTakesBothSidesAndRefusesOthers) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options({"--p1", "cpu:2", "--p2=cpu"}, o, error)) << error;
    EXPECT_EQ(o.side[0].kind, Seat::Kind::cpu);
    EXPECT_EQ(o.side[0].level, 2);
    EXPECT_EQ(o.side[1].level, kDefaultLevel);
    // The same Options goes in again. Side 0 was cpu:2 after the first call and must be human now,
    // so a parse may not keep sides from an earlier one.
    ASSERT_TRUE(parse_options({"--headless", "--p2", "cpu:5"}, o, error)) << error;
    EXPECT_EQ(o.side[0].kind, Seat::Kind::human);
    EXPECT_EQ(o.side[1].level, 5);

    EXPECT_FALSE(parse_options({"--p2", "cpu:9"}, o, error));
    EXPECT_EQ(error, "--p2 takes cpu or cpu:LEVEL (LEVEL 1..6), not 'cpu:9'");
    EXPECT_FALSE(parse_options({"--p3", "cpu"}, o, error));
    EXPECT_EQ(error, "unknown option --p3 (the sides are --p1 and --p2)");
    EXPECT_FALSE(parse_options({"--p1"}, o, error));
    EXPECT_EQ(error, "option --p1 needs a value");
}

TEST(MatchStatsTest, WilsonIntervalKnownValues) {
    // 50 of 100: 0.404..0.596; none of 10 and all of 10 stay inside [0, 1].
    Interval i = wilson_interval(50, 100);
    EXPECT_NEAR(i.low, 0.4038, 1e-3);
    EXPECT_NEAR(i.high, 0.5962, 1e-3);
    // With no wins the upper end is z²/(n + z²); at 95 % that is 3.84 / 13.84 = 0.2775. Ten wins
    // of ten give the mirror image, 1 - 0.2775 = 0.7225.
    i = wilson_interval(0, 10);
    EXPECT_EQ(i.low, 0);
    EXPECT_NEAR(i.high, 0.2775, 1e-3);
    i = wilson_interval(10, 10);
    EXPECT_NEAR(i.low, 0.7225, 1e-3);
    EXPECT_EQ(i.high, 1);
    // No games at all say nothing about the strength, so the interval is the whole range and there
    // must be no division by zero.
    i = wilson_interval(0, 0);
    EXPECT_EQ(i.low, 0);
    EXPECT_EQ(i.high, 1);
}

// The difference is 400 log10(s / (1 - s)) for a score s: zero at one half, with opposite signs
// for s and 1 - s, and without bound at 0 and 1.
TEST(MatchStatsTest, EloFromScore) {
    EXPECT_NEAR(elo_from_score(0.5), 0, 1e-9);
    EXPECT_NEAR(elo_from_score(0.75), 190.85, 0.01); // 400 log10 3
    EXPECT_NEAR(elo_from_score(0.25), -190.85, 0.01);
    EXPECT_TRUE(std::isinf(elo_from_score(1)) && elo_from_score(1) > 0);
    EXPECT_TRUE(std::isinf(elo_from_score(0)) && elo_from_score(0) < 0);
}

TEST(MatchStatsTest, DrawsCountHalfInTheScoreAndNotAmongTheDecided) {
    MatchTally t;
    // The score is (30 + 20 / 2) / 60 = 40 / 60; among the 40 decided games the share is 30 / 40 =
    // 0.75.
    t.wins = 30, t.draws = 20, t.losses = 10;
    EXPECT_EQ(t.games(), 60);
    EXPECT_EQ(t.decided(), 40);
    EXPECT_DOUBLE_EQ(t.score(), 40.0 / 60);
    EXPECT_DOUBLE_EQ(t.decided_share(), 0.75);
    const std::string text = describe(t, "level 2", "level 1");
    EXPECT_NE(text.find("level 2 against level 1: 60 games"), std::string::npos) << text;
    EXPECT_NE(text.find("decided games won: 75.0 %"), std::string::npos) << text;
    // A score of 2/3 is odds of 2 to 1, and 400 log10 2 = 120.4, shown as +120.
    EXPECT_NE(text.find("Elo difference +120"), std::string::npos) << text;
}

} // namespace
} // namespace cellduel::bot

// Games the computer plays, headless, with our own pictures.
namespace cellduel::bot {
namespace {

// Each call reads the pictures again and returns its own config, which the caller may change
// without touching another test's.
MatchConfig short_game() {
    MatchConfig c;
    c.time_limit = 2;
    c.disk = pc::read_disk(cellduel::picture_files(), CELLDUEL_TEST_DATA_DIR);
    return c;
}

Seat cpu(int level) {
    Seat s;
    s.kind = Seat::Kind::cpu;
    s.level = level;
    return s;
}

// Plays a game between two computers, then feeds the recorded bytes back without them. Equal hash,
// frames, bytes and tallies show that the computers act on the game through their keys alone.
TEST(BotGameTest, ItsKeysAloneReplayTheGame) {
    const MatchConfig config = short_game();
    const GameRecord played = play_match_game(cpu(2), cpu(1), 7, config, true);
    // Guards against an empty pass: a game that ended at once or recorded no keys would replay
    // equally well.
    ASSERT_GT(played.frames, 50);
    ASSERT_FALSE(played.bytes.empty());
    // Only the two sides' keys, as a keyboard sends them.
    for (const auto& [frame, byte] : played.bytes) {
        // Drops the release bit, so that a press and a release are looked up as the same key.
        const uint8_t code = byte & 0x7F;
        bool known = false;
        for (const PlayerKeys& k : kPlayerKeys)
            for (uint8_t c : k.codes()) known |= c == code;
        EXPECT_TRUE(known) << "frame " << frame << " byte " << int(byte);
    }
    const GameRecord replayed = replay_match_game(played.bytes, 7, config);
    EXPECT_EQ(replayed.hash, played.hash);
    EXPECT_EQ(replayed.frames, played.frames);
    EXPECT_EQ(replayed.bytes, played.bytes);
    EXPECT_EQ(replayed.tally[0], played.tally[0]);
    EXPECT_EQ(replayed.tally[1], played.tally[1]);
    // The same start tick gives the same game again.
    EXPECT_EQ(play_match_game(cpu(2), cpu(1), 7, config).hash, played.hash);
}

// Plays a game of two computers frame by frame and checks that every change
// of a cursor, a tool and a stock is what the keys held in that frame allow.
TEST(BotGameTest, NeverMovesOutsideWhatItsKeysAllow) {
    const MatchConfig config = short_game();
    // Levels 5 and 6 play a two-second game as its end throughout: wait, answer.
    for (const auto& [one, two, tick] :
         {std::tuple{2, 1, 1u}, std::tuple{1, 5, 3u}, std::tuple{6, 5, 2u}}) {
        std::unique_ptr<Controller> sides[2] = {make_controller(cpu(one), 0),
                                                make_controller(cpu(two), 1)};
        // On the heap, as the Game holds whole screen buffers.
        auto game = std::make_unique<Game>();
        struct Host : cellduel::Host {
            std::vector<uint8_t> pending;
            // The keys held as the game knows them, updated as each byte is delivered and kept
            // from frame to frame, since a key stays down until its release byte.
            bool down[128] = {};
            void hand_off(Game& g, HandOff point) override {
                // Nobody is at the keyboard, so Space is pressed at each title poll to get the
                // game past the title.
                if (point == HandOff::title_poll) deliver_key_byte(g, kSpace);
                // The controllers' bytes go in at the start of a frame only, so that they take
                // effect in the very frame they were chosen for.
                if (point != HandOff::frame_start) return;
                for (uint8_t b : pending) {
                    down[b & 0x7F] = b < 128;
                    deliver_key_byte(g, b);
                }
                pending.clear();
            }
            uint32_t read_clock(const Game&) override { return 0; }
        } host;
        GameConfig gc;
        gc.time_limit = config.time_limit;
        gc.start_tick = tick;
        gc.disk = config.disk;
        start_game(*game, gc, host);
        while (game->phase == Phase::title) step_game(*game, host);
        int uses = 0;
        while (game->phase == Phase::play) {
            // Both sides add to the one list, which the host delivers during the step below.
            for (auto& s : sides) s->next_frame(*game, host.pending);
            Player before[2] = {game->players[0], game->players[1]};
            // Copied before the step, because the host clears its list when it delivers it.
            std::vector<uint8_t> bytes = host.pending;
            bool down[128];
            std::copy(std::begin(host.down), std::end(host.down), down);
            // Works out the keys that will be down in this frame: those held so far, with the new
            // presses and releases applied in order.
            for (uint8_t b : bytes) down[b & 0x7F] = b < 128;
            // The frame that ends the game is not checked, as the loop leaves before the
            // comparison.
            if (!step_game(*game, host) || game->phase != Phase::play) break;
            for (int side = 0; side < 2; ++side) {
                const PlayerKeys& k = kPlayerKeys[side];
                const Player& b = before[side];
                const Player& a = game->players[side];
                // A held key moves the cursor 2 pixels a frame, opposite keys cancel out, and the
                // edge cuts the move short: from x = 91 with left held it reaches 90, not 89.
                const int x = std::clamp(b.x + 2 * (down[k.right] - down[k.left]), 90, 230);
                const int y = std::clamp(b.y + 2 * (down[k.down] - down[k.up]), 30, 170);
                EXPECT_EQ(a.x, x) << "frame " << game->frame << " side " << side;
                EXPECT_EQ(a.y, y) << "frame " << game->frame << " side " << side;
                // The tool goes on by one in each frame the key is held, and from 3 back to 0.
                EXPECT_EQ(a.tool, (b.tool + down[k.step]) % 4) << "frame " << game->frame;
                for (int t = 0; t < 4; ++t) {
                    // A stock may stay or drop by one. A drop needs the use key and must be in the
                    // tool selected after this frame's step, so a.tool counts here and not b.tool.
                    const bool spent = a.stock[t] == b.stock[t] - 1;
                    EXPECT_TRUE(a.stock[t] == b.stock[t] || (spent && down[k.use] && t == a.tool))
                        << "frame " << game->frame << " side " << side << " tool " << t;
                    uses += spent;
                }
            }
        }
        // Without a single use the stock checks above would pass and prove nothing.
        EXPECT_GT(uses, 0) << "the computers used no tool at all";
    }
}

// A step that waits holds still on its spot until its time; one that only
// selects a tool never presses use.
TEST(PlanRunnerTest, WaitsForItsTimeAndSelectsWithoutUsing) {
    // The cursor at (100, 100) with tool 0 selected, then the stock of each of the four tools.
    Seen me{100, 100, 0, {3, 6, 1, 99}};
    Step trail;
    trail.x = 104;
    trail.y = 100;
    trail.wait = 10;
    Plan p;
    p.add(trail);
    PlanRunner r;
    r.start(p);
    // The second argument is the time left, which counts down; the step may be carried out once it
    // is no more than `wait`, here 10.
    EXPECT_EQ(r.keys(me, 30), kRightBit);
    me.x = 102;
    // One move of 2 takes the cursor from 102 to 104, but 29 is still above 10, so use is not
    // pressed along with it.
    EXPECT_EQ(r.keys(me, 29), kRightBit); // arrives this frame, too early to lay it
    me.x = 104;
    // On the spot with 11 left: no keys at all, and the plan is not finished.
    EXPECT_EQ(r.keys(me, 11), 0);
    EXPECT_FALSE(r.done());
    EXPECT_EQ(r.keys(me, 10), kUseBit);
    EXPECT_TRUE(r.done());

    Step mine;
    mine.x = 104;
    mine.y = 100;
    mine.tool = 1;
    // The cursor is already in place, so choosing tool 1 is all this step has to do.
    mine.use = false;
    Plan q;
    q.add(mine);
    r.start(q);
    // From tool 0 to tool 1 takes one press of the step key.
    EXPECT_EQ(r.keys(me, 5), kStepBit);
    me.tool = 1;
    // The tool is now the right one, so the step ends without a key, and the plan with it.
    EXPECT_EQ(r.keys(me, 4), 0);
    EXPECT_TRUE(r.done());
    me.stock[1] = 0; // nothing to use is no reason to skip a step that uses nothing
    r.start(q);
    EXPECT_EQ(r.keys(me, 3), 0);
    EXPECT_TRUE(r.done());
}

// What a side did over a game, frame by frame: how often its cursor stood
// still, and the frame in which each of its tools was first used.
struct SideLog {
    int still = 0, frames = 0;
    // By tool number; -1 means never used. Frames count from 1, so a real entry is never negative.
    int64_t first_use[4] = {-1, -1, -1, -1};
};

// Plays one game, seat `one` as side 0 and seat `two` as side 1, and adds what each side did to
// `log`. `frames` returns the number of frames completed in play, without the one that ended the
// game.
void play_logged(const Seat& one, const Seat& two, int32_t limit, uint32_t tick, SideLog log[2],
                 int64_t& frames) {
    // Wanted for its disk only; the time limit comes from the caller.
    MatchConfig config = short_game();
    std::unique_ptr<Controller> sides[2] = {make_controller(one, 0), make_controller(two, 1)};
    auto game = std::make_unique<Game>();
    struct Host : cellduel::Host {
        std::vector<uint8_t> pending;
        void hand_off(Game& g, HandOff point) override {
            if (point == HandOff::title_poll) deliver_key_byte(g, kSpace);
            if (point != HandOff::frame_start) return;
            for (uint8_t b : pending) deliver_key_byte(g, b);
            pending.clear();
        }
        uint32_t read_clock(const Game&) override { return 0; }
    } host;
    GameConfig gc;
    gc.time_limit = limit;
    gc.start_tick = tick;
    gc.disk = config.disk;
    gc.virtual_clock = true;
    start_game(*game, gc, host);
    while (game->phase == Phase::title) step_game(*game, host);
    frames = 0;
    while (game->phase == Phase::play) {
        for (auto& s : sides) s->next_frame(*game, host.pending);
        // The step changes the players in place, so their state is kept here to compare against.
        const Player before[2] = {game->players[0], game->players[1]};
        if (!step_game(*game, host) || game->phase != Phase::play) break;
        ++frames;
        for (int side = 0; side < 2; ++side) {
            const Player& a = game->players[side];
            log[side].still += a.x == before[side].x && a.y == before[side].y;
            ++log[side].frames;
            // A stock that fell means the tool was used; only the first time is noted, while the
            // entry is still -1.
            for (int t = 0; t < 4; ++t)
                if (a.stock[t] < before[side].stock[t] && log[side].first_use[t] < 0)
                    log[side].first_use[t] = frames;
        }
    }
}

// The beginner lays trails and mines only; level 1 keeps its poison for the
// second half; every level keeps its cursor moving between its actions.
TEST(BotGameTest, TheBeginnerAndTheLevelsPlayAsPeopleDo) {
    Seat beginner;
    beginner.kind = Seat::Kind::beginner;
    for (int level = kMinLevel; level <= kMaxLevel; ++level) {
        // Level 1 on both sides (its first half has no poison); the higher
        // levels, which plan far more a frame, one game each, on alternate sides.
        const bool beginners_level = level == kMinLevel;
        for (uint32_t tick : {1u, 2u}) {
            if (!beginners_level && tick == 2) break;
            SideLog log[2];
            int64_t frames = 0;
            // Swapped puts the computer on side 0 and the beginner on side 1. Level 1 plays both
            // ways, by tick; of the higher levels the even ones are swapped.
            const bool swapped = tick % 2 == 0 || (!beginners_level && level % 2 == 0);
            play_logged(swapped ? cpu(level) : beginner, swapped ? beginner : cpu(level), 8, tick,
                        log, frames);
            // The logs go by side, so the swap has to be undone to find the beginner's (b) and the
            // level's (c).
            const SideLog& b = log[swapped ? 1 : 0];
            const SideLog& c = log[swapped ? 0 : 1];
            EXPECT_EQ(b.first_use[2], -1) << "the beginner used poison";
            EXPECT_EQ(b.first_use[3], -1) << "the beginner used the extinguisher";
            if (level == 1 && c.first_use[2] >= 0) {
                // With 200 frames the first poison may come in frame 100 or later. A level that
                // used none is not checked.
                EXPECT_GE(2 * c.first_use[2], frames) << "level 1 poisoned in the first half";
            }
            // The cursor must stand still in less than a third of the frames.
            EXPECT_LT(3 * c.still, c.frames)
                << "level " << level << " stood still in " << c.still << " of " << c.frames;
        }
    }
}

TEST(BotGameTest, ShortTournament) {
    MatchConfig config = short_game();
    config.time_limit = 2;
    Seat idle;
    idle.kind = Seat::Kind::idle;
    // The tally is seen from the first player, so a loss would be a win for the idle one; draws
    // are allowed.
    const MatchTally t = play_tournament(cpu(1), idle, 4, 2, config);
    EXPECT_EQ(t.games(), 4);
    EXPECT_EQ(t.losses, 0); // doing nothing never wins
}

TEST(BotGameTest, ScriptPlayersMoveOntoTheirSide) {
    EXPECT_EQ(byte_for_side(75, 0), 75);
    // Key 75 on side 0 becomes 30, the key for the same action on side 1.
    EXPECT_EQ(byte_for_side(75, 1), 30);
    // The release bit is kept while the code below it is exchanged, so a release still matches its
    // press.
    EXPECT_EQ(byte_for_side(28 | 0x80, 1), 29 | 0x80);
    EXPECT_EQ(byte_for_side(1, 1), 1); // Escape is nobody's
    // Player 1's left key, pressed in frame 0 and released in frame 3: it drives side 0 and leaves
    // side 1 alone.
    const FrameEvents events = {{0, 75}, {3, 75 | 0x80}};
    EXPECT_TRUE(drives_side(events, 0));
    EXPECT_FALSE(drives_side(events, 1));
}

TEST(BotGameTest, EachScriptSeatPlaysItsOwnScript) {
    // Player 1's left held from frame 0 in one script; the other script is empty.
    Seat moving, empty;
    moving.kind = empty.kind = Seat::Kind::script;
    moving.script_keys = std::make_shared<FrameEvents>(FrameEvents{{0, 75}});
    empty.script_keys = std::make_shared<FrameEvents>();
    // Both seatings are played, so that a script tied to a fixed side, or given to both seats,
    // would show.
    for (const bool swapped : {false, true}) {
        const GameRecord r = swapped ? play_match_game(empty, moving, 0, short_game(), true)
                                     : play_match_game(moving, empty, 0, short_game(), true);
        const uint8_t left = swapped ? 30 : 75; // moved onto player 2's side when it sits there
        // The record must hold that one press alone: nothing from the empty script, no repeats
        // while the key is held, and no release added at the end.
        EXPECT_EQ(r.bytes, (FrameEvents{{0, left}})) << "swapped " << swapped;
    }
}

} // namespace
} // namespace cellduel::bot
