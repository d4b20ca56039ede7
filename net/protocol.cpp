/*
 * Turns a Message into the bytes of one packet and back. encode visits the variant with Encoder,
 * which appends fields to a Writer; parse reads the type byte, then pulls the same fields in the
 * same order through a Reader. Range checks only mark the Reader as failed, and the one test at
 * the end decides whether the message is handed out. The wire format exists only as these two
 * matching sequences, so an Encoder overload and its case in parse must change together.
 */
#include "protocol.h"

#include <algorithm>

namespace cellduel::net {
namespace {

// These values go on the wire and are separate from the variant's index: Inputs is type 5 but
// alternative 3.
enum Type : uint8_t {
    kHello = 1,
    kWelcome = 2,
    kReject = 3,
    // 4 was a ready message; readiness rides on the inputs now
    kInputs = 5,
    kHashes = 6,
    kRepair = 7,
    kBye = 8
};

// Integers are split by shifting, so the bytes come out least significant first on any machine:
// u16(300) appends 2C 01.
class Writer {
  public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        for (int i = 0; i < 2; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    // The cut to kMaxVersionText keeps the length within its single byte and within what
    // Reader::text accepts: a text of 40 bytes goes out as the count 32 and its first 32 bytes.
    void text(const std::string& s) {
        const size_t n = std::min(s.size(), kMaxVersionText);
        u8(static_cast<uint8_t>(n));
        raw(reinterpret_cast<const uint8_t*>(s.data()), n);
    }
    std::vector<uint8_t> bytes;
};

// Reads fields off the front of a packet; once a read fails every later one
// fails too, so a message is checked once, at the end.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> b) : bytes(b) {}
    // pos never passes bytes.size(), so the subtraction cannot wrap, whereas testing pos + n could
    // overflow for a huge n. A failed take moves neither pos nor p.
    bool take(size_t n, const uint8_t*& p) {
        if (!ok || bytes.size() - pos < n) {
            ok = false;
            return false;
        }
        p = bytes.data() + pos;
        pos += n;
        return true;
    }
    // Takes at most 8 bytes and gives 0 once a read has failed, so callers must not trust a value
    // before done(). Each byte is widened before the shift, since a shift in plain int could not
    // reach the upper bytes. The bytes 2C 01 give 0x2C + 0x100 = 300.
    uint64_t le(size_t n) {
        const uint8_t* p = nullptr;
        if (!take(n, p)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
        return v;
    }
    uint8_t u8() { return static_cast<uint8_t>(le(1)); }
    uint16_t u16() { return static_cast<uint16_t>(le(2)); }
    uint32_t u32() { return static_cast<uint32_t>(le(4)); }
    uint64_t u64() { return le(8); }
    // The buffer grows only after take has found n bytes present, so a large count in a short
    // packet allocates nothing.
    void bytes_into(size_t n, std::vector<uint8_t>& out) {
        const uint8_t* p = nullptr;
        if (take(n, p)) out.assign(p, p + n);
    }
    std::string text() {
        const size_t n = u8();
        // Clearing ok makes the take below fail, so an overlong text comes back empty.
        if (n > kMaxVersionText) ok = false;
        const uint8_t* p = nullptr;
        if (!take(n, p)) return {};
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    void fail() { ok = false; }
    bool done() const { return ok && pos == bytes.size(); }

  private:
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    bool ok = true;
};

struct Encoder {
    Writer& w;
    void operator()(const Hello& m) {
        w.u8(kHello);
        w.u32(m.magic);
        w.u16(m.protocol);
        w.text(m.version);
        const size_t n = std::min(m.picture_crcs.size(), kMaxPictures);
        w.u8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) w.u32(m.picture_crcs[i]);
    }
    void operator()(const Welcome& m) {
        w.u8(kWelcome);
        // A negative limit travels as its two's complement pattern, which parse casts back to
        // int32_t.
        w.u32(static_cast<uint32_t>(m.time_limit));
        w.u32(m.start_tick);
        w.u16(m.fps);
    }
    void operator()(const Reject& m) {
        w.u8(kReject);
        w.u8(static_cast<uint8_t>(m.reason));
        w.text(m.version);
    }
    void operator()(const Inputs& m) {
        w.u8(kInputs);
        w.u32(m.frame);
        w.u32(m.ack);
        w.u32(m.first);
        // A cut keeps the oldest inputs, so `first` still names the frame of the first byte sent.
        const size_t n = std::min(m.inputs.size(), kMaxInputsPerPacket);
        w.u8(static_cast<uint8_t>(n));
        w.raw(m.inputs.data(), n);
        w.u32(m.sent_ms);
        w.u32(m.echo_ms);
        w.u32(m.echo_age);
        w.u32(m.hash_ack);
        w.u16(m.hash_epoch);
        w.u8(m.flags);
    }
    void operator()(const Hashes& m) {
        w.u8(kHashes);
        w.u16(m.epoch);
        w.u32(m.first);
        const size_t n = std::min(m.hashes.size(), kMaxHashesPerPacket);
        w.u8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) w.u64(m.hashes[i]);
    }
    void operator()(const Repair& m) {
        w.u8(kRepair);
        w.u16(m.epoch);
        w.u32(m.differs);
        w.u64(m.hash);
        w.u32(m.frame);
        w.u32(m.first_input);
        const size_t n = std::min(m.inputs.size(), kMaxRepairInputs);
        w.u16(static_cast<uint16_t>(n));
        w.raw(m.inputs.data(), n);
        const size_t s = std::min(m.state.size(), kMaxRepairState);
        w.u32(static_cast<uint32_t>(s));
        w.raw(m.state.data(), s);
    }
    void operator()(const Bye& m) {
        w.u8(kBye);
        w.u8(static_cast<uint8_t>(m.reason));
        w.u32(m.frame);
        w.u32(m.first);
        const size_t n = std::min(m.inputs.size(), kMaxByeInputs);
        w.u16(static_cast<uint16_t>(n));
        w.raw(m.inputs.data(), n);
        w.u8(m.agreed ? 1 : 0);
    }
};

bool valid_input(uint8_t b) {
    return (b & ~input_bit::all) == 0;
}

} // namespace

std::vector<uint8_t> encode(const Message& message) {
    Writer w;
    std::visit(Encoder{w}, message);
    // The explicit move matters: a member of a local object would otherwise be copied on return.
    return std::move(w.bytes);
}

std::optional<Message> parse(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    Message message;
    // An empty packet reads as type 0, which no case matches, so it ends in the default.
    switch (r.u8()) {
    case kHello: {
        Hello m;
        m.magic = r.u32();
        // Only the magic is checked here; a different protocol number still parses, which leaves
        // the caller able to answer it.
        if (m.magic != kMagic) r.fail();
        m.protocol = r.u16();
        m.version = r.text();
        const size_t n = r.u8();
        // A bad count does not stop the loop, but being one byte it bounds it to 255 rounds.
        if (n > kMaxPictures) r.fail();
        for (size_t i = 0; i < n; ++i) m.picture_crcs.push_back(r.u32());
        message = std::move(m);
        break;
    }
    case kWelcome: {
        Welcome m;
        m.time_limit = static_cast<int32_t>(r.u32());
        m.start_tick = r.u32();
        m.fps = r.u16();
        // The zeros of failed reads fall outside these ranges too, as does a time limit with its
        // top bit set, which turns negative.
        if (m.time_limit < 2 || m.fps < 1 || m.fps > 1000) r.fail();
        message = m;
        break;
    }
    case kReject: {
        Reject m;
        const uint8_t reason = r.u8();
        if (reason < 1 || reason > kLastRejectReason) r.fail();
        m.reason = static_cast<RejectReason>(reason);
        m.version = r.text();
        message = std::move(m);
        break;
    }
    case kInputs: {
        Inputs m;
        m.frame = r.u32();
        m.ack = r.u32();
        m.first = r.u32();
        const size_t n = r.u8();
        // The sum is made in 64 bits because it would wrap in 32: first = 4294967295 with one
        // input would otherwise end at frame 0 and pass.
        if (n > kMaxInputsPerPacket || uint64_t{m.first} + n > UINT32_MAX) r.fail();
        r.bytes_into(n, m.inputs);
        if (!std::all_of(m.inputs.begin(), m.inputs.end(), valid_input)) r.fail();
        m.sent_ms = r.u32();
        m.echo_ms = r.u32();
        m.echo_age = r.u32();
        m.hash_ack = r.u32();
        m.hash_epoch = r.u16();
        m.flags = r.u8();
        if (m.flags & ~input_flag::all) r.fail();
        message = std::move(m);
        break;
    }
    case kHashes: {
        Hashes m;
        m.epoch = r.u16();
        m.first = r.u32();
        const size_t n = r.u8();
        if (n > kMaxHashesPerPacket || uint64_t{m.first} + n > UINT32_MAX) r.fail();
        for (size_t i = 0; i < n; ++i) m.hashes.push_back(r.u64());
        message = std::move(m);
        break;
    }
    case kRepair: {
        Repair m;
        m.epoch = r.u16();
        m.differs = r.u32();
        m.hash = r.u64();
        m.frame = r.u32();
        m.first_input = r.u32();
        const size_t n = r.u16();
        // The inputs must cover first_input up to, not including, frame: 10 and 14 need n = 4. The
        // order test comes first because the unsigned difference would wrap.
        if (m.first_input > m.frame || m.frame - m.first_input != n) r.fail();
        r.bytes_into(n, m.inputs);
        if (!std::all_of(m.inputs.begin(), m.inputs.end(), valid_input)) r.fail();
        const size_t s = r.u32();
        // An empty state is refused as well, since a repair has nothing to load without one.
        if (s > kMaxRepairState || s == 0) r.fail();
        r.bytes_into(s, m.state);
        message = std::move(m);
        break;
    }
    case kBye: {
        Bye m;
        const uint8_t reason = r.u8();
        if (reason < 1 || reason > kLastByeReason) r.fail();
        m.reason = static_cast<ByeReason>(reason);
        m.frame = r.u32();
        m.first = r.u32();
        const size_t n = r.u16();
        if (m.first > m.frame || m.frame - m.first != n) r.fail();
        r.bytes_into(n, m.inputs);
        if (!std::all_of(m.inputs.begin(), m.inputs.end(), valid_input)) r.fail();
        const uint8_t agreed = r.u8();
        // Only 0 and 1 are accepted, so each value of the flag has a single encoding.
        if (agreed > 1) r.fail();
        m.agreed = agreed == 1;
        message = std::move(m);
        break;
    }
    default:
        return std::nullopt;
    }
    if (!r.done()) return std::nullopt;
    return message;
}

const char* message_name(const Message& message) {
    // Indexed by the variant's alternative, so the order must follow the Message type, not the
    // wire values.
    static constexpr const char* kNames[] = {"hello",  "welcome", "reject", "inputs",
                                             "hashes", "repair",  "bye"};
    return kNames[message.index()];
}

std::string printable(std::string_view text, bool newlines) {
    std::string out;
    for (char c : text) {
        // char may be signed; without the cast, byte E9 would be negative and index outside kHex.
        // As 233 it becomes \xe9. The backslash is escaped too, so text that already contains \x41
        // cannot pass for an escaped byte.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 32 && b < 127 && b != '\\') || (newlines && b == '\n')) {
            out += c;
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

} // namespace cellduel::net
