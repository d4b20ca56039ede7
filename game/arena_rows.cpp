// The row machinery of the generation (arena.cpp tells the method): the key
// pass and the write pass, one group of 16 cells at a time, in a portable form
// and in a vector form (on x86-64, run only where the CPU has AVX2; in
// WebAssembly, with its SIMD instructions); the walk; and the order in which
// a row runs them.
#include "arena_rows.h"

#include "arena.h"
#include "game.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace cellduel::arena_rows {
namespace {

// The place of the state a cell holding `value` stands for as a west neighbour.
uint64_t place_of_value(uint8_t value) {
    return static_cast<uint64_t>(kPlace[value < 5 ? value : 5]);
}

// The last cell of group g, as an index within the group.
constexpr int last_in_group(int g) {
    return g == kGroups - 1 ? kCells - 1 - 16 * g : 15;
}

template <bool kVector> struct PassesOf;

// Taken cells by player, counted in 10-bit fields of one word (a row has
// 140 cells): player p adds kTakenCount[p].
constexpr std::array<uint32_t, 4> kTakenCount{0, 1, 1 << 10, 1 << 20};

template <> struct PassesOf<false> {
    struct Counts {
        uint32_t taken = 0; // see kTakenCount
    };

    // The key pass goes along an arena row `row` (its frame-buffer row, so
    // row[90] is the first cell) a group at a time.
    struct Sweep {
        const uint8_t* row;
    };
    static Sweep start(const uint8_t* row) { return Sweep{row}; }

    // Keys, busy and mines of group g, from the row and the rows above and below.
    static void keys(Sweep& sweep, RowScan& scan, int g) {
        const uint8_t* row = sweep.row;
        const uint8_t* above = row - 320;
        const uint8_t* below = row + 320;
        const int first = 16 * g, last = first + last_in_group(g);
        // Weights of the cells above and below, column by column, then the
        // three columns around the cell and the cell east of it.
        unsigned west = kWeights[above[89 + first]] + kWeights[below[89 + first]];
        unsigned here = kWeights[above[90 + first]] + kWeights[below[90 + first]];
        for (int i = first; i <= last; ++i) {
            const int x = 90 + i;
            const unsigned east = kWeights[above[x + 1]] + kWeights[below[x + 1]];
            const unsigned sum = west + here + east + kWeights[row[x + 1]];
            const unsigned occupancy = sum & 255, players = sum >> 8;
            const uint8_t cell = row[x];
            scan.key[i] =
                static_cast<uint8_t>(kCellKey[cell < 7 ? cell : 7] | (occupancy > 7 ? 16 : 0) |
                                     kShape[(occupancy & 7) * 32 + (players & 31)]);
            west = here;
            here = east;
        }
        bool busy = false, mines = false;
        for (int i = first; i <= last; ++i) {
            busy |= !quiet(scan.key[i]);
            mines |= scan.key[i] >> 5 == 5; // cell class 5
        }
        scan.busy[g] = busy;
        scan.mines = (g > 0 && scan.mines) || mines;
    }

    // Writes cells lo..hi of group g from their end states and counts the taken ones.
    static void write(uint8_t* row, const RowScan& scan, int g, int lo, int hi, Counts& counts) {
        if (!scan.busy[g]) return; // quiet cells are empty and stay empty
        for (int i = 16 * g + lo; i <= 16 * g + hi; ++i) {
            const int nibble = scan.state[i] & 15;
            uint8_t& cell = row[90 + i];
            const uint8_t value = kValueOf[nibble];
            cell = value == kKeepOwn ? cell : value;
            counts.taken += kTakenCount[kTakenOf[nibble]];
        }
    }

    static void add_to_tally(uint16_t* tally, Counts& counts) {
        for (int p = 1; p <= 3; ++p)
            tally[p] = static_cast<uint16_t>(tally[p] + ((counts.taken >> (10 * (p - 1))) & 1023));
        counts = Counts{};
    }
};

#ifdef CELLDUEL_VECTOR_ROWS

// Everything the vector passes look up or compare with, 16 bytes a row.
struct alignas(16) VectorConstants {
    uint8_t packed_weight[16], shape_by_count[16], pair_shape[32], trio_shape[32], cell_key[16];
    uint8_t value_of[16], taken12[16], taken3[16];
    uint8_t two[16], three[16], four[16], five[16], seven[16], fifteen[16], sixteen[16];
};

constexpr VectorConstants make_vector_constants() {
    VectorConstants c{};
    for (int i = 0; i < 16; ++i) {
        c.packed_weight[i] = kPackedWeight[i];
        c.shape_by_count[i] = i < 8 ? kShapeByCount[i] : 0;
        c.cell_key[i] = i < 8 ? kCellKey[i] : 0;
        c.value_of[i] = kValueOf[i];
        c.taken12[i] = kCountTaken12[i];
        c.taken3[i] = kCountTaken3[i];
        c.two[i] = 2, c.three[i] = 3, c.four[i] = 4, c.five[i] = 5;
        c.seven[i] = 7, c.fifteen[i] = 15, c.sixteen[i] = 16;
    }
    for (int i = 0; i < 32; ++i) {
        c.pair_shape[i] = kPairShape[i];
        c.trio_shape[i] = kTrioShape[i];
    }
    return c;
}
constexpr VectorConstants kVectorConstants = make_vector_constants();

#endif

#if defined(__x86_64__)

// The constants as the passes see them: through a pointer that the compiler
// cannot follow, so that it takes them from memory as operands instead of
// building them afresh in registers inside the loop.
inline const VectorConstants& vector_constants() {
    const VectorConstants* constants = &kVectorConstants;
    asm("" : "+r"(constants));
    return *constants;
}

CELLDUEL_VECTOR_TARGET inline __m128i load(const uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
CELLDUEL_VECTOR_TARGET inline void store(uint8_t* bytes, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), v);
}

