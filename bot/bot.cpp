#include "bot.h"

#include "bindings.h"
#include "seat.h"

#include <algorithm>
#include <cstdlib>

namespace cellduel::bot {
namespace {

// The arena and the cursor's bounds.
constexpr int kLeft = 90, kTop = 30, kSize = 140;
constexpr int kCursorMaxX = 230, kCursorMaxY = 170;
// The arena seen as a grid of blocks, to find where each side's cells are.
constexpr int kBlock = 10, kBlocks = kSize / kBlock;

constexpr int kVask = 0, kBomb = 1, kPoison = 2, kFire = 3;
// How far from the other cursor a level that shadows it waits: beyond a mine's
// reach from a trail there, within a dash of it.
constexpr int kShadowNear = 26, kShadowFar = 40;
// What the poison kept for the end is worth, in cells.
constexpr double kReserve[4] = {0, 80, 100, 3}; // by tool
// The frames of a stretch played one way (as a beginner, or planned): 3 s.
constexpr int kStretch = 105;

int clamp_x(int x) {
    return std::clamp(x, kLeft, kCursorMaxX);
}
int clamp_y(int y) {
    return std::clamp(y, kTop, kCursorMaxY);
}

struct BlockCounts {
    int own = 0, other = 0, poison = 0, any = 0;
};

// The points of the arena farthest from anything occupied, counting the ring
// around it as occupied (all those within two pixels of the farthest): where a
// trail laid for the end has the most room to grow before anything meets it.
void open_ground(const uint8_t* field, std::vector<std::pair<int, int>>& out) {
    // Chessboard distance to the nearest occupied pixel, in two passes.
    uint8_t room[kSize][kSize];
    auto at = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= kSize || y >= kSize ? 0 : room[y][x];
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            room[y][x] = field[(kTop + y) * 320 + kLeft + x]
                             ? 0
                             : static_cast<uint8_t>(std::min({at(x - 1, y - 1), at(x, y - 1),
                                                              at(x + 1, y - 1), at(x - 1, y)}) +
                                                    1);
    int most = 0;
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = kSize - 1; x >= 0; --x) {
            if (!room[y][x]) continue;
            const int r = std::min<int>(
                room[y][x],
                std::min({at(x + 1, y + 1), at(x, y + 1), at(x - 1, y + 1), at(x + 1, y)}) + 1);
            room[y][x] = static_cast<uint8_t>(r);
            most = std::max(most, r);
        }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (room[y][x] && room[y][x] >= most - 2) out.emplace_back(kLeft + x, kTop + y);
}

} // namespace

LevelSettings level_settings(int level) {
    // candidates, horizon, generations a frame, reaction, error %, jitter, trail seeds,
    // endgame factor and horizon, trails kept for the end and when they are laid,
    // shadowing, no poison in the first half, stretches played as a beginner
    static constexpr LevelSettings kLevels[6] = {
        {4, 16, 16, 30, 35, 6, 1, 1, 16, 0, 0, false, true, 85},  //
        {12, 32, 96, 13, 2, 1, 2, 2, 48, 1, 0, false, false, 0},  //
        {18, 48, 200, 7, 1, 0, 2, 2, 64, 1, 0, false, false, 0},  //
        {26, 56, 400, 4, 0, 0, 3, 2, 84, 1, 0, false, false, 0},  //
        {40, 64, 720, 0, 0, 0, 3, 2, 110, 2, 45, true, false, 0}, //
        // Level 6 spends what the wide generation saves on more plans a
        // round, and lays its trails for the end later, from 12 frames
        // before it, too late for the other side's answer to come in time.
        {48, 64, 900, 0, 0, 0, 3, 2, 110, 2, 12, true, false, 0}, //
    };
    return kLevels[std::clamp(level, kMinLevel, kMaxLevel) - 1];
}

