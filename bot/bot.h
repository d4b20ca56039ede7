// The computer player. It plays one side through that side's keys only: each
// frame it says which key bytes to deliver, the same bytes a keyboard sends, so
// its games record, replay and can be taken over like anyone's.
//
// It plans with the game's own rules: it copies the game, sets the copy's random
// numbers and trail heading from its own generator (so no plan depends on what a
// player cannot see), and plays candidate plans forward on the copy for some
// generations, keeping the plan whose outcome scores best. The work is spread
// over the frames in fixed amounts, so it never holds a frame up and a game
// against it is the same on every machine.
#pragma once

#include "beginner.h"
#include "bindings.h"
#include "world.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellduel::bot {

// What a level may spend and how well it plays.
struct LevelSettings {
    int candidates;      // plans compared in one round of planning
    int horizon;         // generations each plan is played forward
    int budget;          // generations played forward a frame, at most one plan more
    int reaction;        // frames between a round's end and acting on its choice
    int error_percent;   // chance that a round takes a random plan instead of the best
    int jitter;          // pixels a target may be off
    int trail_seeds;     // trails a plan that lays one is played with (their shapes are unknown)
    int endgame;         // how many times the candidates (and plans a frame) near the end
    int endgame_horizon; // generations a plan is played forward near the end
    int end_trails;      // trails kept for the end
    int last_trail;      // frames left from which those are laid (0: as soon as it pays)
    bool shadow;         // near the end, wait near the other cursor with a mine ready
    bool late_poison;    // no poison in the first half of the game
    int novice_percent;  // chance that a stretch of the game is played as a beginner would
};

// The settings of level 1..6 (clamped into that range).
LevelSettings level_settings(int level);

// One step of a plan: go to (x, y), select `tool` on the way and use it once
// there; with `sweep` the tool is used in every frame of the way as well.
// With `wait` the use waits there until no more than that many frames are
// left; with `use` false the step only goes there with the tool selected.
struct Step {
    int16_t x = 0, y = 0;
    int16_t wait = -1;
    int8_t tool = 0;
    bool sweep = false;
    bool use = true;
};

// A plan: up to three steps in turn. No steps: hold no key.
struct Plan {
    static constexpr int kMaxSteps = 3;
    Step steps[kMaxSteps];
    int8_t count = 0;

    bool act() const { return count > 0; }
    void add(const Step& s) {
        if (count < kMaxSteps) steps[count++] = s;
    }
};

// Carries a plan out frame by frame from what the side's cursor, tool and
// stock show, and the frames left: the keys to hold in the next frame.
class PlanRunner {
  public:
    void start(const Plan& plan) { plan_ = plan, next_ = 0; }
    const Plan& plan() const { return plan_; }
    bool done() const { return next_ >= plan_.count; }
    uint8_t keys(const Seen& me, int frames_left);

  private:
    Plan plan_;
    int next_ = 0; // the step under way
};

// The key bytes that turn the keys held (`held`, a KeyBit mask) into `want`
// (key_bytes_between), and `held` becomes `want`.
void key_bytes(int side, uint8_t& held, uint8_t want, std::vector<uint8_t>& out);

// The computer at one level, on side 0 (player 1) or 1 (player 2).
class Bot {
  public:
    Bot(int side, int level);

    // The bytes to deliver before the next frame, from the game as it stands
    // between two frames (in play; nothing at the title or after the game).
    // The first call seeds the computer's own numbers from the game's start tick.
    std::vector<uint8_t> next_frame(const World& game);

    const LevelSettings& settings() const { return settings_; }

  private:
    struct Candidate {
        Plan plan;
        double score = 0;
    };
    void begin(const World& game);
    void start_round(const World& game);
    void start_reply(const World& game, const Seen& other);
    Step aim(const Seen& me, int x, int y, int tool, bool sweep = false);
    double shadow_cost(const World& w) const;
    void adopt(const World& game);
    uint8_t wander(const World& game, const Seen& me);
    double play_forward(const Plan& plan, bool keep_current);
    double play_forward_once(const Plan& plan, bool keep_current, uint32_t seed);
    Plan pick();
    uint32_t random();
    // How near the end the last trail may be used: early enough that a plan
    // made now still acts before the end.
    // A round near the end may take this many frames at most.
    int endgame() const {
        const int round = settings_.candidates * settings_.endgame * settings_.endgame_horizon *
                          settings_.trail_seeds / settings_.budget;
        return settings_.endgame_horizon + settings_.reaction + round + 1;
    }
    // The generations a plan is played forward in this round.
    int horizon() const { return endgame_round_ ? settings_.endgame_horizon : settings_.horizon; }
    int random_below(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }

    int side_;
    int level_;
    LevelSettings settings_;
    uint64_t rng_ = 0;
    bool seeded_ = false;
    // The time shown, since which frame, and the frames left that it gives.
    int64_t shown_ = -1;
    uint64_t shown_since_ = 0;
    int frames_left_ = 1 << 30;
    int frames_in_all_ = -1; // the frames left when play began
    // Stretches of play as a beginner (see novice_percent): whether this one
    // is, and the frames it has left.
    Beginner beginner_;
    bool novice_ = false;
    int stretch_left_ = 0;
    // Where the cursor wanders between two plans, and for how many frames more.
    int wander_x_ = 0, wander_y_ = 0, wander_for_ = 0;
    uint8_t held_ = 0;
    PlanRunner runner_;
    // The other side's stocks as last seen: a change means it has used a tool.
    int16_t other_stock_[4] = {-1, -1, -1, -1};
    // The round in progress: the copy it plays forward from, its plans, how far it is.
    World base_;
    int base_left_ = 0; // the frames left when the round's copy was taken
    bool have_base_ = false;
    bool endgame_round_ = false;
    bool shadow_round_ = false; // waiting on the other cursor, at (shadow_x_, shadow_y_)
    int shadow_x_ = 0, shadow_y_ = 0;
    int credit_ = 0;      // generations this frame may still spend
    int generations_ = 0; // generations the last plan was played forward
    std::vector<Candidate> candidates_;
    size_t next_candidate_ = 0;
    uint32_t round_seed_ = 0;
    // A choice waiting for its reaction time.
    Plan pending_;
    int pending_in_ = -1;
};

} // namespace cellduel::bot
