// The game's generation against the plain one in bench/, side by side over
// many generations of many kinds of arenas: every byte of the frame buffer,
// every tally and every frame that an explosion presents must agree, for
// every set of passes that the CPU runs (portable, vector, wide).
#include "fixture.h"

#include "arena.h"
#include "arena_rows.h"
#include "arenas.h"
#include "baseline.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace cellduel {
namespace {

// A small generator of the test's own (xorshift64*).
struct Dice {
    uint64_t state;
    uint32_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 2685821657736338717ull) >> 32);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Keeps every presented frame and the tallies as they stand at that moment;
// or, given the frames of another run, compares each frame with the one that
// run presented at the same point and notes the first difference.
class Recorder : public Host {
  public:
    static constexpr std::size_t kRecordBytes = pc::kScreenBytes + 6;

    uint32_t read_clock(const Game&) override { return 0; }
    void hand_off(Game& game, HandOff point) override {
        if (point != HandOff::present_end) return;
        if (frames == static_cast<int>(kept.size())) kept.emplace_back(kRecordBytes);
        std::vector<uint8_t>& record = kept[static_cast<std::size_t>(frames)];
        std::memcpy(record.data(), game.pc.screen, pc::kScreenBytes);
        for (int p = 1; p <= 3; ++p) {
            record[pc::kScreenBytes + 2 * p - 2] = static_cast<uint8_t>(tallies[p]);
            record[pc::kScreenBytes + 2 * p - 1] = static_cast<uint8_t>(tallies[p] >> 8);
        }
        if (expected && difference.empty()) {
            if (frames >= expected->frames) {
                difference = "more frames presented than expected";
            } else if (record != expected->kept[static_cast<std::size_t>(frames)]) {
                const std::vector<uint8_t>& want = expected->kept[static_cast<std::size_t>(frames)];
                std::size_t i = 0;
                while (record[i] == want[i]) ++i;
                difference = "presented frame " + std::to_string(frames) + " differs " +
                             (i < pc::kScreenBytes ? "first at x " + std::to_string(i % 320) +
                                                         ", y " + std::to_string(i / 320)
                                                   : std::string("in the tallies shown with it"));
            }
        }
        ++frames;
    }
    void start(const uint16_t* watched, const Recorder* compare_with) {
        tallies = watched;
        expected = compare_with;
        frames = 0;
        difference.clear();
    }

    const uint16_t* tallies = nullptr;
    const Recorder* expected = nullptr;
    std::vector<std::vector<uint8_t>> kept; // the first `frames` are this run's
    int frames = 0;
    std::string difference;
};

// What an arena is made of, in parts per thousand of its cells (the rest,
// "other", are values 6..255), and what lies around it.
enum class Ring { kZeros, kBackground, kPlayers, kPoison, kAnyByte };
enum class Layout { kEverywhere, kRowBands, kColumnBands, kAnyByte };
struct Kind {
    const char* name;
    int empty, player1, player2, player3, poison, mine; // per mille
    Ring ring;
    Layout layout;
    int drops; // cells dropped between generations, as players' tools would
};

uint8_t draw_cell(const Kind& kind, Dice& dice) {
    int roll = dice.below(1000);
    const int weights[] = {kind.empty,   kind.player1, kind.player2,
                           kind.player3, kind.poison,  kind.mine};
    for (int v = 0; v < 6; ++v) {
        if (roll < weights[v]) return static_cast<uint8_t>(v);
        roll -= weights[v];
    }
    return static_cast<uint8_t>(6 + dice.below(250));
}

uint8_t draw_ring(Ring ring, Dice& dice) {
    switch (ring) {
    case Ring::kZeros:
        return 0;
    case Ring::kBackground:
        return static_cast<uint8_t>(6 + dice.below(250));
    case Ring::kPlayers:
        return static_cast<uint8_t>(dice.below(4)); // some gaps
    case Ring::kPoison:
        return dice.below(3) ? 4 : 0;
    case Ring::kAnyByte:
        break;
    }
    return static_cast<uint8_t>(dice.below(256));
}

bool in_ring_or_arena(int x, int y) {
    return x >= 89 && x <= 230 && y >= 29 && y <= 170;
}
bool in_arena(int x, int y) {
    return x >= 90 && x <= 229 && y >= 30 && y <= 169;
}

void make_field(uint8_t* field, const Kind& kind, Dice& dice) {
    std::memset(field, 0, kFrameBufferBytes);
    // Bands of noise with empty stretches between them, across rows or along them.
    bool noisy = true;
    int band_left = 0;
    for (int y = 0; y < 200; ++y) {
        if (kind.layout == Layout::kRowBands && in_arena(90, y) && --band_left <= 0) {
            noisy = !noisy;
            band_left = 1 + dice.below(noisy ? 4 : 12);
        }
        bool noisy_run = true;
        int run_left = 0;
        for (int x = 0; x < 320; ++x) {
            uint8_t& cell = field[y * 320 + x];
            if (kind.layout == Layout::kAnyByte) {
                cell = static_cast<uint8_t>(dice.below(256));
            } else if (!in_ring_or_arena(x, y)) {
                cell = static_cast<uint8_t>(16 + (x * 7 + y * 3) % 200); // the picture around
            } else if (!in_arena(x, y)) {
                cell = draw_ring(kind.ring, dice);
            } else {
                if (kind.layout == Layout::kColumnBands && --run_left <= 0) {
                    noisy_run = !noisy_run;
                    run_left = 1 + dice.below(noisy_run ? 10 : 40);
                }
                const bool quiet = (kind.layout == Layout::kRowBands && !noisy) ||
                                   (kind.layout == Layout::kColumnBands && !noisy_run);
                cell = quiet ? 0 : draw_cell(kind, dice);
            }
        }
    }
    field[64000] = 0x5A; // the spare byte is never touched
}