uint8_t PlanRunner::keys(const Seen& me, int frames_left) {
    if (done()) return 0;
    const Step& step = plan_.steps[next_];
    if (step.use && me.stock[step.tool] <= 0) {
        ++next_; // nothing left to use: on to the next step
        return keys(me, frames_left);
    }
    uint8_t want = 0;
    const int dx = step.x - me.x, dy = step.y - me.y;
    if (dx >= 2) want |= kRightBit;
    if (dx <= -2) want |= kLeftBit;
    if (dy >= 2) want |= kDownBit;
    if (dy <= -2) want |= kUpBit;
    // Where this frame's moves put the cursor, and the tool its step selects:
    // the tool is used after both, in the same frame.
    const int nx = clamp_x(me.x + (want & kRightBit ? 2 : 0) - (want & kLeftBit ? 2 : 0));
    const int ny = clamp_y(me.y + (want & kDownBit ? 2 : 0) - (want & kUpBit ? 2 : 0));
    int tool = me.tool;
    if (tool != step.tool) {
        want |= kStepBit;
        tool = (tool + 1) % 4;
    }
    const bool arrived = std::abs(step.x - nx) < 2 && std::abs(step.y - ny) < 2;
    if (!step.use) {
        if (arrived && tool == step.tool) ++next_;
        return want;
    }
    const bool time = step.wait < 0 || frames_left <= step.wait;
    if (tool == step.tool && ((arrived && time) || step.sweep)) {
        want |= kUseBit;
        if (arrived) ++next_;
    }
    return want;
}

void key_bytes(int side, uint8_t& held, uint8_t want, std::vector<uint8_t>& out) {
    key_bytes_between(side, held, want, out);
    held = want;
}

Bot::Bot(int side, int level)
    : side_(side), level_(level), settings_(level_settings(level)), beginner_(side) {}

