/*
 * Turns counts of wins, draws and losses into shares, Wilson intervals and Elo differences, and
 * lays them out as text. MatchTally passes its counts to wilson_interval, and describe converts
 * the ends of the score's interval with elo_from_score. That conversion rises with the score, so
 * low stays low and high stays high.
 */
#include "match_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cellduel::bot {

Interval wilson_interval(double successes, double trials, double z) {
    if (trials <= 0) return {};
    const double p = successes / trials, z2 = z * z;
    // The centre is pulled from p towards 1/2, more so with few trials. For 8 of 10 it is 0.717
    // with a half width of 0.227, giving 0.490 to 0.943.
    const double centre = (p + z2 / (2 * trials)) / (1 + z2 / trials);
    const double half =
        z * std::sqrt(p * (1 - p) / trials + z2 / (4 * trials * trials)) / (1 + z2 / trials);
    // At 0 successes centre and half are equal on paper, so rounding could leave a tiny negative
    // number.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double elo_from_score(double score) {
    // The ends are taken out first, as the formula would divide by zero at 1 and take the
    // logarithm of zero at 0. A score of 0.75 gives about +191.
    if (score >= 1) return std::numeric_limits<double>::infinity();
    if (score <= 0) return -std::numeric_limits<double>::infinity();
    return 400 * std::log10(score / (1 - score));
}

double MatchTally::score() const {
    // No games count as an even score, which is an Elo difference of 0.
    return games() ? (static_cast<double>(wins) + 0.5 * static_cast<double>(draws)) /
                         static_cast<double>(games())
                   : 0.5;
}

double MatchTally::decided_share() const {
    // Draws are left out: 6 wins, 4 draws and 2 losses give 0.75 here, but a score of 0.667.
    return decided() ? static_cast<double>(wins) / static_cast<double>(decided()) : 0.5;
}

Interval MatchTally::decided_interval() const {
    return wilson_interval(static_cast<double>(wins), static_cast<double>(decided()));
}

Interval MatchTally::score_interval() const {
    // A draw is half a success: the Wilson interval of the score taken as a share.
    return wilson_interval(static_cast<double>(wins) + 0.5 * static_cast<double>(draws),
                           static_cast<double>(games()));
}

namespace {

std::string elo_text(double elo) {
    char text[32];
    // C libraries may print infinity as "inf" or "infinity", so the word is spelled out here.
    if (std::isinf(elo))
        std::snprintf(text, sizeof text, "%sinf", elo > 0 ? "+" : "-");
    else
        std::snprintf(text, sizeof text, "%+.0f", elo);
    return text;
}

std::string share_text(int64_t count, int64_t of) {
    // 8 of 10 reads "8 (80.0 %, 95 % CI 49.0..94.3 %)".
    const Interval i = wilson_interval(static_cast<double>(count), static_cast<double>(of));
    char text[96];
    std::snprintf(text, sizeof text, "%lld (%.1f %%, 95 %% CI %.1f..%.1f %%)",
                  static_cast<long long>(count),
                  of ? 100.0 * static_cast<double>(count) / static_cast<double>(of) : 0.0,
                  100 * i.low, 100 * i.high);
    return text;
}

} // namespace

std::string describe(const MatchTally& t, const std::string& a, const std::string& b) {
    const Interval d = t.decided_interval(), s = t.score_interval();
    char text[512];
    // The strings made in the arguments live until this statement ends, so their c_str() pointers
    // hold for the whole call.
    std::snprintf(text, sizeof text,
                  "%s against %s: %lld games\n"
                  "  wins   %s\n"
                  "  draws  %s\n"
                  "  losses %s\n"
                  "  decided games won: %.1f %% (95 %% CI %.1f..%.1f %%)\n"
                  "  score %.3f, Elo difference %s (95 %% CI %s..%s)\n",
                  a.c_str(), b.c_str(), static_cast<long long>(t.games()),
                  share_text(t.wins, t.games()).c_str(), share_text(t.draws, t.games()).c_str(),
                  share_text(t.losses, t.games()).c_str(), 100 * t.decided_share(), 100 * d.low,
                  100 * d.high, t.score(), elo_text(elo_from_score(t.score())).c_str(),
                  elo_text(elo_from_score(s.low)).c_str(),
                  elo_text(elo_from_score(s.high)).c_str());
    std::string out = text;
    if (t.frames > 0) {
        const double frames = static_cast<double>(t.frames);
        std::snprintf(text, sizeof text,
                      "  arena empty (no cell of either player) in %.1f %% of frames, %.1f %% of "
                      "the first halves' frames\n",
                      100 * static_cast<double>(t.empty_frames) / frames,
                      200 * static_cast<double>(t.empty_first_half) / frames);
        // The factor is 200 because the first halves hold about half of all frames: 100 empty ones
        // out of 1000 frames in all make 20 %.
        out += text;
    }
    return out;
}

} // namespace cellduel::bot
