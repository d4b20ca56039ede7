// The tables and row passes behind step_generation (see arena.cpp for the
// method). The game's own: outside game/, only the differential test of the
// generation (tests/generation_diff_test.cpp) and the benchmarks, which time
// each kind of pass (step_generation_with), look inside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cellduel {
struct Game;
class Host;
} // namespace cellduel

namespace cellduel::arena_rows {

inline constexpr int kCells = 140;  // cells in an arena row, columns 90..229
inline constexpr int kGroups = 9;   // groups of 16 cells; the last one has 12
inline constexpr int kPadded = 144; // kGroups * 16

// What a visit leaves in a cell. "Kept" cells keep their value; "taken" cells
// were assigned to a player and count in the tally. The class of a state (what
// the next cell east sees as its west neighbour) is 0 empty, 1..3 a player,
// 4 poison, 5 anything else.
enum State : int {
    kEmpty,
    kKept1,
    kKept2,
    kKept3,
    kPoison,
    kKeptOther, // a kept mine or background pixel
    kTaken1,
    kTaken2,
    kTaken3,
    kBlast, // a mine went off
    kStates
};

constexpr int class_of_state(int state) {
    return state <= kKeptOther ? state : state <= kTaken3 ? state - kKeptOther : 0;
}

// Each state has a 6-bit field in a cell's 64-bit step word, at these bit
// positions; the field for state s holds the position of the state the cell
// ends in when its west neighbour ended in s. So one shift walks the row:
// place = step_word >> place. The positions differ in their low four bits,
// which is all the write pass looks at.
inline constexpr std::array<int, kStates> kPlace{0, 6, 12, 18, 24, 30, 36, 42, 49, 55};

// The player with most neighbours among players[1..3]; ties go to the lower
// number, and with none at all it is player 1.
constexpr int majority(const std::array<int, 4>& players) {
    int owner = 1;
    if (players[2] > players[owner]) owner = 2;
    if (players[3] > players[owner]) owner = 3;
    return owner;
}

// The five rules for one cell. cell_class: 0..4 its value, 5 a mine, 6 anything
// else; occupied and poison count all eight neighbours, players[p] the
// neighbours of player p.
constexpr int visit(int cell_class, int occupied, bool poison, const std::array<int, 4>& players) {
    if (cell_class == 5 && occupied >= 1) return kBlast;
    if (poison && cell_class != 0) return kPoison;
    if (occupied == 1 || occupied >= 4) return kEmpty;
    if (occupied == 3 && cell_class != 4) return kKeptOther + majority(players);
    return cell_class <= 4 ? cell_class : kKeptOther;
}

// A cell's key sums up itself and its seven neighbours other than the west
// one: key = 32 * cell class + 16 * (a poison neighbour) + shape, where the
// shape tells the occupied count of the seven and, where the west neighbour
// can still make it three, which players they are:
//   0: none occupied, 1: one, 2: four or more,
//   3..5: three, of which player (shape - 2) has most (ties to the lower),
//   6..15: two, with the players among them as in kPairs[shape - 6].
inline constexpr std::array<std::array<int, 4>, 10> kPairs{{{0, 0, 0, 0},
                                                            {0, 1, 0, 0},
                                                            {0, 0, 1, 0},
                                                            {0, 0, 0, 1},
                                                            {0, 2, 0, 0},
                                                            {0, 1, 1, 0},
                                                            {0, 1, 0, 1},
                                                            {0, 0, 2, 0},
                                                            {0, 0, 1, 1},
                                                            {0, 0, 0, 2}}};

// The portable key pass adds up two weights over the seven neighbours, one
// byte each: occupancy (1 for occupied, 9 for poison, so bits 0..2 count the
// occupied and bits 3..5 the poison ones) and players (1, 4, 13 for players
// 1, 2, 3). The players' sum mod 32 tells apart every pair of players, and it
// tells the majority of up to three players.
inline constexpr std::array<int, 6> kOccupiedWeight{0, 1, 1, 1, 9, 1}; // by min(value, 5)
inline constexpr std::array<int, 6> kPlayerWeight{0, 1, 4, 13, 0, 0};

constexpr int player_sum(const std::array<int, 4>& players) {
    return (players[1] * kPlayerWeight[1] + players[2] * kPlayerWeight[2] +
            players[3] * kPlayerWeight[3]) %
           32;
}

// By the players' sum mod 32: the shape of two occupied (low nibble) and of
// three occupied (high nibble), 0 where no such players add up to it.
constexpr std::array<uint8_t, 32> make_shape_by_sum() {
    std::array<uint8_t, 32> table{};
    for (int i = 0; i < 10; ++i) table[player_sum(kPairs[i])] |= static_cast<uint8_t>(6 + i);
    for (int a1 = 0; a1 <= 3; ++a1)
        for (int a2 = 0; a1 + a2 <= 3; ++a2)
            for (int a3 = 0; a1 + a2 + a3 <= 3; ++a3) {
                const std::array<int, 4> players{0, a1, a2, a3};
                table[player_sum(players)] |= static_cast<uint8_t>((2 + majority(players)) << 4);
            }
    return table;
}
inline constexpr std::array<uint8_t, 32> kShapeBySum = make_shape_by_sum();

// The sums must tell the cases apart; checked here once and for all.
constexpr bool shape_sums_are_sound() {
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < i; ++j)
            if (player_sum(kPairs[i]) == player_sum(kPairs[j])) return false;
    for (int a1 = 0; a1 <= 3; ++a1)
        for (int a2 = 0; a1 + a2 <= 3; ++a2)
            for (int a3 = 0; a1 + a2 + a3 <= 3; ++a3) {
                const std::array<int, 4> players{0, a1, a2, a3};
                if ((kShapeBySum[player_sum(players)] >> 4) != 2 + majority(players)) return false;
            }
    return true;
}
static_assert(shape_sums_are_sound());

