// The messages two cellduel machines exchange, and their bytes on the wire.
//
// Every packet is one message: a type byte, then the fields in little-endian
// order. The parser takes any bytes at all: a packet that is short, long, of an
// unknown type or with a field out of range is refused (nullopt), never read
// past its end.
#pragma once

#include "bindings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cellduel::net {

// Bumped whenever a message changes shape or meaning.
inline constexpr uint16_t kProtocolVersion = 2;
inline constexpr uint32_t kMagic = 0x4E44'4C43; // "CLDN" as it reaches the wire
inline constexpr uint16_t kDefaultPort = 24640;
inline constexpr size_t kMaxVersionText = 32;
inline constexpr size_t kMaxPictures = 8;
inline constexpr size_t kMaxInputsPerPacket = 64;
inline constexpr size_t kMaxHashesPerPacket = 64;
inline constexpr size_t kMaxRepairInputs = 65535;
inline constexpr size_t kMaxRepairState = 4u << 20; // compressed bytes
inline constexpr size_t kMaxByeInputs = 65535;

// A player's input for one frame: which of their keys are held, the six of a
// side as the bindings' mask (KeyBit), and Escape.
namespace input_bit {
inline constexpr uint8_t left = kLeftBit, right = kRightBit, up = kUpBit, down = kDownBit,
                         step = kStepBit, use = kUseBit, escape = 64;
inline constexpr uint8_t all = kAllKeyBits | escape;
} // namespace input_bit

// Joiner -> host, unreliable, every 100 ms from connecting until the Welcome.
struct Hello {
    uint32_t magic = kMagic;
    uint16_t protocol = kProtocolVersion;
    std::string version;                // the game's version text
    std::vector<uint32_t> picture_crcs; // CRC-32 of each picture file, in a fixed order
    bool operator==(const Hello&) const = default;
};

// Host -> joiner, unreliable, in answer to each Hello: accepted; the game the host set up.
struct Welcome {
    int32_t time_limit = 60;
    uint32_t start_tick = 0;
    uint16_t fps = 35;
    bool operator==(const Welcome&) const = default;
};

enum class RejectReason : uint8_t { protocol = 1, version = 2, pictures = 3, busy = 4 };
inline constexpr uint8_t kLastRejectReason = 4;

// Host -> joiner, reliable: refused, and why; carries the host's version text
// (a second joiner while a game is on is told `busy`).
struct Reject {
    RejectReason reason = RejectReason::protocol;
    std::string version;
    bool operator==(const Reject&) const = default;
};

// What Inputs.flags say.
namespace input_flag {
inline constexpr uint8_t ready = 1;     // the sender's player has pressed space at the title
inline constexpr uint8_t saw_ready = 2; // the sender has heard that the receiver's has
inline constexpr uint8_t all = 3;
} // namespace input_flag

// Either way, unreliable, every frame (and every 25 ms at the title): the
// sender's own inputs from `first` on (every one the other side has not
// acknowledged yet), where the sender's game is, what it has of the other's
// inputs and hashes, whether its player is ready, and timestamps for the round trip.
struct Inputs {
    uint32_t frame = 0; // the sender's next frame to simulate
    uint32_t ack = 0;   // the sender holds the receiver's inputs for every frame below this
    uint32_t first = 0; // frame of inputs[0]
    std::vector<uint8_t> inputs;
    uint32_t sent_ms = 0;    // sender's clock at sending
    uint32_t echo_ms = 0;    // the last sent_ms the sender got from the receiver
    uint32_t echo_age = 0;   // how long the sender held that echo before this packet, ms
    uint32_t hash_ack = 0;   // the sender holds the receiver's hashes for every frame below this
    uint16_t hash_epoch = 0; // ... as of the receiver's repair count `hash_epoch`
    uint8_t flags = 0;       // input_flag bits
    bool operator==(const Inputs&) const = default;
};

// Either way, unreliable, every frame: the state hash after each confirmed frame
// from `first` on (every one the other side has not acknowledged yet).
// `epoch` counts the repairs the sender has applied or sent.
struct Hashes {
    uint16_t epoch = 0;
    uint32_t first = 0;
    std::vector<uint64_t> hashes;
    bool operator==(const Hashes&) const = default;
};

// Host -> joiner, reliable, after a hash mismatch at frame `differs` (where the
// host's hash is `hash`): the host's state at the start of `frame`
// (zlib-compressed), and its own inputs from `first_input` to `frame`.
struct Repair {
    uint16_t epoch = 0;
    uint32_t differs = 0;
    uint64_t hash = 0;
    uint32_t frame = 0;
    uint32_t first_input = 0;
    std::vector<uint8_t> inputs;
    std::vector<uint8_t> state; // compressed
    bool operator==(const Repair&) const = default;
};

// Why a side ends: its player left, the game is over, something went wrong,
// or it heard nothing from the other side for the silence rule's time.
enum class ByeReason : uint8_t { quit = 1, finished = 2, error = 3, silent = 4 };
inline constexpr uint8_t kLastByeReason = 4;

// Either way, unreliable and repeated until the end is agreed: the sender ends
// the game and would end it at frame `frame` (its last confirmed one); its own
// inputs from `first` to `frame` go along, so the receiver can reach that frame
// too. Both sides end at the later of the two frames. `agreed`: the sender holds
// the receiver's Bye.
struct Bye {
    ByeReason reason = ByeReason::quit;
    uint32_t frame = 0;
    uint32_t first = 0;
    std::vector<uint8_t> inputs;
    bool agreed = false;
    bool operator==(const Bye&) const = default;
};

using Message = std::variant<Hello, Welcome, Reject, Inputs, Hashes, Repair, Bye>;

// The bytes of `message`. Fields longer than their limits are cut to them.
std::vector<uint8_t> encode(const Message& message);

// The message in `bytes`, or nullopt for anything that is not exactly one
// well-formed message.
std::optional<Message> parse(std::span<const uint8_t> bytes);

// A short name of the message's type, for logs ("inputs", "repair", ...).
const char* message_name(const Message& message);

// Text from the other machine as it may be shown: every byte outside printable
// ASCII (and a backslash) written as \xNN; newlines kept when `newlines`.
std::string printable(std::string_view text, bool newlines = false);

} // namespace cellduel::net
