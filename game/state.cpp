// The game's state as bytes and as a hash. One list of the fields, in one
// order (visit_state), serves saving, restoring and hashing alike, so the
// three can never disagree. Numbers are stored little-endian at fixed widths;
// the interrupt vectors as codes of the handlers they hold (there are no
// pointers in a saved game); the disk and the sprite table stay out.
#include "game.h"

#include "arena_rows.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cellduel {
namespace {

constexpr uint8_t kMagic[4] = {'C', 'D', 'G', 'S'};
// Restoring demands exactly this number, so a change to the order, width or set of fields in
// visit_state needs a new one; otherwise older bytes could be read into the wrong fields.
constexpr uint32_t kStateVersion = 1;
// The longest console text a restore accepts, in bytes, so a length read from the data cannot ask
// for an arbitrarily large string.
constexpr uint32_t kMaxConsoleOut = 1 << 20;

static_assert(sizeof(PaletteEntry) == 3, "palette entries are stored as their three bytes");

// Vector codes: what a handler is, by name.
constexpr uint8_t kNoHandler = 0, kKeyboardHandler = 1, kUnknownHandler = 255;

// An unknown handler still gets a code, so saving and hashing go through, but Reader::vector
// refuses 255 and such a state cannot be restored.
uint8_t code_of(pc::InterruptHandler handler) {
    if (!handler) return kNoHandler;
    if (handler == keyboard_handler) return kKeyboardHandler;
    return kUnknownHandler;
}

// G is const Game for Writer and Hasher and plain Game for Reader, which assigns through the same
// calls. Only Hasher acts on section(); the byte order is simply the order of the calls. The
// machine section is therefore opened twice, and its second half continues the same hash.
template <typename G, typename V> void visit_machine(G& game, V& v) {
    auto& m = game.pc;
    v.section(StatePart::machine);
    v.value(m.video_mode);
    v.section(StatePart::screen);
    v.bytes(m.screen, sizeof m.screen);
    v.section(StatePart::dac);
    v.bytes(m.dac, sizeof m.dac);
    v.value(m.pixel_mask);
    v.value(m.write_index);
    v.value(m.write_component);
    v.value(m.read_index);
    v.value(m.read_component);
    v.section(StatePart::machine);
    v.value(m.keyboard_latch);
    v.value(m.keyboard_control);
    v.value(m.end_of_interrupts);
    v.vectors(m.vectors);
    v.value(m.text_row);
    v.value(m.text_column);
    v.bytes(m.text_screen, sizeof m.text_screen);
    v.text(m.console_out);
    v.value(m.clock.start_tick);
    v.value(m.clock.presents);
    v.value(m.clock.fps);
    v.flag(m.clock.is_virtual);
}

// A new field of the game belongs here, or it is lost on restore and a difference in it goes
// unseen by the hash. Moving a call changes the byte layout, and moving it within a section
// changes the hash too.
template <typename G, typename V> void visit_state(G& game, V& v) {
    visit_machine(game, v);
    v.section(StatePart::fb);
    v.bytes(game.frame_buffer, sizeof game.frame_buffer);
    v.flag(game.created);
    v.bytes(game.palette_buffer, sizeof game.palette_buffer);
    v.section(StatePart::keys);
    v.bytes(game.keyboard.key_down, sizeof game.keyboard.key_down);
    v.vector(game.keyboard.saved_keyboard_vector);
    v.section(StatePart::players);
    for (auto& p : game.players) {
        v.value(p.x);
        v.value(p.y);
        v.value(p.number);
        v.value(p.tool);
        for (auto& stock : p.stock) v.value(stock);
    }
    v.value(game.walker.direction);
    v.value(game.walker.x);
    v.value(game.walker.y);
    v.value(game.walker.colour);
    v.section(StatePart::tally);
    for (auto& count : game.tally) v.value(count);
    v.section(StatePart::palette);
    v.bytes(game.game_palette, sizeof game.game_palette);
    v.section(StatePart::random);
    v.value(game.random.next);
    v.section(StatePart::main);
    v.phase(game.phase);
    v.value(game.time_limit);
    v.value(game.start_tick);
    v.value(game.last_tick);
    v.value(game.ticks);
    v.value(game.elapsed);
    v.value(game.frame);
    v.value(game.hand_off);
    v.flag(game.quit);
}

// The cast through the unsigned type of the same width stops sign extension: an int16_t of -1
// becomes 0xFFFF, not 64 set bits. It has no form for bool, so flags have their own method.
template <typename T> uint64_t as_unsigned(T value) {
    return static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
}

class Writer {
  public:
    std::vector<uint8_t> out;
    template <typename T> void value(const T& value) {
        const uint64_t bits = as_unsigned(value);
        // The field's type sets its width in the bytes: a uint16_t of 0x1234 is stored as 34 12,
        // so changing a type changes the format.
        for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void flag(bool f) { out.push_back(f ? 1 : 0); }
    void vector(pc::InterruptHandler handler) { out.push_back(code_of(handler)); }
    void vectors(const pc::InterruptHandler (&handlers)[256]) {
        for (pc::InterruptHandler handler : handlers) vector(handler);
    }
    void phase(Phase phase) { out.push_back(static_cast<uint8_t>(phase)); }
    void text(const std::string& text) {
        value(static_cast<uint32_t>(text.size()));
        bytes(text.data(), text.size());
    }
    void section(StatePart) {}
};

// Failure is sticky: once ok is false, take() refuses everything after it. The visit can thus run
// to its end without tests, and restore_state checks ok once. Values read after a failure mean
// nothing and must be thrown away.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok = true;
    bool at_end() const { return pos_ == size_; }
    template <typename T> void value(T& value) {
        uint64_t bits = 0;
        if (!take(sizeof(T))) return;
        // take() has already moved pos_ past the value, so the bytes lie just behind it.
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= uint64_t{data_[pos_ - sizeof(T) + i]} << (8 * i);
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
    }
    void bytes(void* data, size_t size) {
        if (take(size)) std::memcpy(data, data_ + pos_ - size, size);
    }
    void flag(bool& f) {
        uint8_t b = 0;
        value(b);
        // Only 0 and 1 pass, so a flag has one stored form. After a failed read b is still 0 and
        // the flag becomes false.
        if (b > 1) ok = false;
        f = b == 1;
    }
    void vector(pc::InterruptHandler& handler) {
        uint8_t code = 0;
        value(code);
        if (code == kNoHandler)
            handler = nullptr;
        else if (code == kKeyboardHandler)
            handler = keyboard_handler;
        else
            ok = false;
    }
    void vectors(pc::InterruptHandler (&handlers)[256]) {
        for (pc::InterruptHandler& handler : handlers) vector(handler);
    }
    void phase(Phase& phase) {
        uint8_t b = 0;
        value(b);
        // This bound relies on closed being the last Phase; a phase added after it would be
        // refused until the test is changed.
        if (b > static_cast<uint8_t>(Phase::closed)) ok = false;
        phase = static_cast<Phase>(b);
    }
    void text(std::string& text) {
        uint32_t size = 0;
        value(size);
        // The length is tested against the bytes left before the string is built, so a false
        // length neither reads past the end nor allocates.
        if (!ok || size > kMaxConsoleOut || size > size_ - pos_) {
            ok = false;
            return;
        }
        text.assign(reinterpret_cast<const char*>(data_ + pos_), size);
        pos_ += size;
    }

