// The wide passes of the generation (arena.cpp tells the method; these are
// its passes in another shape), for x86-64 processors with AVX-512, chosen at
// run time:
//
// - Keys: 64 cells at a time, each of the seven neighbours' weights looked up
//   from its own load (a 64-entry byte table, vpermb), the shape from a
//   256-entry table (two 128-entry halves), poison and busy cells as masks.
// - The walk takes two cells a step. The step word of a key is a map from the
//   west neighbour's end state to the cell's; many keys share one map (67
//   distinct ones), and the map of two cells in a row is one word of a table
//   by the two maps' numbers. So the walk shifts once for each pair of cells,
//   and the first cell of a pair is worked out beside it from its own word,
//   off the chain that the walk waits on.
// - Writes: 64 cells at a time, under a mask of the busy cells.
//
// A row without mines runs as: walk cells 0..63, write them; walk 64..127,
// write them, work out the keys of the next row's first 64 cells (its cells
// above, 0..64, are final then); walk and write the rest; then the next row's
// other keys. Rows with mines stop at each mine as the other passes do.
#include "arena_rows.h"

#ifdef CELLDUEL_WIDE_ROWS

#include "arena.h"
#include "game.h"

#include <immintrin.h>

#include <bit>
#include <initializer_list>
#include <utility>