// Shape by occupied count (0..7), for the counts that need no players.
inline constexpr std::array<uint8_t, 8> kShapeByCount{0, 1, 0, 0, 2, 2, 2, 2};

// Shape from the two sums: occupied count * 32 + players' sum mod 32.
constexpr std::array<uint8_t, 256> make_shape() {
    std::array<uint8_t, 256> table{};
    for (int occupied = 0; occupied < 8; ++occupied)
        for (int sum = 0; sum < 32; ++sum)
            table[occupied * 32 + sum] =
                static_cast<uint8_t>(occupied == 2   ? kShapeBySum[sum] & 15
                                     : occupied == 3 ? kShapeBySum[sum] >> 4
                                                     : kShapeByCount[occupied]);
    return table;
}
inline constexpr std::array<uint8_t, 256> kShape = make_shape();

// The vector key pass packs both sums in one byte: each occupied neighbour
// adds 1 (bits 0..2 count them) and each player's cell adds 8 times its
// player weight, so bits 3..7 hold the players' sum mod 32 by themselves.
// Poison is tracked apart, as a flag.
inline constexpr std::array<uint8_t, 16> kPackedWeight{0, 1 + 8 * 1, 1 + 8 * 4, 1 + 8 * 13, 1, 1};
static_assert(kPlayerWeight[1] == 1 && kPlayerWeight[2] == 4 && kPlayerWeight[3] == 13);
// Shape by the players' sum mod 32, for two occupied and for three occupied.
constexpr std::array<uint8_t, 32> make_shape_of_sum(int occupied) {
    std::array<uint8_t, 32> table{};
    for (int sum = 0; sum < 32; ++sum) table[sum] = kShape[occupied * 32 + sum];
    return table;
}
inline constexpr std::array<uint8_t, 32> kPairShape = make_shape_of_sum(2);
inline constexpr std::array<uint8_t, 32> kTrioShape = make_shape_of_sum(3);

// Both weights of a byte value in one 16-bit word (occupancy low, players high).
constexpr std::array<uint16_t, 256> make_weights() {
    std::array<uint16_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const int c = v < 5 ? v : 5;
        table[v] = static_cast<uint16_t>(kOccupiedWeight[c] | kPlayerWeight[c] << 8);
    }
    return table;
}
inline constexpr std::array<uint16_t, 256> kWeights = make_weights();

// The key part of the cell's own value, by min(value, 7).
inline constexpr std::array<uint8_t, 8> kCellKey{0, 32, 64, 96, 128, 160, 192, 192};

// A key whose cell is empty and whose seven neighbours cannot make it three
// stays empty whatever its west neighbour: such cells are "quiet".
constexpr bool quiet(int key) {
    return (key & ~16) <= 2;
}