uint32_t Bot::random() {
    // splitmix64: the bot's own numbers, never the game's.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}

std::vector<uint8_t> Bot::next_frame(const World& game) {
    std::vector<uint8_t> out;
    if (!in_play(game)) return out;
    if (!seeded_) {
        rng_ = 0x9E3779B97F4A7C15ull * (uint64_t{start_tick(game)} + 1) ^ (uint64_t(side_) << 56) ^
               (uint64_t(level_) << 48);
        seeded_ = true;
    }

    // The time as a player reads it: the seconds shown, and the frames since
    // they last changed.
    const int64_t shown = seconds_shown(game);
    if (shown != shown_) {
        shown_ = shown;
        shown_since_ = next_frame_number(game);
    }
    {
        const int64_t left = (shown + 1) * frames_per_second(game) -
                             static_cast<int64_t>(next_frame_number(game) - shown_since_);
        frames_left_ = static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
        if (frames_in_all_ < 0) frames_in_all_ = frames_left_;
    }

    // A stretch of the game played as a beginner would: no planning meanwhile.
    if (settings_.novice_percent > 0 && --stretch_left_ <= 0) {
        stretch_left_ = kStretch;
        const bool was = novice_;
        novice_ = random_below(100) < settings_.novice_percent;
        if (novice_ != was) {
            runner_.start(Plan{});
            pending_in_ = -1;
            have_base_ = false;
        }
    }
    if (novice_) {
        key_bytes(side_, held_, beginner_.keys(game), out);
        return out;
    }

    // The other side's stocks, as its status panel shows them. A level that
    // keeps a mine ready answers a trail laid near the end at once.
    const Seen other = observe(game, 1 - side_);
    const bool other_trailed = other_stock_[kVask] >= 0 && other.stock[kVask] < other_stock_[kVask];
    std::copy(other.stock, other.stock + 4, other_stock_);
    if (other_trailed && settings_.shadow && frames_left_ <= endgame()) {
        pending_in_ = -1;
        start_reply(game, other);
    }

    // A choice acts once its reaction time has passed; no new round meanwhile.
    if (pending_in_ == 0) adopt(game);
    if (pending_in_ >= 0) --pending_in_;
    // Planning: a fixed number of generations a frame (counted, never timed),
    // so the cost of a frame is bounded and the game the same on every machine.
    if (pending_in_ < 0) {
        if (!have_base_) start_round(game);
        credit_ += settings_.budget;
        while (credit_ > 0 && next_candidate_ < candidates_.size()) {
            Candidate& c = candidates_[next_candidate_];
            c.score = play_forward(c.plan, next_candidate_ == 0);
            credit_ -= generations_;
            ++next_candidate_;
        }
        if (credit_ > 0) credit_ = 0; // unspent generations do not carry over
        if (next_candidate_ == candidates_.size()) {
            const Plan choice = pick();
            if (choice.act()) {
                pending_ = choice;
                pending_in_ = settings_.reaction;
                if (pending_in_ == 0) {
                    adopt(game);
                    pending_in_ = -1;
                }
            }
            have_base_ = false;
        }
    }

    const Seen me = observe(game, side_);
    uint8_t want = runner_.keys(me, frames_left_);
    // Between two plans the cursor goes on moving, as a player's does, unless
    // it waits beside the other cursor on purpose.
    if (runner_.done() && want == 0 && !shadow_round_) want = wander(game, me);
    key_bytes(side_, held_, want, out);
    return out;
}

uint8_t Bot::wander(const World& game, const Seen& me) {
    const int dx = wander_x_ - me.x, dy = wander_y_ - me.y;
    if (--wander_for_ <= 0 || (std::abs(dx) < 2 && std::abs(dy) < 2)) {
        // Towards the other side's cells (the middle of what it holds), or a
        // look round nearby.
        const Seen them = observe(game, 1 - side_);
        const uint8_t* field = arena_pixels(game);
        const int other = 2 - side_;
        long sx = 0, sy = 0, n = 0;
        for (int y = kTop; y < kTop + kSize; y += 2)
            for (int x = kLeft; x < kLeft + kSize; x += 2)
                if (field[y * 320 + x] == other) sx += x, sy += y, ++n;
        const int toward_x = n ? static_cast<int>(sx / n) : them.x;
        const int toward_y = n ? static_cast<int>(sy / n) : them.y;
        const int r = 24;
        if (random_below(2)) {
            wander_x_ = (me.x + toward_x) / 2 + random_below(2 * r + 1) - r;
            wander_y_ = (me.y + toward_y) / 2 + random_below(2 * r + 1) - r;
        } else {
            wander_x_ = me.x + random_below(2 * r + 1) - r;
            wander_y_ = me.y + random_below(2 * r + 1) - r;
        }
        wander_x_ = std::clamp(wander_x_, kLeft + 4, kLeft + kSize - 5);
        wander_y_ = std::clamp(wander_y_, kTop + 4, kTop + kSize - 5);
        wander_for_ = 40;
    }
    uint8_t want = 0;
    const int ex = wander_x_ - me.x, ey = wander_y_ - me.y;
    if (ex >= 2) want |= kRightBit;
    if (ex <= -2) want |= kLeftBit;
    if (ey >= 2) want |= kDownBit;
    if (ey <= -2) want |= kUpBit;
    return want;
}

Step Bot::aim(const Seen& me, int x, int y, int tool, bool sweep) {
    auto jitter = [&](int v) {
        const int j = settings_.jitter;
        return j ? v + random_below(2 * j + 1) - j : v;
    };
    Step st;
    x = clamp_x(jitter(x));
    y = clamp_y(jitter(y));
    // On the cursor's parity: moves go two pixels at a time.
    if ((x - me.x) & 1) x += x < kCursorMaxX ? 1 : -1;
    if ((y - me.y) & 1) y += y < kCursorMaxY ? 1 : -1;
    st.x = static_cast<int16_t>(x);
    st.y = static_cast<int16_t>(y);
    st.tool = static_cast<int8_t>(tool);
    st.sweep = sweep;
    // The trails kept for the end wait for it.
    if (tool == kVask && !sweep && settings_.last_trail > 0 &&
        me.stock[kVask] <= settings_.end_trails)
        st.wait =
            static_cast<int16_t>(settings_.last_trail - random_below(settings_.last_trail / 3 + 1));
    return st;
}

void Bot::begin(const World& game) {
    base_ = game;
    base_left_ = frames_left_;
    have_base_ = true;
    round_seed_ = random();
    candidates_.clear();
    next_candidate_ = 0;
    // First the plan in hand (or holding still), which a new plan has to beat.
    candidates_.push_back({runner_.done() ? Plan{} : runner_.plan(), 0});
}

void Bot::start_reply(const World& game, const Seen& other) {
    // The other side has just laid a trail at its cursor: a round of a few
    // answers, each played to the end, the trail we still hold laid after it.
    begin(game);
    endgame_round_ = true;
    shadow_round_ = false;
    const Seen me = observe(game, side_);
    const Plan& held = runner_.plan();
    const Step* ours = nullptr;
    for (int i = 0; i < held.count; ++i)
        if (held.steps[i].tool == kVask && !held.steps[i].sweep) ours = &held.steps[i];
    for (int tool : {kBomb, kPoison, kFire}) {
        if (me.stock[tool] <= 0) continue;
        Plan answer;
        answer.add(aim(me, other.x, other.y, tool));
        candidates_.push_back({answer, 0});
        if (me.stock[kVask] <= 0) continue;
        // Then our own trail: where the plan in hand lays it, or in what the
        // answer cleared.
        if (ours) {
            Plan p = answer;
            p.add(*ours);
            candidates_.push_back({p, 0});
        }
        Plan p = answer;
        p.add(aim(me, other.x, other.y, kVask));
        candidates_.push_back({p, 0});
    }
}

void Bot::adopt(const World& game) {
    // A plan made while an earlier one was still to use a trail may now reach
    // for the last one, which waits for the end.
    const Seen me = observe(game, side_);
    int trails = 0;
    for (int i = 0; i < pending_.count; ++i) trails += pending_.steps[i].tool == kVask;
    if (trails && me.stock[kVask] - trails < settings_.end_trails && frames_left_ > endgame())
        return;
    runner_.start(pending_);
}

void Bot::start_round(const World& game) {
    begin(game);

    // Near the end, where the last generation decides, the level searches
    // wider and further.
    endgame_round_ = frames_left_ <= endgame();
    const Seen me = observe(game, side_);
    // While the other side still holds a trail for the end, a level that keeps
    // a mine for it stays within a dash of that cursor (and answers the trail
    // when it comes, see start_reply); with no trail of its own left to lay it
    // waits there with the mine selected, far enough for the mine to spare
    // what it has.
    const Seen them = observe(game, 1 - side_);
    shadow_round_ =
        settings_.shadow && endgame_round_ && them.stock[kVask] > 0 && me.stock[kBomb] > 0;
    shadow_x_ = them.x;
    shadow_y_ = them.y;
    auto ring = [&](int& tx, int& ty) {
        const int r = kShadowNear + random_below(kShadowFar - kShadowNear + 1);
        const int along = random_below(2 * r + 1) - r, side = random_below(2) ? r : -r;
        if (random_below(2)) {
            tx = them.x + side;
            ty = them.y + along;
        } else {
            tx = them.x + along;
            ty = them.y + side;
        }
    };
    const bool may_trail = me.stock[kVask] > settings_.end_trails || frames_left_ <= endgame();
    const int own = side_ + 1, other = 2 - side_;
    const uint8_t* field = arena_pixels(game);
    BlockCounts blocks[kBlocks][kBlocks];
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t v = field[(kTop + y) * 320 + kLeft + x];
            BlockCounts& b = blocks[y / kBlock][x / kBlock];
            b.own += v == own;
            b.other += v == other;
            b.poison += v == 4;
            b.any += v != 0;
        }

    // Where plans may go: near enough to act within the horizon.
    const int reach = std::max(8, 2 * (horizon() - 6));
    auto near = [&](int x, int y) {
        return std::abs(x - me.x) <= reach && std::abs(y - me.y) <= reach;
    };
    // The blocks worth attacking, most of the other side's cells and few of ours first.
    struct Spot {
        int value, bx, by;
    };
    std::vector<Spot> attack, empty;
    for (int by = 0; by < kBlocks; ++by)
        for (int bx = 0; bx < kBlocks; ++bx) {
            const BlockCounts& b = blocks[by][bx];
            const int cx = kLeft + bx * kBlock + kBlock / 2, cy = kTop + by * kBlock + kBlock / 2;
            if (!near(cx, cy)) continue;
            if (b.other > 0) attack.push_back({b.other - 3 * b.own, bx, by});
            if (b.any == 0) empty.push_back({0, bx, by});
        }
    std::sort(attack.begin(), attack.end(),
              [](const Spot& a, const Spot& b) { return a.value > b.value; });

    // Where the trails kept for the end may go: the most open ground.
    std::vector<std::pair<int, int>> open;
    if (settings_.last_trail > 0 && endgame_round_) open_ground(field, open);
    auto end_spot = [&](int& tx, int& ty) {
        if (open.empty()) return ring(tx, ty);
        const auto& o = open[random_below(static_cast<int>(open.size()))];
        tx = o.first;
        ty = o.second;
    };

    // A step at (x, y) with the level's aim.
    auto step_at = [&](int x, int y, int tool, bool sweep = false) {
        return aim(me, x, y, tool, sweep);
    };
    // A cell of the other side inside a block (its centre when none is found).
    auto target_in = [&](const Spot& s, int& tx, int& ty) {
        const int x0 = kLeft + s.bx * kBlock, y0 = kTop + s.by * kBlock;
        tx = x0 + kBlock / 2;
        ty = y0 + kBlock / 2;
        for (int tries = 0; tries < 12; ++tries) {
            const int x = x0 + random_below(kBlock), y = y0 + random_below(kBlock);
            if (field[y * 320 + x] == other) {
                tx = x;
                ty = y;
                break;
            }
        }
    };
    auto pick_attack = [&]() -> const Spot& {
        // Mostly among the best few, sometimes any.
        const int n = static_cast<int>(attack.size());
        return attack[random_below(std::min(n, random_below(4) ? 4 : n))];
    };
    auto add = [&](const Plan& p) { candidates_.push_back({p, 0}); };

    if (shadow_round_ && me.stock[kVask] <= 0) {
        // Nothing of our own left to lay: wait there with the mine selected.
        for (int i = 0; i < 4; ++i) {
            int tx = 0, ty = 0;
            ring(tx, ty);
            Plan p;
            Step st = step_at(tx, ty, kBomb);
            st.use = false;
            p.add(st);
            add(p);
        }
    }
    if (me.stock[kVask] > 0 && may_trail &&
        !(shadow_round_ &&
          std::max(std::abs(me.x - them.x), std::abs(me.y - them.y)) < kShadowNear)) {
        Plan p;
        p.add(step_at(me.x, me.y, kVask));
        add(p);
    }
    const int wanted = settings_.candidates * (endgame_round_ ? settings_.endgame : 1);
    for (int tries = 0; static_cast<int>(candidates_.size()) < wanted && tries < 64 + 4 * wanted;
         ++tries) {
        Plan p;
        int tx = 0, ty = 0;
        switch (random_below(7)) {
        case 0: // a trail of our own in open ground, or close by
            if (me.stock[kVask] <= 0 || !may_trail) continue;
            if (shadow_round_ || !open.empty()) {
                end_spot(tx, ty);
            } else if (!empty.empty() && random_below(2)) {
                const Spot& s = empty[random_below(static_cast<int>(empty.size()))];
                tx = kLeft + s.bx * kBlock + kBlock / 2;
                ty = kTop + s.by * kBlock + kBlock / 2;
            } else {
                tx = me.x + random_below(2 * reach + 1) - reach;
                ty = me.y + random_below(2 * reach + 1) - reach;
            }
            p.add(step_at(tx, ty, kVask));
            break;
        case 1: // clear a patch with the extinguisher on the way, then a trail in it
            if (me.stock[kVask] <= 0 || !may_trail || me.stock[kFire] <= 0) continue;
            if (shadow_round_ || !open.empty()) {
                end_spot(tx, ty);
            } else {
                tx = me.x + random_below(2 * reach + 1) - reach;
                ty = me.y + random_below(2 * reach + 1) - reach;
            }
            p.add(step_at(tx - 6, ty, kFire));
            p.add(step_at(tx + 6, ty, kFire, true));
            p.add(step_at(tx, ty, kVask));
            break;
        case 2: // a mine among their cells
            if (me.stock[kBomb] <= 0 || attack.empty()) continue;
            target_in(pick_attack(), tx, ty);
            p.add(step_at(tx, ty, kBomb));
            break;
        case 6: // mines on several of their patches
            if (me.stock[kBomb] <= 0 || attack.empty()) continue;
            for (int i = 0; i < std::min<int>(me.stock[kBomb], Plan::kMaxSteps); ++i) {
                target_in(pick_attack(), tx, ty);
                p.add(step_at(tx, ty, kBomb));
            }
            break;
        case 3: // poison into their cells
            if (me.stock[kPoison] <= 0 || attack.empty()) continue;
            if (settings_.late_poison && 2 * frames_left_ > frames_in_all_) continue;
            target_in(pick_attack(), tx, ty);
            p.add(step_at(tx, ty, kPoison));
            break;
        default: // the extinguisher: on their cells, or swept along the way there
            if (me.stock[kFire] <= 0 || attack.empty()) continue;
            target_in(pick_attack(), tx, ty);
            p.add(step_at(tx, ty, kFire, random_below(2) != 0));
            break;
        }
        add(p);
    }
}