template <> struct PassesOf<true> {
    // Taken cells counted per lane, players 1 and 2 in the two nibbles of one
    // byte, player 3 in another: a row has 9 groups, so no nibble overflows.
    struct Counts {
        __m128i players12 = _mm_setzero_si128(), player3 = _mm_setzero_si128();
    };

    // The key pass goes along the row a group at a time, keeping, column by
    // column, the packed weights and poison flags of the cells above and
    // below ("column"), and the same with the cell itself added ("with_own",
    // which is what the east neighbour's column brings). Each group needs the
    // last column of the group before it and the first of the group after.
    struct Sweep {
        const uint8_t* row;
        __m128i column_before, column, with_own;
        __m128i poison_before, poison, poison_with_own;
        __m128i mines; // lanes that held a mine, over the groups so far
    };

    CELLDUEL_VECTOR_TARGET static void columns(const uint8_t* cells, __m128i& column,
                                               __m128i& with_own, __m128i& poison,
                                               __m128i& poison_with_own) {
        const VectorConstants& k = vector_constants();
        const __m128i above = load(cells - 320), below = load(cells + 320), own = load(cells);
        const __m128i weight = load(k.packed_weight), five = load(k.five), four = load(k.four);
        column = _mm_add_epi8(_mm_shuffle_epi8(weight, _mm_min_epu8(above, five)),
                              _mm_shuffle_epi8(weight, _mm_min_epu8(below, five)));
        with_own = _mm_add_epi8(column, _mm_shuffle_epi8(weight, _mm_min_epu8(own, five)));
        poison = _mm_or_si128(_mm_cmpeq_epi8(above, four), _mm_cmpeq_epi8(below, four));
        poison_with_own = _mm_or_si128(poison, _mm_cmpeq_epi8(own, four));
    }

    CELLDUEL_VECTOR_TARGET static Sweep start(const uint8_t* row) {
        Sweep sweep;
        sweep.row = row;
        __m128i unused_with_own, unused_poison;
        columns(row + 90 - 16, sweep.column_before, unused_with_own, sweep.poison_before,
                unused_poison);
        columns(row + 90, sweep.column, sweep.with_own, sweep.poison, sweep.poison_with_own);
        return sweep;
    }

    // Keys, busy and mines of group g (the next one of the sweep).
    CELLDUEL_VECTOR_TARGET static void keys(Sweep& sweep, RowScan& scan, int g) {
        const VectorConstants& k = vector_constants();
        const uint8_t* cells = sweep.row + 90 + 16 * g;
        __m128i column_after, with_own_after, poison_after, poison_with_own_after;
        columns(cells + 16, column_after, with_own_after, poison_after, poison_with_own_after);
        // West, here and east columns of every cell; the east one with its own cell.
        const __m128i packed = _mm_add_epi8(
            _mm_add_epi8(_mm_alignr_epi8(sweep.column, sweep.column_before, 15), sweep.column),
            _mm_alignr_epi8(with_own_after, sweep.with_own, 1));
        const __m128i poison = _mm_or_si128(
            _mm_or_si128(_mm_alignr_epi8(sweep.poison, sweep.poison_before, 15), sweep.poison),
            _mm_alignr_epi8(poison_with_own_after, sweep.poison_with_own, 1));
        sweep.column_before = sweep.column;
        sweep.column = column_after;
        sweep.with_own = with_own_after;
        sweep.poison_before = sweep.poison;
        sweep.poison = poison_after;
        sweep.poison_with_own = poison_with_own_after;
        if (g == 0) sweep.mines = _mm_setzero_si128();

        const __m128i count = _mm_and_si128(packed, load(k.seven));
        // The players' sum mod 32 looked up in two halves; its bit 4 (bit
        // 7 of the packed byte) picks the half.
        const __m128i sum = _mm_and_si128(_mm_srli_epi16(packed, 3), load(k.fifteen));
        const __m128i pair =
            _mm_blendv_epi8(_mm_shuffle_epi8(load(k.pair_shape), sum),
                            _mm_shuffle_epi8(load(k.pair_shape + 16), sum), packed);
        const __m128i trio =
            _mm_blendv_epi8(_mm_shuffle_epi8(load(k.trio_shape), sum),
                            _mm_shuffle_epi8(load(k.trio_shape + 16), sum), packed);
        const __m128i two = _mm_cmpeq_epi8(count, load(k.two));
        const __m128i three = _mm_cmpeq_epi8(count, load(k.three));
        __m128i shape = _mm_shuffle_epi8(load(k.shape_by_count), count);
        shape = _mm_blendv_epi8(_mm_blendv_epi8(shape, pair, two), trio, three);
        const __m128i own = load(cells);
        const __m128i key = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(load(k.cell_key), _mm_min_epu8(own, load(k.seven))),
                         _mm_and_si128(poison, load(k.sixteen))),
            shape);
        store(scan.key + 16 * g, key);
        // Quiet: empty, and not two or three occupied for the west one to make three.
        const __m128i quiet =
            _mm_andnot_si128(_mm_or_si128(two, three), _mm_cmpeq_epi8(own, _mm_setzero_si128()));
        scan.busy[g] = !_mm_testc_si128(quiet, _mm_cmpeq_epi8(quiet, quiet));
        sweep.mines = _mm_or_si128(sweep.mines, _mm_cmpeq_epi8(own, load(k.five)));
        if (g == kGroups - 1) scan.mines = !_mm_testz_si128(sweep.mines, sweep.mines);
    }

    CELLDUEL_VECTOR_TARGET static void write(uint8_t* row, const RowScan& scan, int g, int lo,
                                             int hi, Counts& counts) {
        if (!scan.busy[g]) return; // quiet cells are empty and stay empty
        const VectorConstants& k = vector_constants();
        uint8_t* cells = row + 90 + 16 * g;
        const __m128i old = load(cells);
        const __m128i nibble = _mm_and_si128(load(scan.state + 16 * g), load(k.fifteen));
        const __m128i value = _mm_shuffle_epi8(load(k.value_of), nibble);
        __m128i fresh = _mm_blendv_epi8(value, old, value); // bit 7: keep the old value
        __m128i taken12 = _mm_shuffle_epi8(load(k.taken12), nibble);
        __m128i taken3 = _mm_shuffle_epi8(load(k.taken3), nibble);
        if (lo > 0 || hi < 15) {
            const __m128i lane =
                _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const __m128i inside =
                _mm_and_si128(_mm_cmpgt_epi8(lane, _mm_set1_epi8(static_cast<char>(lo - 1))),
                              _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi + 1)), lane));
            fresh = _mm_blendv_epi8(old, fresh, inside);
            taken12 = _mm_and_si128(taken12, inside);
            taken3 = _mm_and_si128(taken3, inside);
        }
        store(cells, fresh);
        counts.players12 = _mm_add_epi8(counts.players12, taken12);
        counts.player3 = _mm_add_epi8(counts.player3, taken3);
    }

    CELLDUEL_VECTOR_TARGET static int total(__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }

    CELLDUEL_VECTOR_TARGET static void add_to_tally(uint16_t* tally, Counts& counts) {
        const __m128i low4 = load(vector_constants().fifteen);
        const int taken[4] = {0, total(_mm_and_si128(counts.players12, low4)),
                              total(_mm_and_si128(_mm_srli_epi16(counts.players12, 4), low4)),
                              total(counts.player3)};
        for (int p = 1; p <= 3; ++p) tally[p] = static_cast<uint16_t>(tally[p] + taken[p]);
        counts.players12 = counts.player3 = _mm_setzero_si128();
    }
};