namespace cellduel::arena_rows {
namespace {

constexpr int kChunks = 3; // of 64 cells; the last holds 12
constexpr int kLastChunkCells = kCells - 128;
constexpr uint64_t kLastChunkLanes = (uint64_t{1} << kLastChunkCells) - 1;

// The first cell of each pair is worked out in the write pass, 64 at a time,
// from its key and its west neighbour's end state (the last pair's second
// cell), in two table steps:
//  1. by the west neighbour's class w and the key's shape (w * 16 + shape):
//     what the cell's neighbours do to it, kThreeOf + p for three occupied
//     with player p most, kDies for one or four and more, else kStays;
//  2. by that (times 16) and the key's high nibble (cell class * 2 + a
//     poison neighbour), with the poison bit set where w is poison: the
//     place & 15 of the state it ends in.
// Mines are left out: a row with one walks every cell.
enum Fate : int { kStays, kDies, kThreeOf };
constexpr int fate(int w, int shape) {
    int occupied = 0;
    std::array<int, 4> players{};
    if (shape <= 2) {
        occupied = shape == 2 ? 4 : shape;
    } else if (shape <= 5) {
        occupied = 3;
        players[static_cast<size_t>(shape - 2)] = 1;
    } else {
        occupied = 2;
        players = kPairs[static_cast<size_t>(shape - 6)];
    }
    if (w != 0) ++occupied;
    if (w >= 1 && w <= 3) ++players[static_cast<size_t>(w)];
    if (occupied == 1 || occupied >= 4) return kDies;
    if (occupied == 3) return kThreeOf + majority(players) - 1;
    return kStays;
}
constexpr int end_of(int cell_class, bool poison, int how) {
    if (poison && cell_class != 0) return kPoison;
    if (how == kDies) return kEmpty;
    if (how >= kThreeOf && cell_class != 4) return kTaken1 + how - kThreeOf;
    return cell_class <= 4 ? cell_class : kKeptOther;
}
constexpr int west_class_of_nibble(int nibble) {
    for (int state = 0; state < kStates; ++state)
        if ((kPlace[static_cast<size_t>(state)] & 15) == nibble)
            return state == kBlast ? 0 : class_of_state(state);
    return 0;
}
// Both steps give what the step words give, for every key without a mine and every west state.
constexpr bool first_cells_are_sound() {
    for (int key = 0; key < 224; ++key) {
        if (key >> 5 == 5) continue;
        for (int west = 0; west < kBlast; ++west) {
            const int w = class_of_state(west);
            const int state = end_of(key >> 5, ((key >> 4) & 1) || w == 4, fate(w, key & 15));
            const uint64_t place =
                (kStepWord[static_cast<size_t>(key)] >> kPlace[static_cast<size_t>(west)]) & 63;
            if (place != static_cast<uint64_t>(kPlace[static_cast<size_t>(state)])) return false;
        }
    }
    return true;
}
static_assert(first_cells_are_sound());

// The row buffers: keys, pair indexes and end states of the cells; the busy
// cells (not quiet) as a mask a chunk; whether the row may hold a mine.
struct WideScan {
    alignas(64) uint8_t key[64 * kChunks];
    // End states from state_block[64] on; the byte before is the west ring
    // cell's, as the first cell's west neighbour.
    alignas(64) uint8_t state_block[64 + 64 * kChunks];
    uint8_t* state() { return state_block + 64; }
    const uint8_t* state() const { return state_block + 64; }
    alignas(64) uint16_t pair[32 * kChunks];
    uint64_t busy[kChunks];
    bool group_busy[4 * kChunks]; // any busy cell in each group of 16: what the walk reads
    bool mines;
};

inline bool group_busy(const WideScan& scan, int g) {
    return scan.group_busy[g];
}
inline void set_busy(WideScan& scan, int c, uint64_t busy) {
    scan.busy[c] = busy;
    for (int g = 0; g < 4; ++g)
        scan.group_busy[4 * c + g] = static_cast<uint16_t>(busy >> (16 * g)) != 0;
}

// The tables and constants the passes look up, 64 bytes each.
struct alignas(64) WideConstants {
    uint8_t weight[64];   // packed weights by min(value, 5) (see kPackedWeight)
    uint8_t cell_key[64]; // by min(value, 7)
    uint8_t shape[256];   // by packed byte: occupied count in bits 0..2, players' sum above
    uint8_t key_class[256];
    uint8_t value_of[64]; // by the state's place & 15
    uint8_t pair_factor[64];
    uint8_t west_lane[64], east_lane[64]; // two-register byte permutes: one lane along
    uint8_t west_class16[64];             // by a west neighbour's place & 15: its class * 16
    uint8_t spread[64];                   // lane 2j + 1 takes pair end j, lane 2j pair end j - 1
    uint8_t fate16[128];                  // by west class * 16 + shape: fate * 16
    uint8_t first_end[128];               // by fate * 16 + cell class * 2 + poison: place & 15
};
constexpr WideConstants make_wide_constants() {
    WideConstants c{};
    for (int i = 0; i < 64; ++i) {
        c.weight[i] = i < 6 ? kPackedWeight[static_cast<size_t>(i)] : 0;
        c.cell_key[i] = i < 8 ? kCellKey[static_cast<size_t>(i)] : 0;
        c.value_of[i] = i < 16 ? kValueOf[static_cast<size_t>(i)] : 0;
        c.pair_factor[i] = static_cast<uint8_t>(i % 2 == 0 ? kClassCount : 1);
        c.west_lane[i] =
            static_cast<uint8_t>(63 + i); // lane 63 of the first, then i - 1 of the second
        c.east_lane[i] = static_cast<uint8_t>(i + 1); // lane i + 1, then lane 0 of the second
        c.west_class16[i] = static_cast<uint8_t>(i < 16 ? 16 * west_class_of_nibble(i) : 0);
        c.spread[i] = static_cast<uint8_t>(i % 2 ? 64 + i / 2 : i == 0 ? 31 : 64 + i / 2 - 1);
    }
    for (int w = 0; w <= 5; ++w)
        for (int shape = 0; shape < 16; ++shape)
            c.fate16[w * 16 + shape] = static_cast<uint8_t>(16 * fate(w, shape));
    for (int how = 0; how < kThreeOf + 3; ++how)
        for (int high = 0; high < 16; ++high)
            c.first_end[how * 16 + high] = static_cast<uint8_t>(
                high >> 1 <= 6 ? kPlace[static_cast<size_t>(end_of(high >> 1, high & 1, how))] & 15
                               : 0);
    for (int packed = 0; packed < 256; ++packed) {
        c.shape[packed] = kShape[static_cast<size_t>((packed & 7) * 32 + (packed >> 3))];
        c.key_class[packed] = kStepClasses.of_key[static_cast<size_t>(packed)];
    }
    return c;
}
constexpr WideConstants kWideConstants = make_wide_constants();

// The nibbles (place & 15) of the states "taken for player 1, 2, 3".
constexpr int kTakenNibble[4] = {-1, kPlace[kTaken1] & 15, kPlace[kTaken2] & 15,
                                 kPlace[kTaken3] & 15};

CELLDUEL_WIDE_TARGET inline __m512i load64(const void* p) {
    return _mm512_loadu_si512(p);
}
CELLDUEL_WIDE_TARGET inline __m512i splat(int v) {
    return _mm512_set1_epi8(static_cast<char>(v));
}
// table[index & 63] for every byte. (Masked with all lanes: the same
// instruction, without the unmasked form's "undefined" source that g++ 12
// warns about.)
CELLDUEL_WIDE_TARGET inline __m512i lookup64(__m512i table, __m512i index) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, table);
}
// table[index] for a 256-entry table; every index byte counts.
CELLDUEL_WIDE_TARGET inline __m512i lookup256(const uint8_t* table, __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(load64(table), index, load64(table + 64));
    const __m512i high = _mm512_permutex2var_epi8(load64(table + 128), index, load64(table + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// What the key pass needs of 64 columns of an arena row: the packed weights
// of the cells above and below added up, and of the cell itself; the cells;
// and which of them (above or below, and itself) are poison.
struct Column {
    __m512i weight, own_weight, own;
    uint64_t poison, own_poison;
};

// The columns of chunk c (-1..2) of arena row `row`, given the row above over them.
CELLDUEL_WIDE_TARGET inline Column column_of(const uint8_t* row, __m512i above, int c) {
    const __m512i weight = load64(kWideConstants.weight), five = splat(5), four = splat(4);
    const uint8_t* own = row + kArenaLeft + 64 * c;
    const __m512i below = load64(own + 320);
    Column column;
    column.own = load64(own);
    column.weight = _mm512_add_epi8(lookup64(weight, _mm512_min_epu8(above, five)),
                                    lookup64(weight, _mm512_min_epu8(below, five)));
    column.own_weight = lookup64(weight, _mm512_min_epu8(column.own, five));
    column.poison = _mm512_cmpeq_epi8_mask(above, four) | _mm512_cmpeq_epi8_mask(below, four);
    column.own_poison = _mm512_cmpeq_epi8_mask(column.own, four);
    return column;
}

// Past the last chunk: nothing the arena's cells look at.
CELLDUEL_WIDE_TARGET inline Column no_column() {
    return {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), 0, 0};
}

// Keys, pair indexes, busy cells and mines of chunk c of arena row `row`
// (its frame-buffer row), from its columns and those of the chunks west and
// east of it. Returns the lanes that hold a mine.
CELLDUEL_WIDE_TARGET inline uint64_t chunk_keys(const Column& west, const Column& here,
                                                const Column& east, WideScan& scan, int c) {
    const WideConstants& k = kWideConstants;
    // Columns west and east of each cell, and the cell east of it: one lane along.
    const __m512i west_lane = load64(k.west_lane), east_lane = load64(k.east_lane);
    const __m512i packed = _mm512_add_epi8(
        _mm512_add_epi8(_mm512_permutex2var_epi8(west.weight, west_lane, here.weight), here.weight),
        _mm512_add_epi8(_mm512_permutex2var_epi8(here.weight, east_lane, east.weight),
                        _mm512_permutex2var_epi8(here.own_weight, east_lane, east.own_weight)));
    const uint64_t poison = here.poison | here.poison << 1 | west.poison >> 63 | here.poison >> 1 |
                            east.poison << 63 | here.own_poison >> 1 | east.own_poison << 63;
    const __m512i cells = here.own;
    __m512i key = _mm512_or_si512(lookup64(load64(k.cell_key), _mm512_min_epu8(cells, splat(7))),
                                  lookup256(k.shape, packed));
    key = _mm512_mask_add_epi8(key, poison, key, splat(16));
    _mm512_store_si512(scan.key + 64 * c, key);
    _mm512_store_si512(scan.pair + 32 * c,
                       _mm512_maddubs_epi16(lookup256(k.key_class, key), load64(k.pair_factor)));
    // Busy: not empty, or two or three occupied for the west one to make three.
    const __mmask64 two_or_three =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(packed, splat(6)), splat(2));
    uint64_t busy = _mm512_test_epi8_mask(cells, cells) | two_or_three;
    uint64_t mines = _mm512_cmpeq_epi8_mask(cells, splat(5));
    if (c == kChunks - 1) busy &= kLastChunkLanes, mines &= kLastChunkLanes;
    set_busy(scan, c, busy);
    return mines;
}

// The columns of chunk c with the row above read from the frame buffer.
CELLDUEL_WIDE_TARGET inline Column column_of(const uint8_t* row, int c) {
    return column_of(row, load64(row - 320 + kArenaLeft + 64 * c), c);
}

// Keys of a whole row.
CELLDUEL_WIDE_TARGET [[gnu::noinline]] void find_keys_wide(const uint8_t* row, WideScan& scan) {
    // Nothing at all in the three rows around, ring included: every cell quiet.
    __m512i anything = _mm512_setzero_si512();
    for (const uint8_t* cells : {row - 320, row, row + 320}) {
        const uint8_t* at = cells + kArenaLeft - 1;
        anything = _mm512_ternarylogic_epi64(anything, load64(at), load64(at + 64), 0xFE);
        anything =
            _mm512_or_si512(anything, _mm512_maskz_loadu_epi8((uint64_t{1} << 14) - 1, at + 128));
    }
    if (!_mm512_test_epi8_mask(anything, anything)) {
        // Keys of 0 as well: after an explosion, the walk reads them up to the next mine.
        for (int c = 0; c < kChunks; ++c)
            _mm512_store_si512(scan.key + 64 * c, _mm512_setzero_si512());
        for (int c = 0; c < kChunks; ++c) set_busy(scan, c, 0);
        scan.mines = false;
        return;
    }
    const Column before = column_of(row, -1), first = column_of(row, 0), second = column_of(row, 1),
                 third = column_of(row, 2);
    scan.mines =
        (chunk_keys(before, first, second, scan, 0) | chunk_keys(first, second, third, scan, 1) |
         chunk_keys(second, third, no_column(), scan, 2)) != 0;
}

// Walks the 16 cells of group g two at a time from the west neighbour's place
// (the low six bits of `west`); returns the last one's. Past the row's last
// cell it walks on through lanes that nothing writes.
// The end states of the second cells of the pairs go into `ends`, one byte a
// pair in order, and nowhere else: the write pass takes them from there, so
// nothing waits on stores to memory (see write_pairs).
[[gnu::always_inline]] inline uint64_t walk_pairs(const WideScan& scan, int g, uint64_t west,
                                                  uint64_t& ends) {
    ends = 0;
    if (!group_busy(scan, g)) return 0; // all quiet: they stay empty
    const uint16_t* pair = scan.pair + 8 * g;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        west = kPairWords.word[pair[j]] >> (west & 63);
        ends = (ends >> 8) | (west << 56);
    }
    return west;
}

