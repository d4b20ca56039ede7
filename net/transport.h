// How messages travel between the two machines: links to peers, each with an
// unreliable channel (late or lost packets are simply gone) and a reliable,
// ordered one. Our own layer over UDP carries a real game; a seeded lossy link
// carries tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cellduel::net {

enum class Delivery : uint8_t { unreliable, reliable };

struct TransportEvent {
    enum class Kind : uint8_t { connected, received, disconnected };
    Kind kind = Kind::received;
    uint32_t peer = 0;          // which peer; a waiting host may hear from several
    std::vector<uint8_t> bytes; // for received
    uint32_t word = 0;          // for disconnected: what the peer's close() said
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Sends to `peer`; dropped when it is gone.
    virtual void send(uint32_t peer, Delivery delivery, std::span<const uint8_t> bytes) = 0;
    // The next event that has arrived, waiting at most `timeout_ms` for one;
    // false when there is none.
    virtual bool poll(TransportEvent& event, int timeout_ms) = 0;
    // Leaves `peer` once what is queued for it has gone; nothing more is heard from it.
    virtual void drop(uint32_t peer) = 0;
    // Sends what is queued and leaves every peer, telling each `word` (a
    // transport may drop what is queued at the other end when the leaving
    // arrives, so a last word goes with it); waits at most `timeout_ms`.
    virtual void close(int timeout_ms, uint32_t word = 0) = 0;
};

} // namespace cellduel::net
