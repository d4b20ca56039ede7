// What a run of games between two players says: wins, draws and losses, their
// 95 % confidence intervals and the Elo difference that the score implies.
#pragma once

#include <cstdint>
#include <string>

namespace cellduel::bot {

// A two-sided interval for a proportion.
struct Interval {
    double low = 0, high = 1;
};

// The Wilson score interval of `successes` out of `trials` for the normal
// quantile `z` (1.96 for 95 %). Stays inside [0, 1], also at 0 and at `trials`;
// no trials give [0, 1].
Interval wilson_interval(double successes, double trials, double z = 1.96);

// The Elo difference that an expected score (0..1) implies: 400 log10(s / (1 - s)).
// A score of 1 gives +infinity, 0 gives -infinity.
double elo_from_score(double score);

// The games of player A against player B, counted from A's side.
struct MatchTally {
    int64_t wins = 0, draws = 0, losses = 0;
    // Frames played, and those in which the last generation gave neither
    // player a cell (over the whole games, and in their first halves).
    int64_t frames = 0, empty_frames = 0, empty_first_half = 0;

    int64_t games() const { return wins + draws + losses; }
    int64_t decided() const { return wins + losses; }
    // A's score: a win 1, a draw 1/2, a loss 0, over all games.
    double score() const;
    // A's share of the decided games, with its interval.
    double decided_share() const;
    Interval decided_interval() const;
    // The interval of A's score and the Elo range it gives.
    Interval score_interval() const;
};

// The report the tournament prints: counts, shares with their 95 % intervals
// and the Elo difference, A's view.
std::string describe(const MatchTally& tally, const std::string& a, const std::string& b);

} // namespace cellduel::bot