#elif defined(__wasm_simd128__)

// The same passes in WebAssembly SIMD, step for step. Where they differ from
// the x86 ones, it is in ways that give the same bytes: every table lookup
// has an index below 16 (swizzle and the x86 byte shuffle agree there), the
// 32-entry tables are looked up as two halves, and every blend's mask is
// whole bytes of 0 or 0xFF.
inline v128_t load(const uint8_t* bytes) {
    return wasm_v128_load(bytes);
}
inline void store(uint8_t* bytes, v128_t v) {
    wasm_v128_store(bytes, v);
}
// table[index] for every byte; every index is below 16.
inline v128_t lookup(const uint8_t* table, v128_t index) {
    return wasm_i8x16_swizzle(load(table), index);
}
// The same in a table of 32, indexes below 32: swizzle gives 0 for an index
// of 16 or more, so each half answers for its own indexes only.
inline v128_t lookup32(const uint8_t* table, v128_t index) {
    return wasm_v128_or(
        wasm_i8x16_swizzle(load(table), index),
        wasm_i8x16_swizzle(load(table + 16), wasm_i8x16_sub(index, wasm_i8x16_splat(16))));
}
inline v128_t splat(int value) {
    return wasm_i8x16_splat(static_cast<int8_t>(value));
}
// b where the mask byte is 0xFF, a where it is 0.
inline v128_t blend(v128_t a, v128_t b, v128_t mask) {
    return wasm_v128_bitselect(b, a, mask);
}