// Walks cells first..last one at a time (rows with mines).
inline uint64_t walk_cells(WideScan& scan, int first, int last, uint64_t west) {
    for (int i = first; i <= last; ++i) {
        if ((i & 15) == 0 && i + 15 <= last && !group_busy(scan, i >> 4)) {
            west = 0;
            i += 15;
            continue;
        }
        west = kStepWord[scan.key[i]] >> (west & 63);
        scan.state()[i] = static_cast<uint8_t>(west);
    }
    return west;
}

struct Taken {
    int player[4] = {0, 0, 0, 0};
};

// Writes the cells of chunk c in `lanes` (busy ones only) from their end
// states and counts the taken ones; returns the chunk's 64 cells as they are
// now (lanes past the arena as they were). With `pairs`, the walk went two
// cells a step and left the first of each pair to this pass.
// Writes the cells of chunk c in `lanes` (busy ones only) from their end
// states' nibbles (place & 15) and counts the taken ones; returns the chunk's
// 64 cells as they are now (lanes past the arena as they were).
CELLDUEL_WIDE_TARGET inline __m512i write_nibbles(uint8_t* cells, __m512i old, __m512i nibble,
                                                  uint64_t lanes, Taken& taken) {
    const __m512i value = lookup64(load64(kWideConstants.value_of), nibble);
    // Bit 7 (kKeepOwn) keeps the old value.
    const __m512i fresh = _mm512_mask_blend_epi8(lanes & ~_mm512_movepi8_mask(value), old, value);
    _mm512_storeu_si512(cells, fresh);
    for (int p = 1; p <= 3; ++p)
        taken.player[p] +=
            std::popcount(lanes & _mm512_cmpeq_epi8_mask(nibble, splat(kTakenNibble[p])));
    return fresh;
}