double Bot::play_forward(const Plan& plan, bool keep_current) {
    // A trail's shape comes from numbers no player sees: a plan that lays one
    // is played with several, and scored by their mean.
    const Plan& p = keep_current ? runner_.plan() : plan;
    bool trail = false;
    for (int i = 0; i < p.count; ++i) trail |= p.steps[i].tool == kVask;
    const int seeds = trail ? settings_.trail_seeds : 1;
    generations_ = 0;
    double sum = 0;
    for (int i = 0; i < seeds; ++i)
        sum += play_forward_once(plan, keep_current, round_seed_ + 0x9E3779B9u * uint32_t(i));
    return sum / seeds;
}

double Bot::play_forward_once(const Plan& plan, bool keep_current, uint32_t seed) {
    World w = base_;
    scramble(w, seed);
    PlanRunner runner;
    if (keep_current)
        runner = runner_;
    else
        runner.start(plan);
    // The other side is taken to hold nothing; our own keys start from nothing too.
    std::vector<uint8_t> bytes;
    uint8_t held = 0x3F, other_held = 0x3F;
    key_bytes(side_, held, 0, bytes);
    key_bytes(1 - side_, other_held, 0, bytes);
    const int own = side_ + 1, other = 2 - side_;
    const int h = horizon(), tail = std::min(8, h);
    double tally_sum = 0;
    for (int f = 0; f < h; ++f) {
        ++generations_; // what the frame budget is charged: the end of the game stops a plan
        key_bytes(side_, held, runner.keys(observe(w, side_), base_left_ - f), bytes);
        for (uint8_t b : bytes) press_byte(w, b);
        bytes.clear();
        if (!advance(w)) {
            // The game ended within the horizon: its last tallies are the result.
            const int diff = tally_of(w, own) - tally_of(w, other);
            return (diff > 0 ? 1e6 : diff < 0 ? -1e6 : 0) + 100.0 * diff - shadow_cost(w);
        }
        if (f >= h - tail) tally_sum += tally_of(w, own) - tally_of(w, other);
    }
    const uint8_t* field = arena_pixels(w);
    int cells = 0;
    for (int y = kTop; y < kTop + kSize; ++y)
        for (int x = kLeft; x < kLeft + kSize; ++x) {
            const uint8_t v = field[y * 320 + x];
            cells += (v == own) - (v == other);
        }
    // Stock kept is worth something while the end is out of sight: mines and
    // poison for the end, when what they clear has no time to grow back.
    double reserve = 0;
    const Seen me = observe(w, side_);
    for (int t = 0; t < 4; ++t) reserve += kReserve[t] * me.stock[t];
    return tally_sum / tail + 0.5 * cells + reserve - shadow_cost(w);
}

double Bot::shadow_cost(const World& w) const {
    // Between plans that come out alike, the one that ends within a short dash
    // of the other cursor.
    if (!shadow_round_) return 0;
    const Seen me = observe(w, side_);
    const int d = std::max(std::abs(me.x - shadow_x_), std::abs(me.y - shadow_y_));
    return std::max(0, d - kShadowFar);
}

Plan Bot::pick() {
    size_t best = 0;
    for (size_t i = 1; i < candidates_.size(); ++i)
        if (candidates_[i].score > candidates_[best].score) best = i;
    if (settings_.error_percent && random_below(100) < settings_.error_percent)
        best = static_cast<size_t>(random_below(static_cast<int>(candidates_.size())));
    if (best == 0) return Plan{}; // keep what is in hand
    return candidates_[best].plan;
}

} // namespace cellduel::bot