template <> struct PassesOf<true> {
    // As on x86: players 1 and 2 in the two nibbles of a lane's byte, player 3 in another.
    struct Counts {
        v128_t players12 = wasm_i8x16_splat(0), player3 = wasm_i8x16_splat(0);
    };

    struct Sweep {
        const uint8_t* row;
        v128_t column_before, column, with_own;
        v128_t poison_before, poison, poison_with_own;
        v128_t mines;
    };

    static void columns(const uint8_t* cells, v128_t& column, v128_t& with_own, v128_t& poison,
                        v128_t& poison_with_own) {
        const VectorConstants& k = kVectorConstants;
        const v128_t above = load(cells - 320), below = load(cells + 320), own = load(cells);
        const v128_t five = splat(5), four = splat(4);
        column = wasm_i8x16_add(lookup(k.packed_weight, wasm_u8x16_min(above, five)),
                                lookup(k.packed_weight, wasm_u8x16_min(below, five)));
        with_own = wasm_i8x16_add(column, lookup(k.packed_weight, wasm_u8x16_min(own, five)));
        poison = wasm_v128_or(wasm_i8x16_eq(above, four), wasm_i8x16_eq(below, four));
        poison_with_own = wasm_v128_or(poison, wasm_i8x16_eq(own, four));
    }

    static Sweep start(const uint8_t* row) {
        Sweep sweep;
        sweep.row = row;
        v128_t unused_with_own, unused_poison;
        columns(row + 90 - 16, sweep.column_before, unused_with_own, sweep.poison_before,
                unused_poison);
        columns(row + 90, sweep.column, sweep.with_own, sweep.poison, sweep.poison_with_own);
        sweep.mines = wasm_i8x16_splat(0);
        return sweep;
    }

    // The west column of every cell: the last of the group before, then lanes 0..14.
    static v128_t west_of(v128_t before, v128_t here) {
        return wasm_i8x16_shuffle(before, here, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                  28, 29, 30);
    }
    // The east column of every cell: lanes 1..15, then the first of the group after.
    static v128_t east_of(v128_t here, v128_t after) {
        return wasm_i8x16_shuffle(here, after, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                  16);
    }

    static void keys(Sweep& sweep, RowScan& scan, int g) {
        const VectorConstants& k = kVectorConstants;
        const uint8_t* cells = sweep.row + 90 + 16 * g;
        v128_t column_after, with_own_after, poison_after, poison_with_own_after;
        columns(cells + 16, column_after, with_own_after, poison_after, poison_with_own_after);
        const v128_t packed =
            wasm_i8x16_add(wasm_i8x16_add(west_of(sweep.column_before, sweep.column), sweep.column),
                           east_of(sweep.with_own, with_own_after));
        const v128_t poison =
            wasm_v128_or(wasm_v128_or(west_of(sweep.poison_before, sweep.poison), sweep.poison),
                         east_of(sweep.poison_with_own, poison_with_own_after));
        sweep.column_before = sweep.column;
        sweep.column = column_after;
        sweep.with_own = with_own_after;
        sweep.poison_before = sweep.poison;
        sweep.poison = poison_after;
        sweep.poison_with_own = poison_with_own_after;
        if (g == 0) sweep.mines = wasm_i8x16_splat(0);

        const v128_t count = wasm_v128_and(packed, splat(7));
        const v128_t sum = wasm_u8x16_shr(packed, 3); // the players' sum mod 32
        const v128_t two = wasm_i8x16_eq(count, splat(2));
        const v128_t three = wasm_i8x16_eq(count, splat(3));
        v128_t shape = lookup(k.shape_by_count, count);
        shape = blend(blend(shape, lookup32(k.pair_shape, sum), two), lookup32(k.trio_shape, sum),
                      three);
        const v128_t own = load(cells);
        const v128_t key =
            wasm_v128_or(wasm_v128_or(lookup(k.cell_key, wasm_u8x16_min(own, splat(7))),
                                      wasm_v128_and(poison, splat(16))),
                         shape);
        store(scan.key + 16 * g, key);
        // Quiet: empty, and not two or three occupied for the west one to make three.
        const v128_t quiet =
            wasm_v128_andnot(wasm_i8x16_eq(own, splat(0)), wasm_v128_or(two, three));
        scan.busy[g] = !wasm_i8x16_all_true(quiet);
        sweep.mines = wasm_v128_or(sweep.mines, wasm_i8x16_eq(own, splat(5)));
        if (g == kGroups - 1) scan.mines = wasm_v128_any_true(sweep.mines);
    }

    static void write(uint8_t* row, const RowScan& scan, int g, int lo, int hi, Counts& counts) {
        if (!scan.busy[g]) return; // quiet cells are empty and stay empty
        const VectorConstants& k = kVectorConstants;
        uint8_t* cells = row + 90 + 16 * g;
        const v128_t old = load(cells);
        const v128_t nibble = wasm_v128_and(load(scan.state + 16 * g), splat(15));
        const v128_t value = lookup(k.value_of, nibble);
        // Bit 7 (kKeepOwn) keeps the old value: spread over the byte, it is the blend's mask.
        v128_t fresh = blend(value, old, wasm_i8x16_shr(value, 7));
        v128_t taken12 = lookup(k.taken12, nibble);
        v128_t taken3 = lookup(k.taken3, nibble);
        if (lo > 0 || hi < 15) {
            const v128_t lane =
                wasm_i8x16_make(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const v128_t inside = wasm_v128_and(wasm_i8x16_gt(lane, splat(lo - 1)),
                                                wasm_i8x16_gt(splat(hi + 1), lane));
            fresh = blend(old, fresh, inside);
            taken12 = wasm_v128_and(taken12, inside);
            taken3 = wasm_v128_and(taken3, inside);
        }
        store(cells, fresh);
        counts.players12 = wasm_i8x16_add(counts.players12, taken12);
        counts.player3 = wasm_i8x16_add(counts.player3, taken3);
    }

    // The sum of the 16 bytes.
    static int total(v128_t lanes) {
        const v128_t quads =
            wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(lanes));
        return static_cast<int>(
            wasm_u32x4_extract_lane(quads, 0) + wasm_u32x4_extract_lane(quads, 1) +
            wasm_u32x4_extract_lane(quads, 2) + wasm_u32x4_extract_lane(quads, 3));
    }

    static void add_to_tally(uint16_t* tally, Counts& counts) {
        const int taken[4] = {0, total(wasm_v128_and(counts.players12, splat(15))),
                              total(wasm_u8x16_shr(counts.players12, 4)), total(counts.player3)};
        for (int p = 1; p <= 3; ++p) tally[p] = static_cast<uint16_t>(tally[p] + taken[p]);
        counts.players12 = counts.player3 = wasm_i8x16_splat(0);
    }
};

