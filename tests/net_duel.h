// Two network sessions in one process, over a seeded lossy link on the link's
// own clock, and a small game to play with them; both players' keys come from
// seeded generators. Used by the network tests with a toy game and the real one.
#pragma once

#include "lossy_link.h"
#include "rollback.h"
#include "session.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace cellduel::testing {

// Keys held for a few frames at a time, changing at random: what a player does.
class KeyPlayer {
  public:
    explicit KeyPlayer(uint32_t seed, uint8_t mask = net::input_bit::all & ~net::input_bit::escape)
        : random(seed), keys(mask) {}
    uint8_t next() {
        if (hold == 0) {
            held = static_cast<uint8_t>(random() & keys);
            hold = 1 + random() % 12;
        }
        --hold;
        return held;
    }

  private:
    std::mt19937 random;
    uint8_t keys;
    uint8_t held = 0;
    uint32_t hold = 0;
};

// A game small enough to check rollback with: a state that mixes every input
// of every frame, over after `length` frames or when either player's escape bit is seen.
class ToyGame : public net::RollbackGame {
  public:
    struct State {
        uint64_t mix = 0x1234;
        uint32_t frame = 0;
        bool over = false;
        std::array<uint8_t, 32> cells{};
        bool operator==(const State&) const = default;
    };
    explicit ToyGame(uint32_t length) : frames(length) {}
    void save(int slot) override { slots[slot] = now; }
    void load(int slot) override { now = slots[slot]; }
    uint64_t checksum(int slot) override { return hash(slots[slot]); }
    bool advance(uint8_t p1, uint8_t p2, bool live) override {
        if (now.over) return false;
        now.mix = (now.mix ^ (p1 * 131u + p2 * 7u + 1)) * 0x100000001b3ull;
        now.cells[now.frame % 32] = static_cast<uint8_t>(now.mix >> 56);
        ++now.frame;
        if (live)
            ++shown;
        else
            ++silent;
        if (now.frame >= frames || ((p1 | p2) & net::input_bit::escape)) now.over = true;
        return !now.over;
    }
    std::vector<uint8_t> serialize(int slot) override {
        const auto* p = reinterpret_cast<const uint8_t*>(&slots[slot]);
        return {p, p + sizeof(State)};
    }
    bool deserialize(std::span<const uint8_t> bytes, int slot) override {
        if (bytes.size() != sizeof(State)) return false;
        std::memcpy(&slots[slot], bytes.data(), sizeof(State));
        return true;
    }
    void flip_state_bit() override { now.mix ^= 1ull << 17; }

    static uint64_t hash(const State& s) {
        uint64_t h = s.mix ^ (uint64_t{s.frame} << 32) ^ s.over;
        for (uint8_t c : s.cells) h = (h ^ c) * 0x100000001b3ull;
        return h;
    }
    State now;
    std::array<State, net::Rollback::kSlots> slots{};
    uint32_t frames;
    uint64_t shown = 0, silent = 0;
};

// The confirmed hashes an offline playback of the merged inputs gives.
inline std::vector<uint64_t> toy_playback(uint32_t length, const std::vector<uint8_t>& p1,
                                          const std::vector<uint8_t>& p2, size_t frames) {
    ToyGame game(length);
    std::vector<uint64_t> hashes;
    for (size_t f = 0; f < frames; ++f) {
        game.advance(p1[f], p2[f], false);
        hashes.push_back(ToyGame::hash(game.now));
    }
    return hashes;
}

struct DuelConfig {
    net::LinkConfig link;
    net::SessionConfig host;
    net::SessionConfig joiner;
    uint32_t max_ticks = 20000;
};

// Runs the two sessions tick by tick (1000/fps ms each) until both have
// ended or failed, or max_ticks. `games[i]` makes side i's game once both are
// ready; `keys[i]` gives side i's keys each tick; `each_tick` (if set) runs
// after every tick with the tick number.
struct Duel {
    explicit Duel(const DuelConfig& c)
        : config(c), link(c.link), sides{net::Session(link.end(0), c.host),
                                         net::Session(link.end(1), c.joiner)} {}

    void run(const std::function<std::unique_ptr<net::RollbackGame>(int)>& make_game,
             const std::function<uint8_t(int, uint32_t)>& keys,
             const std::function<void(uint32_t)>& each_tick = {}) {
        const double frame_ms = 1000.0 / 35.0;
        for (tick = 0; tick < config.max_ticks; ++tick) {
            const auto now = static_cast<uint64_t>(tick * frame_ms);
            link.advance_to(now);
            bool all_done = true;
            for (int i = 0; i < 2; ++i) {
                net::Session& s = sides[i];
                // A side stopped (as by SIGSTOP) neither reads nor sends.
                if (tick >= frozen[i].first && tick < frozen[i].second) {
                    all_done = false;
                    continue;
                }
                s.poll(now);
                if (s.phase() == net::Phase::title && !s.local_ready()) s.press_ready();
                if (s.ready_to_start()) {
                    games[i] = make_game(i);
                    s.start(*games[i]);
                }
                if (s.tick(now, keys(i, tick))) ++frames_shown[i];
                for (const std::string& line : s.log()) log[i].push_back(line);
                s.log().clear();
                all_done &= s.phase() == net::Phase::ended || s.phase() == net::Phase::failed;
            }
            if (each_tick) each_tick(tick);
            if (all_done) break;
        }
    }

    DuelConfig config;
    net::LossyLink link;
    std::array<net::Session, 2> sides;
    std::array<std::unique_ptr<net::RollbackGame>, 2> games;
    std::array<std::vector<std::string>, 2> log;
    std::array<uint64_t, 2> frames_shown{};
    // Ticks [first, second) in which side i is stopped.
    std::array<std::pair<uint32_t, uint32_t>, 2> frozen{};
    uint32_t tick = 0;
};

// A duel of the toy game over the in-process link: its seed, loss, delay and jitter.
inline DuelConfig duel_config(uint32_t seed, double loss, uint32_t delay, uint32_t jitter) {
    DuelConfig c;
    c.link = {seed, loss, delay, jitter};
    c.host.host = true;
    c.host.version = c.joiner.version = "test";
    c.host.picture_crcs = c.joiner.picture_crcs = {1, 2};
    c.joiner.host = false;
    return c;
}

inline std::unique_ptr<net::RollbackGame> toy(int, uint32_t length) {
    return std::make_unique<ToyGame>(length);
}

} // namespace cellduel::testing
