#include "beginner.h"

#include "bot.h"

#include <algorithm>
#include <cstdlib>

namespace cellduel::bot {
namespace {

constexpr int kLeft = 90, kTop = 30, kSize = 140;
constexpr int kVask = 0, kBomb = 1;
// How long a beginner thinks between two actions, in frames (about 0.5 to 1.5 s).
constexpr int kThinkLeast = 18, kThinkMost = 52;
// How far off its mines land, and how far it strays for a trail.
constexpr int kMineNear = 4, kTrailStray = 24;

int clamp_x(int x) {
    return std::clamp(x, kLeft + 2, kLeft + kSize - 3);
}
int clamp_y(int y) {
    return std::clamp(y, kTop + 2, kTop + kSize - 3);
}

} // namespace

uint32_t Beginner::random() {
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}

void Beginner::choose(const World& game) {
    const Seen me = observe(game, side_), them = observe(game, 1 - side_);
    const int roll = random_below(10);
    if (me.stock[kVask] > 0 && roll < 4) {
        // A trail somewhere about here.
        tool_ = kVask;
        target_x_ = me.x + random_below(2 * kTrailStray + 1) - kTrailStray;
        target_y_ = me.y + random_below(2 * kTrailStray + 1) - kTrailStray;
    } else if (me.stock[kBomb] > 0 && roll < 8) {
        // A mine near the other side: by some of its cells, seen at a glance
        // (a few looks at the arena), or by its cursor when none is seen.
        tool_ = kBomb;
        int x = them.x, y = them.y;
        const uint8_t* field = arena_pixels(game);
        const uint8_t other = static_cast<uint8_t>(2 - side_);
        for (int look = 0; look < 200; ++look) {
            const int lx = kLeft + random_below(kSize), ly = kTop + random_below(kSize);
            if (field[ly * 320 + lx] == other) {
                x = lx;
                y = ly;
                break;
            }
        }
        target_x_ = x + random_below(2 * kMineNear + 1) - kMineNear;
        target_y_ = y + random_below(2 * kMineNear + 1) - kMineNear;
    } else {
        // A look round the arena.
        tool_ = -1;
        target_x_ = kLeft + random_below(kSize);
        target_y_ = kTop + random_below(kSize);
    }
    target_x_ = clamp_x(target_x_);
    target_y_ = clamp_y(target_y_);
    doing_ = Doing::walk;
}

std::vector<uint8_t> Beginner::next_frame(const World& game) {
    std::vector<uint8_t> out;
    if (!in_play(game)) return out;
    key_bytes(side_, sent_, keys(game), out);
    return out;
}

uint8_t Beginner::keys(const World& game) {
    if (!in_play(game)) return 0;
    if (!seeded_) {
        rng_ = 0xD1B54A32D192ED03ull * (uint64_t{start_tick(game)} + 7) ^ (uint64_t(side_) << 60);
        wait_ = kThinkLeast + random_below(kThinkMost - kThinkLeast + 1);
        seeded_ = true;
    }
    const Seen me = observe(game, side_);
    uint8_t want = 0;
    switch (doing_) {
    case Doing::think: {
        // Thinking, the cursor drifts about where it is.
        if (drift_x_ < 0 || (std::abs(drift_x_ - me.x) < 2 && std::abs(drift_y_ - me.y) < 2)) {
            drift_x_ = clamp_x(me.x + random_below(33) - 16);
            drift_y_ = clamp_y(me.y + random_below(33) - 16);
        }
        const int dx = drift_x_ - me.x, dy = drift_y_ - me.y;
        if (dx >= 2) want |= kRightBit;
        if (dx <= -2) want |= kLeftBit;
        if (dy >= 2) want |= kDownBit;
        if (dy <= -2) want |= kUpBit;
        if (--wait_ <= 0) choose(game);
        break;
    }
    case Doing::walk: {
        const int dx = target_x_ - me.x, dy = target_y_ - me.y;
        if (dx >= 2) want |= kRightBit;
        if (dx <= -2) want |= kLeftBit;
        if (dy >= 2) want |= kDownBit;
        if (dy <= -2) want |= kUpBit;
        if (want == 0) doing_ = tool_ < 0 ? Doing::think : Doing::select;
        if (want == 0 && tool_ < 0)
            wait_ = kThinkLeast + random_below(kThinkMost - kThinkLeast + 1);
        break;
    }
    case Doing::select:
        // One press of the step key at a time, let go in between.
        if (me.stock[tool_] <= 0) {
            doing_ = Doing::think;
            wait_ = kThinkLeast;
        } else if (me.tool % 4 == tool_) {
            doing_ = Doing::use;
        } else if (!(held_ & kStepBit)) {
            want |= kStepBit;
        }
        break;
    case Doing::use:
        // One press of the use key, then a pause to see what it did.
        if (!(held_ & kUseBit)) {
            want |= kUseBit;
        } else {
            doing_ = Doing::think;
            wait_ = kThinkLeast + random_below(kThinkMost - kThinkLeast + 1);
        }
        break;
    }
    held_ = want;
    return want;
}

} // namespace cellduel::bot