// The step word of a key: for every state of the west neighbour, where the cell ends.
constexpr uint64_t make_step_word(int key) {
    const int cell_class = key >> 5;
    const bool poison = (key >> 4) & 1;
    const int shape = key & 15;
    int occupied = 0;
    std::array<int, 4> players{};
    if (shape <= 2) {
        occupied = shape == 2 ? 4 : shape;
    } else if (shape <= 5) {
        occupied = 3;
        players[shape - 2] = 1;
    } else {
        occupied = 2;
        players = kPairs[shape - 6];
    }
    uint64_t word = 0;
    for (int west = 0; west < kBlast; ++west) {
        const int w = class_of_state(west);
        std::array<int, 4> all = players;
        if (w >= 1 && w <= 3) ++all[w];
        const int state = visit(cell_class, occupied + (w != 0), poison || w == 4, all);
        word |= static_cast<uint64_t>(kPlace[state]) << kPlace[west];
    }
    return word;
}

constexpr std::array<uint64_t, 256> make_step_words() {
    std::array<uint64_t, 256> table{};
    for (int key = 0; key < 224; ++key) table[key] = make_step_word(key);
    return table;
}
inline constexpr std::array<uint64_t, 256> kStepWord = make_step_words();
constexpr bool quiet_keys_stay_empty() {
    for (int key = 0; key < 256; ++key)
        if (quiet(key) && kStepWord[key] != 0) return false;
    return true;
}
static_assert(quiet_keys_stay_empty());

// The numbers of the distinct step words, by key.
struct StepClasses {
    int count = 0;
    std::array<uint8_t, 256> of_key{};
    std::array<uint64_t, 256> word{};
};
constexpr StepClasses make_step_classes() {
    StepClasses c;
    for (int key = 0; key < 256; ++key) {
        int found = -1;
        for (int i = 0; i < c.count && found < 0; ++i)
            if (c.word[static_cast<std::size_t>(i)] == kStepWord[static_cast<std::size_t>(key)])
                found = i;
        if (found < 0) {
            found = c.count++;
            c.word[static_cast<std::size_t>(found)] = kStepWord[static_cast<std::size_t>(key)];
        }
        c.of_key[static_cast<std::size_t>(key)] = static_cast<uint8_t>(found);
    }
    return c;
}
inline constexpr StepClasses kStepClasses = make_step_classes();
inline constexpr int kClassCount = kStepClasses.count;
// The walk takes two cells a step: the step word of a key is a map from the
// west neighbour's end state to the cell's, many keys share one map, and the
// map of two cells in a row is one word of kPairWords, by the two maps'
// numbers: class * kClassCount + class of the next cell (in the wide passes
// one multiply-add of byte pairs, so the multiplier must be a signed byte).
static_assert(kClassCount <= 127);

// The map of two cells in a row: for each state west of the first, the
// place of the state the second ends in.
constexpr uint64_t compose(uint64_t first, uint64_t second) {
    uint64_t word = 0;
    for (int west = 0; west < kStates; ++west) {
        const uint64_t middle = (first >> kPlace[static_cast<std::size_t>(west)]) & 63;
        word |= ((second >> middle) & 63) << kPlace[static_cast<std::size_t>(west)];
    }
    return word;
}
struct PairWords {
    std::array<uint64_t, kClassCount * kClassCount> word{};
};
constexpr PairWords make_pair_words() {
    PairWords p;
    for (int a = 0; a < kClassCount; ++a)
        for (int b = 0; b < kClassCount; ++b)
            p.word[static_cast<std::size_t>(a * kClassCount + b)] =
                compose(kStepClasses.word[static_cast<std::size_t>(a)],
                        kStepClasses.word[static_cast<std::size_t>(b)]);
    return p;
}
alignas(64) inline constexpr PairWords kPairWords = make_pair_words();