#endif

// Walks cells lo..hi of group g from the west neighbour's place (the low six
// bits of `west`), storing each cell's end state; returns the last cell's.
[[gnu::always_inline]] inline uint64_t walk_group(RowScan& scan, int g, int lo, int hi,
                                                  uint64_t west) {
    if (!scan.busy[g]) return 0; // all quiet: they stay empty
    const uint8_t* key = scan.key + 16 * g;
    uint8_t* state = scan.state + 16 * g;
    if (lo == 0 && hi == 15) { // a whole group, the common case
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            west = kStepWord[key[i]] >> (west & 63);
            state[i] = static_cast<uint8_t>(west);
        }
    } else {
        for (int i = lo; i <= hi; ++i) {
            west = kStepWord[key[i]] >> (west & 63);
            state[i] = static_cast<uint8_t>(west);
        }
    }
    return west;
}

// The same over cells first..last of the row.
[[gnu::always_inline]] inline uint64_t walk(RowScan& scan, int first, int last, uint64_t west) {
    for (int g = first >> 4; g <= last >> 4; ++g)
        west = walk_group(scan, g, first > 16 * g ? first - 16 * g : 0,
                          last < 16 * g + 15 ? last - 16 * g : 15, west);
    return west;
}

template <bool kVector>
[[gnu::always_inline]] inline void write(uint8_t* row, const RowScan& scan, int first, int last,
                                         typename PassesOf<kVector>::Counts& counts) {
    if (first > last) return;
    for (int g = first >> 4; g <= last >> 4; ++g)
        PassesOf<kVector>::write(row, scan, g, first > 16 * g ? first - 16 * g : 0,
                                 last < 16 * g + 15 ? last - 16 * g : 15, counts);
}

