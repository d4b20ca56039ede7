/*
 * Supplies one side's key bytes for a frame, from whichever source its seat names. make_controller
 * picks the object, and its next_frame appends to a list that both sides may share. RandomKeys and
 * ScriptKeys keep their own position between calls, so a controller serves one game, called once a
 * frame. Scripts are written with player 1's keys and pass through byte_for_side on their way out.
 */
#include "controller.h"

#include "beginner.h"
#include "bindings.h"
#include "bot.h"

#include <algorithm>

namespace cellduel::bot {
namespace {

class Idle : public Controller {
  public:
    void next_frame(const World&, std::vector<uint8_t>&) override {}
};

// Presses random keys of its side: each frame every key of the six changes
// state with a chance of one in eight.
class RandomKeys : public Controller {
  public:
    explicit RandomKeys(int side) : side_(side) {}
    void next_frame(const World& game, std::vector<uint8_t>& out) override {
        if (!seeded_) {
            // The shift leaves bit 0 free for the side, so two random players in one game draw
            // different numbers: tick 5 gives 10 for side 0 and 11 for side 1 before the constant
            // is mixed in.
            state_ = 0x2545F4914F6CDD1Dull ^ (uint64_t{start_tick(game)} << 1) ^ uint64_t(side_);
            seeded_ = true;
        }
        uint8_t want = held_;
        for (int i = 0; i < 6; ++i) {
            state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
            // Bits 33 to 35 are taken because the low bits of such a generator repeat after a few
            // steps.
            if (((state_ >> 33) & 7) == 0) want ^= static_cast<uint8_t>(1u << i);
        }
        key_bytes(side_, held_, want, out);
    }

  private:
    int side_;
    uint64_t state_ = 0;
    bool seeded_ = false;
    uint8_t held_ = 0;
};

// A script's frame events, on one side's keys.
class ScriptKeys : public Controller {
  public:
    ScriptKeys(const FrameEvents& script, int side) : script_(script), side_(side) {}
    void next_frame(const World& game, std::vector<uint8_t>& out) override {
        const uint64_t frame = next_frame_number(game);
        // Events must be in frame order. With frames 3, 3 and 7 and a next frame of 5, both 3s go
        // out and 7 waits.
        while (next_ < script_.size() && script_[next_].frame <= frame)
            out.push_back(byte_for_side(script_[next_++].byte, side_));
    }

  private:
    // Not a copy: the events, and so the seat or caller that owns them, must outlive this
    // controller.
    const FrameEvents& script_;
    int side_;
    size_t next_ = 0;
};

class ScriptedBeginner : public Controller {
  public:
    explicit ScriptedBeginner(int side) : beginner_(side) {}
    void next_frame(const World& game, std::vector<uint8_t>& out) override {
        const std::vector<uint8_t> bytes = beginner_.next_frame(game);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

  private:
    Beginner beginner_;
};

class Computer : public Controller {
  public:
    Computer(int side, int level) : bot_(side, level) {}
    void next_frame(const World& game, std::vector<uint8_t>& out) override {
        const std::vector<uint8_t> bytes = bot_.next_frame(game);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

  private:
    Bot bot_;
};

} // namespace

uint8_t byte_for_side(uint8_t byte, int side) {
    if (side == 0) return byte;
    // The top bit marks a release and is put back after the lookup, so a release of player 1's
    // third key becomes a release of player 2's third key.
    const uint8_t code = byte & 0x7F, release = byte & 0x80;
    const auto a = kPlayerKeys[0].codes(), b = kPlayerKeys[1].codes();
    for (int i = 0; i < 6; ++i)
        if (code == a[i]) return static_cast<uint8_t>(b[i] | release);
    return byte;
}

bool drives_side(const FrameEvents& events, int side) {
    const auto codes = kPlayerKeys[side].codes();
    for (const auto& e : events)
        if (std::find(codes.begin(), codes.end(), e.byte & 0x7F) != codes.end()) return true;
    return false;
}

std::unique_ptr<Controller> make_controller(const Seat& seat, int side, const FrameEvents* script) {
    switch (seat.kind) {
    case Seat::Kind::human:
        return nullptr;
    case Seat::Kind::cpu:
        return std::make_unique<Computer>(side, seat.level);
    case Seat::Kind::idle:
        return std::make_unique<Idle>();
    case Seat::Kind::random:
        return std::make_unique<RandomKeys>(side);
    case Seat::Kind::beginner:
        return std::make_unique<ScriptedBeginner>(side);
    case Seat::Kind::script:
        if (seat.script_keys) script = seat.script_keys.get();
        // A script seat without events presses nothing. Null would mean a human.
        if (!script) return std::make_unique<Idle>();
        return std::make_unique<ScriptKeys>(*script, side);
    }
    return nullptr;
}

} // namespace cellduel::bot