    void section(StatePart) {}

  private:
    bool take(size_t n) {
        // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could
        // overflow for a huge n.
        if (!ok || n > size_ - pos_) {
            ok = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The hash: four lanes of multiply-rotate rounds over 32-byte blocks (in the
// manner of xxHash), scalars mixed in one at a time. Fast enough for a check
// of every frame.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
// r must be 1..63, since a shift by 64 is undefined.
constexpr uint64_t rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
inline uint64_t hash_round(uint64_t lane, uint64_t word) {
    return rotl(lane + word * kPrime2, 31) * kPrime1;
}
inline uint64_t load64(const uint8_t* p) {
    uint64_t word;
    // memcpy permits any alignment; the swap below gives big-endian machines the same word.
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// One part's hash.
class Lanes {
  public:
    static constexpr uint64_t kKeys[4] = {0xBE4BA423396CFEB8ull, 0x1CAD21F72C81017Cull,
                                          0xDB979083E96DD4DEull, 0x1F67B3B7A4A44072ull};
    uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    uint64_t blocks = 0;
    // The swap makes successive words go alternately into two running values, those in lanes 0 and
    // 3. Each round builds on the value before it, so the order of the calls matters.
    void mix(uint64_t word) {
        lanes[0] = hash_round(lanes[0], word);
        std::swap(lanes[0], lanes[3]); // spread scalars over the lanes
    }
    // A 32-byte block: each word, keyed by its lane and the block's number,
    // adds the product of its halves and itself (one multiply a word, in the
    // manner of xxHash's third version), so equal words in other places count
    // differently.
    void block(const uint8_t* p) {
        // The block number runs on across calls within a part, so a second array there continues
        // the count instead of repeating the salts of the first. blocks_avx2 must derive the same
        // salts.
        const uint64_t salt = blocks++ * kPrime1;
        for (int i = 0; i < 4; ++i) {
            const uint64_t word = load64(p + 8 * i);
            const uint64_t keyed = word ^ (kKeys[i] + salt);
            lanes[i] += (keyed & 0xFFFFFFFFu) * (keyed >> 32) + word;
        }
    }
    // `count` blocks; the same sums as block() `count` times.
    bool vector = arena_rows::vector_rows();
    void blocks_of(const uint8_t* p, size_t count) {
#if defined(__x86_64__)
        // The flag must be true only on a CPU with AVX2; elsewhere these instructions would fault.
        if (vector) {
            blocks_avx2(p, count);
            return;
        }
#endif
        for (; count > 0; --count, p += 32) block(p);
    }
#if defined(__x86_64__)
    // One block's term for the four lanes: the product of each keyed word's
    // halves, and the word.
    [[gnu::target("avx2")]] static __m256i avx2_term(const uint8_t* at, __m256i keys,
                                                     __m256i salt) {
        const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i keyed = _mm256_xor_si256(word, _mm256_add_epi64(keys, salt));
        // _mm256_mul_epu32 multiplies just the low 32 bits of each lane, so the shift brings the
        // high half down to serve as the other factor.
        return _mm256_add_epi64(_mm256_mul_epu32(keyed, _mm256_srli_epi64(keyed, 32)), word);
    }
    // Two sums side by side, added at the end (the same sums: addition
    // modulo 2^64 does not mind the order), so no block waits on the last.
    [[gnu::target("avx2")]] void blocks_avx2(const uint8_t* p, size_t count) {
        const __m256i keys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeys));
        const __m256i step = _mm256_set1_epi64x(static_cast<long long>(kPrime1));
        const __m256i step2 = _mm256_add_epi64(step, step);
        __m256i salt0 = _mm256_set1_epi64x(static_cast<long long>(blocks * kPrime1));
        __m256i salt1 = _mm256_add_epi64(salt0, step);
        // Only sum0 starts from the lanes; sum1 starts at zero, so the old values are counted once
        // when the two are added.
        __m256i sum0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
        __m256i sum1 = _mm256_setzero_si256();
        size_t i = 0;
        for (; i + 2 <= count; i += 2, p += 64) {
            sum0 = _mm256_add_epi64(sum0, avx2_term(p, keys, salt0));
            sum1 = _mm256_add_epi64(sum1, avx2_term(p + 32, keys, salt1));
            salt0 = _mm256_add_epi64(salt0, step2);
            salt1 = _mm256_add_epi64(salt1, step2);
        }
        // An odd count leaves one block, and salt0 has already advanced to its number. With blocks
        // at 5 and a count of 3, sum0 takes blocks 5 and 7 and sum1 takes 6.
        if (i < count) sum0 = _mm256_add_epi64(sum0, avx2_term(p, keys, salt0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(sum0, sum1));
        blocks += count;
    }
#endif
    uint64_t digest() const {
        // The different rotations make equal values in different lanes count differently. The
        // lanes are only read, so hashing could go on after a digest.
        uint64_t h = blocks + rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) +
                     rotl(lanes[3], 18);
        for (uint64_t lane : lanes) h = (h ^ hash_round(0, lane)) * kPrime1 + kPrime2;
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        return h;
    }
};

// Hashes each part of the state on its own lanes.
class Hasher {
  public:
    explicit Hasher(bool vector) {
        for (Lanes& lanes : parts_) lanes.vector = vector;
    }
    // Adding the size makes the width count: 5 mixes as 6 from a uint8_t and as 7 from a uint16_t.
    template <typename T> void value(const T& value) { part().mix(as_unsigned(value) + sizeof(T)); }
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        Lanes& lanes = part();
        // The length goes in first because the tail is padded with zeros: without it, a last byte
        // of zero could hash like no byte at all. The 18 bytes of game_palette make no block, two
        // 8-byte words and a 2-byte tail.
        lanes.mix(size);
        lanes.blocks_of(p, size / 32);
        p += size / 32 * 32;
        size %= 32;
        for (; size >= 8; p += 8, size -= 8) lanes.mix(load64(p));
        uint64_t tail = 0;
        for (size_t i = 0; i < size; ++i) tail |= uint64_t{p[i]} << (8 * i);
        if (size) lanes.mix(tail);
    }
    void flag(bool f) { part().mix(f ? 1 : 2); }
    void vector(pc::InterruptHandler handler) { part().mix(0x100 + code_of(handler)); }
    // The 256 vectors as a block of their codes (one mix each would be slow).
    void vectors(const pc::InterruptHandler (&handlers)[256]) {
        uint8_t codes[256];
        for (int i = 0; i < 256; ++i) codes[i] = code_of(handlers[i]);
        bytes(codes, sizeof codes);
    }
    void phase(Phase phase) { part().mix(0x200 + static_cast<uint64_t>(phase)); }
    void text(const std::string& text) { bytes(text.data(), text.size()); }
    void section(StatePart part) { current_ = static_cast<size_t>(part); }
    StateHashes digests() const {
        StateHashes hashes;
        for (size_t i = 0; i < kStateParts; ++i) hashes.part[i] = parts_[i].digest();
        return hashes;
    }

  private:
    Lanes& part() { return parts_[current_]; }
    Lanes parts_[kStateParts];
    size_t current_ = 0;
};

// What restore_state accepts beyond the bytes' form: every value that the
// game uses as an index or a divisor stays within what the game itself makes.
bool plausible(const Game& g) {
    const pc::Machine& m = g.pc;
    if (m.video_mode != 3 && m.video_mode != 0x13) return false;
    if (m.write_component > 2 || m.read_component > 2) return false;
    // A column equal to kTextColumns is accepted, one past the last index, while rows stop at 24.
    if (m.text_row < 0 || m.text_row > 24 || m.text_column < 0 || m.text_column > pc::kTextColumns)
        return false;
    if (m.clock.fps < 1 || m.clock.fps > 1000) return false;
    for (const Player& p : g.players) {
        if (p.x < 0 || p.x > 319 || p.y < 0 || p.y > 199 || p.tool < 0 || p.tool > 3) return false;
        for (int t = 0; t < kToolCount; ++t)
            if (p.stock[t] < 0 || p.stock[t] > tool_initial_stock[t]) return false;
    }
    const Walker& w = g.walker;
    if (w.direction < 0 || w.direction > 3 || w.x < 0 || w.x > 319 || w.y < 0 || w.y > 199)
        return false;
    return true;
}

} // namespace

StateHashes state_hashes_with(const Game& game, bool vector) {
    Hasher hasher(vector);
    visit_state(game, hasher);
    return hasher.digests();
}

StateHashes state_hashes(const Game& game) {
    return state_hashes_with(game, arena_rows::vector_rows());
}

uint64_t StateHashes::whole() const {
    // Fresh lanes take the part hashes in StatePart order, so reordering the enum changes the
    // whole hash even for an unchanged game.
    Lanes lanes;
    for (uint64_t h : part) lanes.mix(h);
    return lanes.digest();
}

uint64_t state_hash(const Game& game) {
    return state_hashes(game).whole();
}

const char* state_part_name(size_t part) {
    // The names must stay in the order of StatePart; an index past the end gives "?" instead of
    // reading outside the table.
    static constexpr const char* kNames[kStateParts] = {
        "machine", "screen", "dac", "fb", "keys", "players", "tally", "palette", "random", "main"};
    return part < kStateParts ? kNames[part] : "?";
}

std::vector<uint8_t> save_state(const Game& game) {
    Writer writer;
    writer.out.reserve(140000);
    writer.bytes(kMagic, sizeof kMagic);
    writer.value(kStateVersion);
    visit_state(game, writer);
    // The checksum is computed before its own four bytes are appended, so it covers the magic, the
    // version and every field, but not itself.
    writer.value(pc::crc32_of(writer.out.data(), writer.out.size()));
    // A member of a local is not moved on return by itself; without std::move the whole buffer
    // would be copied.
    return std::move(writer.out);
}

bool restore_state(Game& game, std::span<const uint8_t> bytes) {
    // Twelve bytes is the least possible: magic, version and checksum. This keeps the subtractions
    // below from wrapping.
    if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    const size_t body = bytes.size() - 4;
    Reader crc_reader(bytes.data() + body, 4);
    uint32_t crc = 0;
    crc_reader.value(crc);
    if (crc != pc::crc32_of(bytes.data(), body)) return false;
    Reader reader(bytes.data() + sizeof kMagic, body - sizeof kMagic);
    uint32_t version = 0;
    reader.value(version);
    if (version != kStateVersion) return false;
    // Reading goes into a separate game, so a failure at any point leaves the caller's untouched.
    // It lives on the heap because a Game carries whole screen buffers.
    auto restored = std::make_unique<Game>();
    visit_state(*restored, reader);
    // at_end() refuses surplus bytes after the last field, even when the checksum matches.
    if (!reader.ok || !reader.at_end() || !plausible(*restored)) return false;
    // The disk and sprite table are not in the bytes, so they are carried over before the
    // assignment, which would otherwise replace them with the new game's own.
    restored->pc.disk = game.pc.disk;
    std::memcpy(restored->sprite_table, game.sprite_table, sizeof game.sprite_table);
    game = *restored;
    return true;
}

} // namespace cellduel