// Keys, busy and mines of a whole arena row.
template <bool kVector>
[[gnu::always_inline]] inline void find_row_keys(const uint8_t* row, RowScan& scan) {
    // Nothing at all in the three rows around, ring included: every key is 0
    // and every cell quiet.
    uint8_t anything = 0;
    for (const uint8_t* cells : {row - 320, row, row + 320})
        for (int x = kArenaLeft - 1; x <= kArenaRight + 1; ++x) anything |= cells[x];
    if (!anything) {
        std::memset(scan.key, 0, sizeof scan.key);
        for (bool& busy : scan.busy) busy = false;
        scan.mines = false;
        return;
    }
    typename PassesOf<kVector>::Sweep sweep = PassesOf<kVector>::start(row);
    for (int g = 0; g < kGroups; ++g) PassesOf<kVector>::keys(sweep, scan, g);
}

// The same out of line: it is the rarer case (first row, quiet rows, rows with
// mines), and the sweep in step_row is better off without its code around.
[[gnu::noinline]] void find_keys_portable(const uint8_t* row, RowScan& scan) {
    find_row_keys<false>(row, scan);
}
#ifdef CELLDUEL_VECTOR_ROWS
CELLDUEL_VECTOR_TARGET [[gnu::noinline]] void find_keys_vector(const uint8_t* row, RowScan& scan) {
    find_row_keys<true>(row, scan);
}
#endif

template <bool kVector> inline void find_keys(const uint8_t* row, RowScan& scan) {
#ifdef CELLDUEL_VECTOR_ROWS
    if constexpr (kVector) {
        find_keys_vector(row, scan);
        return;
    }
#endif
    find_keys_portable(row, scan);
}

// The first mine at or after cell `from`, or -1 (a mine's key has cell class 5).
int next_mine(const RowScan& scan, int from) {
    for (int i = from; i < kCells; ++i)
        if (scan.key[i] >> 5 == 5) return i;
    return -1;
}