// The same from the end states a cell-by-cell walk stored.
CELLDUEL_WIDE_TARGET inline void write_chunk(uint8_t* row, const WideScan& scan, int c,
                                             uint64_t lanes, Taken& taken) {
    uint8_t* cells = row + kArenaLeft + 64 * c;
    lanes &= scan.busy[c]; // quiet cells are empty and stay empty
    if (!lanes) return;
    write_nibbles(cells, load64(cells), _mm512_and_si512(load64(scan.state() + 64 * c), splat(15)),
                  lanes, taken);
}

// The 32 pair ends of chunk c (four groups' `ends`) in the low half of a register.
CELLDUEL_WIDE_TARGET inline __m512i pair_ends(const uint64_t* ends) {
    return _mm512_set_epi64(0, 0, 0, 0, static_cast<long long>(ends[3]),
                            static_cast<long long>(ends[2]), static_cast<long long>(ends[1]),
                            static_cast<long long>(ends[0]));
}

// The write pass after a walk by pairs: `ends` holds the chunk's pair ends,
// `before` those of the chunk before (byte 31 the west neighbour of its first
// cell). The second cell of each pair ends as the walk says; the first is
// worked out here from its key and the end of the pair before it.
CELLDUEL_WIDE_TARGET inline __m512i write_pairs(uint8_t* row, const WideScan& scan, int c,
                                                __m512i before, __m512i ends, uint64_t lanes,
                                                Taken& taken) {
    const WideConstants& k = kWideConstants;
    uint8_t* cells = row + kArenaLeft + 64 * c;
    const __m512i old = load64(cells);
    lanes &= scan.busy[c]; // quiet cells are empty and stay empty
    if (!lanes) return old;
    const __m512i fifteen = splat(15);
    // Odd lanes: their pair's end; even lanes: the end of the pair before.
    const __m512i spread =
        _mm512_and_si512(_mm512_permutex2var_epi8(before, load64(k.spread), ends), fifteen);
    const __m512i key = load64(scan.key + 64 * c);
    const __m512i w16 = lookup64(load64(k.west_class16), spread);
    const __m512i fate16 = _mm512_permutex2var_epi8(
        load64(k.fate16), _mm512_or_si512(w16, _mm512_and_si512(key, fifteen)),
        load64(k.fate16 + 64));
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(key, 4), fifteen);
    const __m512i index =
        _mm512_or_si512(fate16, _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(w16, splat(64)), high,
                                                       _mm512_or_si512(high, splat(1))));
    const __m512i first =
        _mm512_permutex2var_epi8(load64(k.first_end), index, load64(k.first_end + 64));
    const __m512i nibble = _mm512_mask_blend_epi8(0x5555555555555555ull, spread, first);
    return write_nibbles(cells, old, nibble, lanes, taken);
}