// The write pass, by the low four bits of a state's place: the value written
// (bit 7 set for a kept mine or background pixel, which keeps the cell's own
// value), and which player the cell was taken for.
inline constexpr uint8_t kKeepOwn = 0x80;
constexpr std::array<uint8_t, 16> make_decode(bool taken) {
    std::array<uint8_t, 16> table{};
    for (int state = 0; state < kStates; ++state) {
        const int nibble = kPlace[state] & 15;
        if (taken)
            table[nibble] =
                static_cast<uint8_t>(state >= kTaken1 && state <= kTaken3 ? state - kKeptOther : 0);
        else
            table[nibble] = state == kKeptOther ? kKeepOwn
                            : state == kBlast   ? 0
                                                : static_cast<uint8_t>(class_of_state(state));
    }
    return table;
}
inline constexpr std::array<uint8_t, 16> kValueOf = make_decode(false);
inline constexpr std::array<uint8_t, 16> kTakenOf = make_decode(true);
// For counting 16 cells at a time: 1 for player 1, 16 for player 2; 1 for player 3.
constexpr std::array<uint8_t, 16> make_taken(int player_a, int player_b) {
    std::array<uint8_t, 16> table{};
    for (int i = 0; i < 16; ++i)
        table[i] = static_cast<uint8_t>((kTakenOf[i] == player_a ? 1 : 0) |
                                        (kTakenOf[i] == player_b ? 16 : 0));
    return table;
}
inline constexpr std::array<uint8_t, 16> kCountTaken12 = make_taken(1, 2);
inline constexpr std::array<uint8_t, 16> kCountTaken3 = make_taken(3, -1);

constexpr bool places_are_sound() {
    for (int i = 1; i < kStates; ++i)
        if (kPlace[i] < kPlace[i - 1] + 6) return false;
    for (int i = 0; i < kStates; ++i)
        for (int j = 0; j < i; ++j)
            if ((kPlace[i] & 15) == (kPlace[j] & 15)) return false;
    return kPlace[0] == 0 && kPlace[kStates - 1] + 6 <= 64;
}
static_assert(places_are_sound());

// The row buffers: a key and the end state (its place's low byte) of every
// cell; whether each group of 16 cells may hold a busy (not quiet) one; and
// whether the row may hold a mine. "May": the passes are free to say yes
// where the answer is no, which costs time but changes nothing.
struct RowScan {
    alignas(16) uint8_t key[kPadded];
    alignas(16) uint8_t state[kPadded];
    bool busy[kGroups];
    bool mines;
};

// One generation over the arena rows of the game's frame buffer, with the
// portable passes or (x86-64 with AVX2, or WebAssembly with SIMD) the vector
// ones. Tallies must be zero on entry; mines go off through detonate,
// presenting through `host`.
void step_rows_portable(Game& game, Host& host);
#if defined(__x86_64__)
// The vector passes, and what calls them, are compiled for this target only.
#define CELLDUEL_VECTOR_ROWS 1
#define CELLDUEL_VECTOR_TARGET [[gnu::target("avx2,bmi2,popcnt")]]
#elif defined(__wasm_simd128__)
// A module built with SIMD runs only where the engine has it: no check needed.
#define CELLDUEL_VECTOR_ROWS 1
#define CELLDUEL_VECTOR_TARGET
#endif
#ifdef CELLDUEL_VECTOR_ROWS
bool vector_supported();
void step_rows_vector(Game& game, Host& host);
#endif

#if defined(__x86_64__)
// The wide passes: 64 cells at a time with AVX-512 (F, BW, VL, VBMI), and a
// walk that takes two cells a step (arena_wide.cpp). Run only where the CPU has them.
#define CELLDUEL_WIDE_ROWS 1
#define CELLDUEL_WIDE_TARGET [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2,popcnt")]]
bool wide_supported();
void step_rows_wide(Game& game, Host& host);
#endif

// The ways through a generation, all giving the same bytes: the portable
// passes, the vector ones (AVX2, or WebAssembly SIMD) and the wide ones (AVX-512).
enum class Rows { portable, vector, wide };
inline constexpr Rows kAllRows[] = {Rows::portable, Rows::vector, Rows::wide};
const char* rows_name(Rows rows);
// Whether this build and this CPU can run them (settled once: it is the CPU's).
bool rows_supported(Rows rows);
// The fastest of them here: what step_generation uses.
Rows best_rows();

// Whether the vector passes run here (the state hash takes its AVX2 path then).
bool vector_rows();
// step_generation with the given passes, or the best of those below them
// where they cannot run here; tests and benchmarks check and time each.
void step_generation_with(Game& game, Host& host, Rows rows);

} // namespace cellduel::arena_rows