// Arena row y, whose keys are in `scan`; leaves the keys of row y + 1 in `next`.
template <bool kVector>
[[gnu::always_inline]] inline void step_row(Game& game, Host& host, int y, RowScan& scan,
                                            RowScan& next) {
    using Passes = PassesOf<kVector>;
    uint8_t* const field = game.frame_buffer;
    uint8_t* row = field + y * 320;
    const uint8_t* row_below = row + 320;
    const bool more = y < kArenaBottom;
    bool busy = false;
    for (int g = 0; g < kGroups; ++g) busy |= scan.busy[g];
    typename Passes::Counts counts;
    uint64_t west = place_of_value(row[89]);
    if (!busy) {
        // Every cell quiet: the row stays as it is.
    } else if (!scan.mines) {
        // No explosion can happen here, so the row runs in one sweep: walk
        // group g, write group g - 1, and work out the keys of group g - 2 of
        // the next row, whose cells above are final by then. The three
        // overlap in the processor: the walk waits on its shifts, the passes
        // on nothing but their loads. (Spelt out rather than looped with
        // tests, which the compiler does not see through.)
        west = walk_group(scan, 0, 0, 15, west);
        west = walk_group(scan, 1, 0, 15, west);
        Passes::write(row, scan, 0, 0, 15, counts);
        constexpr int kLast = kGroups - 1;
        if (more) {
            typename Passes::Sweep sweep = Passes::start(row_below); // reads group 0 above
            for (int g = 2; g < kLast; ++g) {
                west = walk_group(scan, g, 0, 15, west);
                Passes::write(row, scan, g - 1, 0, 15, counts);
                Passes::keys(sweep, next, g - 2);
            }
            walk_group(scan, kLast, 0, last_in_group(kLast), west);
            Passes::write(row, scan, kLast - 1, 0, 15, counts);
            Passes::keys(sweep, next, kLast - 2);
            Passes::write(row, scan, kLast, 0, last_in_group(kLast), counts);
            Passes::keys(sweep, next, kLast - 1);
            Passes::keys(sweep, next, kLast);
        } else { // the last row: no next row to work out
            for (int g = 2; g <= kLast; ++g) {
                west = walk_group(scan, g, 0, last_in_group(g), west);
                Passes::write(row, scan, g - 1, 0, 15, counts);
            }
            Passes::write(row, scan, kLast, 0, last_in_group(kLast), counts);
        }
        Passes::add_to_tally(game.tally, counts);
        return;
    } else {
        // Stop at every mine; if it goes off, write and count what is done,
        // let it explode, and work the rest of the row out afresh.
        int visited = 0, written = 0; // cells before these are visited, written
        for (int mine; (mine = next_mine(scan, visited)) >= 0;) {
            west = walk(scan, visited, mine, west);
            visited = mine + 1;
            if ((west & 63) != kPlace[kBlast]) continue;
            write<kVector>(row, scan, written, mine - 1, counts);
            Passes::add_to_tally(game.tally, counts);
            detonate(game, host, static_cast<int16_t>(90 + mine), static_cast<int16_t>(y));
            find_keys<kVector>(row, scan);
            west = place_of_value(row[90 + mine]);
            written = visited;
        }
        if (visited < kCells) walk(scan, visited, kCells - 1, west);
        write<kVector>(row, scan, written, kCells - 1, counts);
        Passes::add_to_tally(game.tally, counts);
    }
    if (more) find_keys<kVector>(row_below, next);
}

template <bool kVector> [[gnu::always_inline]] inline void step_rows(Game& game, Host& host) {
    uint8_t* const field = game.frame_buffer;
    RowScan first{}, second{};
    RowScan* scan = &first;
    RowScan* next = &second;
    find_keys<kVector>(field + kArenaTop * 320, *scan);
    for (int y = kArenaTop; y <= kArenaBottom; ++y) {
        step_row<kVector>(game, host, y, *scan, *next);
        std::swap(scan, next);
    }
}

} // namespace

void step_rows_portable(Game& game, Host& host) {
    step_rows<false>(game, host);
}

#ifdef CELLDUEL_VECTOR_ROWS
bool vector_supported() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
#else
    return true;
#endif
}

CELLDUEL_VECTOR_TARGET void step_rows_vector(Game& game, Host& host) {
    step_rows<true>(game, host);
}
#endif

bool vector_rows() {
#if defined(__x86_64__)
    static const bool supported = vector_supported();
    return supported;
#elif defined(CELLDUEL_VECTOR_ROWS)
    return true;
#else
    return false;
#endif
}

} // namespace cellduel::arena_rows