// Writes cells first..last.
CELLDUEL_WIDE_TARGET inline void write_cells(uint8_t* row, const WideScan& scan, int first,
                                             int last, Taken& taken) {
    for (int c = first >> 6; c <= last >> 6 && first <= last; ++c) {
        const int lo = first > 64 * c ? first - 64 * c : 0;
        const int hi = last < 64 * c + 63 ? last - 64 * c : 63;
        const uint64_t lanes =
            (hi == 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1) & ~((uint64_t{1} << lo) - 1);
        write_chunk(row, scan, c, lanes, taken);
    }
}

void add_to_tally(uint16_t* tally, Taken& taken) {
    for (int p = 1; p <= 3; ++p) tally[p] = static_cast<uint16_t>(tally[p] + taken.player[p]);
    taken = Taken{};
}

int next_mine(const WideScan& scan, int from) {
    for (int i = from; i < kCells; ++i)
        if (scan.key[i] >> 5 == 5) return i;
    return -1;
}

uint64_t place_of(uint8_t value) {
    return static_cast<uint64_t>(kPlace[value < 5 ? value : 5]);
}

// Arena row y, whose keys are in `scan`; leaves the keys of row y + 1 in `next`.
CELLDUEL_WIDE_TARGET inline void step_row(Game& game, Host& host, int y, WideScan& scan,
                                          WideScan& next) {
    uint8_t* row = game.frame_buffer + y * 320;
    const uint8_t* row_below = row + 320;
    const bool more = y < kArenaBottom;
    Taken taken;
    uint64_t west = place_of(row[kArenaLeft - 1]);
    if (!(scan.busy[0] | scan.busy[1] | scan.busy[2])) {
        // Every cell quiet: the row stays as it is.
    } else if (!scan.mines) {
        // The write of a chunk follows its walk; the next row's keys take
        // this row's new cells from the writes, and its first 64 are worked
        // out before the walk of this row's last cells.
        uint64_t ends[12] = {};
        for (int g = 0; g < 4; ++g) west = walk_pairs(scan, g, west, ends[g]);
        const __m512i ends0 = pair_ends(ends);
        const __m512i cells0 = write_pairs(
            row, scan, 0, _mm512_set1_epi8(static_cast<char>(place_of(row[kArenaLeft - 1]))), ends0,
            ~uint64_t{0}, taken);
        for (int g = 4; g < 8; ++g) west = walk_pairs(scan, g, west, ends[g]);
        const __m512i ends1 = pair_ends(ends + 4);
        const __m512i cells1 = write_pairs(row, scan, 1, ends0, ends1, ~uint64_t{0}, taken);
        uint64_t mines = 0;
        Column before{}, first{}, second{};
        if (more) {
            before = column_of(row_below, load64(row + kArenaLeft - 64), -1);
            first = column_of(row_below, cells0, 0);
            second = column_of(row_below, cells1, 1);
            mines = chunk_keys(before, first, second, next, 0);
        }
        walk_pairs(scan, 8, west, ends[8]);
        const __m512i cells2 =
            write_pairs(row, scan, 2, ends1, pair_ends(ends + 8), kLastChunkLanes, taken);
        add_to_tally(game.tally, taken);
        if (more) {
            const Column third = column_of(row_below, cells2, 2);
            mines |= chunk_keys(first, second, third, next, 1);
            mines |= chunk_keys(second, third, no_column(), next, 2);
            next.mines = mines != 0;
        }
        return;
    } else {
        // Stop at every mine; if it goes off, write and count what is done,
        // let it explode, and work the rest of the row out afresh.
        int visited = 0, written = 0; // cells before these are visited, written
        for (int mine; (mine = next_mine(scan, visited)) >= 0;) {
            west = walk_cells(scan, visited, mine, west);
            visited = mine + 1;
            if ((west & 63) != kPlace[kBlast]) continue;
            write_cells(row, scan, written, mine - 1, taken);
            add_to_tally(game.tally, taken);
            detonate(game, host, static_cast<int16_t>(kArenaLeft + mine), static_cast<int16_t>(y));
            find_keys_wide(row, scan);
            west = place_of(row[kArenaLeft + mine]);
            written = visited;
        }
        if (visited < kCells) walk_cells(scan, visited, kCells - 1, west);
        write_cells(row, scan, written, kCells - 1, taken);
        add_to_tally(game.tally, taken);
    }
    if (more) find_keys_wide(row_below, next);
}

} // namespace

bool wide_supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

CELLDUEL_WIDE_TARGET void step_rows_wide(Game& game, Host& host) {
    WideScan first, second;
    WideScan* scan = &first;
    WideScan* next = &second;
    find_keys_wide(game.frame_buffer + kArenaTop * 320, *scan);
    for (int y = kArenaTop; y <= kArenaBottom; ++y) {
        step_row(game, host, y, *scan, *next);
        std::swap(scan, next);
    }
}

} // namespace cellduel::arena_rows

#endif
