// The computer player's own parts: the sides and players it is given, the
// statistics the tournament prints.
#include "match_stats.h"
#include "options.h"
#include "player_spec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cellduel::bot {
namespace {

TEST(SideTest, LevelsParse) {
    struct Case {
        const char* text;
        bool ok;
        PlayerSpec::Kind kind;
        int level;
    };
    const Case cases[] = {
        {"cpu", true, PlayerSpec::Kind::cpu, 3},
        {"cpu:1", true, PlayerSpec::Kind::cpu, 1},
        {"cpu:5", true, PlayerSpec::Kind::cpu, 5},
        {"human", true, PlayerSpec::Kind::human, 3},
        {"cpu:0", false, {}, 0},
        {"cpu:6", false, {}, 0},
        {"cpu:9", false, {}, 0},
        {"cpu:", false, {}, 0},
        {"cpu:33", false, {}, 0},
        {"cpu3", false, {}, 0},
        {"CPU", false, {}, 0},
        {"", false, {}, 0},
    };
    for (const Case& c : cases) {
        PlayerSpec spec;
        ASSERT_EQ(parse_side(c.text, spec), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(spec.kind, c.kind) << c.text;
        if (c.kind == PlayerSpec::Kind::cpu) {
            EXPECT_EQ(spec.level, c.level) << c.text;
        }
    }
}

TEST(SideTest, TournamentPlayersParse) {
    PlayerSpec spec;
    std::string error;
    ASSERT_TRUE(parse_player("4", spec, error));
    EXPECT_EQ(player_name(spec), "level 4");
    ASSERT_TRUE(parse_player("cpu:2", spec, error));
    EXPECT_EQ(player_name(spec), "level 2");
    ASSERT_TRUE(parse_player("idle", spec, error));
    EXPECT_EQ(spec.kind, PlayerSpec::Kind::idle);
    ASSERT_TRUE(parse_player("random", spec, error));
    EXPECT_EQ(spec.kind, PlayerSpec::Kind::random);
    ASSERT_TRUE(parse_player("script:a.script", spec, error));
    EXPECT_EQ(spec.script, "a.script");
    for (const char* bad : {"6", "0", "script:", "human", "cpu:7", "bogus"}) {
        EXPECT_FALSE(parse_player(bad, spec, error)) << bad;
        EXPECT_NE(error.find("unknown player"), std::string::npos) << bad;
    }
}

TEST(SideTest, CommandLineTakesBothSidesAndRefusesOthers) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options({"--p1", "cpu:2", "--p2=cpu"}, o, error)) << error;
    EXPECT_EQ(o.side[0].kind, PlayerSpec::Kind::cpu);
    EXPECT_EQ(o.side[0].level, 2);
    EXPECT_EQ(o.side[1].level, kDefaultLevel);
    ASSERT_TRUE(parse_options({"--headless", "--p2", "cpu:5"}, o, error)) << error;
    EXPECT_EQ(o.side[0].kind, PlayerSpec::Kind::human);
    EXPECT_EQ(o.side[1].level, 5);

    EXPECT_FALSE(parse_options({"--p2", "cpu:9"}, o, error));
    EXPECT_EQ(error, "--p2 takes cpu or cpu:LEVEL (LEVEL 1..5), not 'cpu:9'");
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
    i = wilson_interval(0, 10);
    EXPECT_EQ(i.low, 0);
    EXPECT_NEAR(i.high, 0.2775, 1e-3);
    i = wilson_interval(10, 10);
    EXPECT_NEAR(i.low, 0.7225, 1e-3);
    EXPECT_EQ(i.high, 1);
    i = wilson_interval(0, 0);
    EXPECT_EQ(i.low, 0);
    EXPECT_EQ(i.high, 1);
}

TEST(MatchStatsTest, EloFromScore) {
    EXPECT_NEAR(elo_from_score(0.5), 0, 1e-9);
    EXPECT_NEAR(elo_from_score(0.75), 190.85, 0.01); // 400 log10 3
    EXPECT_NEAR(elo_from_score(0.25), -190.85, 0.01);
    EXPECT_TRUE(std::isinf(elo_from_score(1)) && elo_from_score(1) > 0);
    EXPECT_TRUE(std::isinf(elo_from_score(0)) && elo_from_score(0) < 0);
}

TEST(MatchStatsTest, DrawsCountHalfInTheScoreAndNotAmongTheDecided) {
    MatchTally t;
    t.wins = 30, t.draws = 20, t.losses = 10;
    EXPECT_EQ(t.games(), 60);
    EXPECT_EQ(t.decided(), 40);
    EXPECT_DOUBLE_EQ(t.score(), 40.0 / 60);
    EXPECT_DOUBLE_EQ(t.decided_share(), 0.75);
    const std::string text = describe(t, "level 2", "level 1");
    EXPECT_NE(text.find("level 2 against level 1: 60 games"), std::string::npos) << text;
    EXPECT_NE(text.find("decided games won: 75.0 %"), std::string::npos) << text;
    EXPECT_NE(text.find("Elo difference +120"), std::string::npos) << text;
}

} // namespace
} // namespace cellduel::bot