// Between generations: a few cells dropped anywhere in the arena, and now and
// then a blob, as cursors and tools would leave them.
void drop_cells(uint8_t* field, const Kind& kind, Dice& dice) {
    for (int i = 0; i < kind.drops; ++i) {
        const int x = 90 + dice.below(140), y = 30 + dice.below(140);
        field[y * 320 + x] = draw_cell(kind, dice);
    }
    if (kind.drops && dice.below(4) == 0) {
        const int cx = 92 + dice.below(136), cy = 32 + dice.below(136);
        const auto who = static_cast<uint8_t>(1 + dice.below(3));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dice.below(2)) field[(cy + dy) * 320 + cx + dx] = who;
    }
}

class GenerationDiffTest : public testing::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Every set of passes that this CPU runs; the others are named as skipped.
        for (arena_rows::Rows rows : arena_rows::kAllRows)
            if (arena_rows::rows_supported(rows)) paths.push_back(rows);
    }
    static void SetUpTestSuite() {
        for (arena_rows::Rows rows : arena_rows::kAllRows)
            if (!arena_rows::rows_supported(rows))
                std::printf("skipped: the %s passes, which this build or CPU does not run\n",
                            arena_rows::rows_name(rows));
    }

    // One generation of the plain kind, then of the game's with each set of
    // passes from the same start; leaves the plain result in the frame buffer.
    // Returns a description of the first difference, or "".
    std::string generation_differs() {
        start.assign(frame_buffer, frame_buffer + kFrameBufferBytes);
        uint16_t plain_tallies[4] = {0, 0, 0, 0};
        plain.start(plain_tallies, nullptr);
        baseline::step_generation(game, plain, plain_tallies);
        result.assign(frame_buffer, frame_buffer + kFrameBufferBytes);
        std::string difference;
        for (arena_rows::Rows rows : paths) {
            std::memcpy(frame_buffer, start.data(), kFrameBufferBytes);
            tally[1] = tally[2] = tally[3] = 0xBEEF; // a generation starts them afresh
            fast.start(tally, &plain);
            arena_rows::step_generation_with(game, fast, rows);
            const std::string path = std::string(" (") + arena_rows::rows_name(rows) + " passes)";
            if (std::memcmp(frame_buffer, result.data(), kFrameBufferBytes) != 0) {
                int i = 0;
                while (frame_buffer[i] == result[static_cast<std::size_t>(i)]) ++i;
                difference = "field differs first at x " + std::to_string(i % 320) + ", y " +
                             std::to_string(i / 320) + ": " + std::to_string(result[i]) +
                             " expected, " + std::to_string(frame_buffer[i]) + " found" + path;
            }
            for (int p = 1; p <= 3 && difference.empty(); ++p)
                if (plain_tallies[p] != tally[p])
                    difference = "tally of player " + std::to_string(p) + " is " +
                                 std::to_string(tally[p]) + ", expected " +
                                 std::to_string(plain_tallies[p]) + path;
            if (difference.empty() && !fast.difference.empty()) difference = fast.difference + path;
            if (difference.empty() && plain.frames != fast.frames)
                difference = std::to_string(fast.frames) + " frames presented, " +
                             std::to_string(plain.frames) + " expected" + path;
            if (!difference.empty()) break;
        }
        std::memcpy(frame_buffer, result.data(), kFrameBufferBytes);
        explosions += plain.frames / 8;
        assignments += plain_tallies[1] + plain_tallies[2] + plain_tallies[3];
        return difference;
    }

    // Runs `generations` generations of the arena `make` fills, with drops in
    // between; returns a description of the first difference, or "".
    template <typename Make>
    std::string compare_runs(const Kind& kind, uint64_t seed, int generations, Make make) {
        Dice dice{seed * 0x9E3779B97F4A7C15ull + 7};
        make(frame_buffer, dice);
        for (int g = 0; g < generations; ++g) {
            if (g > 0) drop_cells(frame_buffer, kind, dice);
            const std::string difference = generation_differs();
            if (!difference.empty())
                return std::string(kind.name) + ", seed " + std::to_string(seed) + ", generation " +
                       std::to_string(g) + ": " + difference;
        }
        return "";
    }

    std::vector<arena_rows::Rows> paths;
    std::vector<uint8_t> start, result;
    Recorder plain, fast;
    long explosions = 0, assignments = 0;
};

// name, empty, 1, 2, 3, poison, mine per mille (the rest 6..255), ring, layout, drops
const Kind kKinds[] = {
    {"dense players", 300, 300, 300, 60, 0, 0, Ring::kBackground, Layout::kEverywhere, 40},
    {"dense, all values", 350, 180, 180, 80, 40, 10, Ring::kAnyByte, Layout::kEverywhere, 40},
    {"sparse players", 920, 30, 30, 15, 2, 1, Ring::kZeros, Layout::kEverywhere, 30},
    {"sparse, poison ring", 900, 40, 40, 10, 5, 2, Ring::kPoison, Layout::kEverywhere, 30},
    {"player ring", 700, 100, 100, 60, 10, 3, Ring::kPlayers, Layout::kEverywhere, 30},
    {"poison heavy", 500, 120, 120, 40, 200, 0, Ring::kBackground, Layout::kEverywhere, 20},
    {"minefield", 600, 100, 100, 50, 10, 20, Ring::kZeros, Layout::kEverywhere, 10},
    {"background heavy", 400, 50, 50, 20, 5, 2, Ring::kBackground, Layout::kEverywhere, 20},
    {"row bands", 500, 150, 150, 50, 20, 3, Ring::kAnyByte, Layout::kRowBands, 20},
    {"column bands", 450, 150, 150, 60, 20, 3, Ring::kBackground, Layout::kColumnBands, 20},
    {"column bands, sparse", 800, 60, 60, 30, 10, 2, Ring::kZeros, Layout::kColumnBands, 10},
    {"empty arena, background ring", 1000, 0, 0, 0, 0, 0, Ring::kBackground, Layout::kEverywhere,
     6},
    {"empty arena, player ring", 1000, 0, 0, 0, 0, 0, Ring::kPlayers, Layout::kEverywhere, 6},
    {"empty arena, poison ring", 1000, 0, 0, 0, 0, 0, Ring::kPoison, Layout::kEverywhere, 6},
    {"every byte everywhere", 0, 0, 0, 0, 0, 0, Ring::kAnyByte, Layout::kAnyByte, 60},
};

TEST_F(GenerationDiffTest, RandomArenasMatchThePlainGeneration) {
    for (const Kind& kind : kKinds)
        for (uint64_t seed = 1; seed <= 2; ++seed) {
            const int generations = kind.layout == Layout::kAnyByte ? 6 : 24;
            const std::string difference =
                compare_runs(kind, seed, generations,
                             [&](uint8_t* field, Dice& dice) { make_field(field, kind, dice); });
            ASSERT_EQ(difference, "");
        }
    // The arenas did what they are for: mines went off and cells were assigned.
    EXPECT_GT(explosions, 100);
    EXPECT_GT(assignments, 10000);
}

TEST_F(GenerationDiffTest, BenchArenasMatchThePlainGeneration) {
    using bench::Arena;
    const Kind drops{"bench", 700, 120, 120, 20, 20, 20, Ring::kBackground, Layout::kEverywhere,
                     20};
    for (Arena arena : {Arena::kEmpty, Arena::kMidGame, Arena::kDense})
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            const std::string difference =
                compare_runs(drops, seed, 20,
                             [&](uint8_t* field, Dice&) { bench::make_arena(field, arena, seed); });
            ASSERT_EQ(difference, "") << "bench arena " << static_cast<int>(arena);
        }
}

// Mines in every column, so explosions fall at each position within the row's
// groups of cells, the first and the last cell included, several in one row,
// beside one another and inside each other's discs.
TEST_F(GenerationDiffTest, MinesAtEveryColumnMatchThePlainGeneration) {
    const Kind none{"mine columns", 1000, 0, 0, 0, 0, 0, Ring::kZeros, Layout::kEverywhere, 0};
    for (int column = 0; column < 140; ++column) {
        const std::string difference =
            compare_runs(none, static_cast<uint64_t>(column), 1, [&](uint8_t* field, Dice& dice) {
                std::memset(field, 0, kFrameBufferBytes);
                const int x = 90 + column;
                const int y = 30 + dice.below(140);
                field[y * 320 + x] = 5;
                // Set off from the east or from below; a cell to the west
                // usually dies first and leaves the mine alone.
                const int trigger = dice.below(3);
                const int tx = trigger == 0 ? x - 1 : trigger == 1 ? x + 1 : x;
                const int ty = trigger == 2 ? y + 1 : y;
                field[ty * 320 + tx] = static_cast<uint8_t>(1 + dice.below(255));
                // Another mine further along the row, inside or outside the disc.
                const int other = x + 1 + dice.below(40);
                if (other <= 229) field[y * 320 + other] = 5;
                if (other + 1 <= 229) field[y * 320 + other + 1] = 2;
                // And some cells that the explosion may or may not reach.
                for (int i = 0; i < 60; ++i)
                    field[(30 + dice.below(140)) * 320 + 90 + dice.below(140)] =
                        static_cast<uint8_t>(1 + dice.below(4));
            });
        ASSERT_EQ(difference, "");
    }
    EXPECT_GT(explosions, 140);
}

} // namespace
} // namespace cellduel
