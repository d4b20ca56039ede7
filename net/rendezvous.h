// The rendezvous server's core (cellduel-server): a host registers and is
// given a short code; a joiner gives the code; each is told the other's
// public address, to open a direct path; where none opens, the server relays
// the game's datagrams, but only between the two peers it matched, never more
// bytes than it was sent, and never to anyone else.
//
// Datagrams: a marker byte 0xCE, a kind byte, then the kind's fields:
//   register (1)            host -> server
//   code (2) CODE[6]        server -> host: the code to read out
//   join (3) CODE[6]        joiner -> server
//   peer (4) ADDRESS        server -> both: the other side's address (a family
//                           byte 4 or 6, its 4 or 16 bytes, the port, big-endian)
//   refused (5) WHY         server -> joiner: 1 no such code, 2 taken by another joiner
//   relay (6) BYTES         either side -> server: carry BYTES to the other
//   relayed (7) BYTES       server -> the other side
// Everything else, and anything from a source over its rate, is dropped
// without a reply.
#pragma once

#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <random>
#include <span>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace cellduel::net {

inline constexpr uint8_t kRendezvousMarker = 0xCE;
inline constexpr size_t kCodeLength = 6;
inline constexpr size_t kMaxRelayBytes = 1400;

// A UDP address, comparable.
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // The host part alone (IPv4 or IPv6), for rate limits.
    std::string host() const;
    bool operator<(const Address& other) const;
    bool operator==(const Address& other) const;
};

struct RendezvousLimits {
    size_t max_games = 10000;           // registered or matched, at once
    uint64_t code_lifetime_ms = 600000; // a code nobody joined expires
    uint64_t idle_game_ms = 60000;      // a matched game whose relay is silent this long is let go
    uint32_t requests_per_window = 10;  // registers and joins a source may make ...
    uint64_t window_ms = 10000;         // ... in this long
    size_t max_sources = 4096;          // sources remembered for the rate limit
};

struct Datagram {
    Address to;
    std::vector<uint8_t> bytes;
};

class Rendezvous {
  public:
    explicit Rendezvous(const RendezvousLimits& limits = {}, uint64_t seed = 0);
    // One datagram from `from` at `now_ms`: what to send in answer.
    std::vector<Datagram> handle(const Address& from, std::span<const uint8_t> bytes,
                                 uint64_t now_ms);
    size_t games() const { return by_code.size(); }
    uint64_t relayed_bytes() const { return relayed; }
    uint64_t dropped() const { return dropped_count; }

  private:
    struct Game {
        Address host, joiner;
        bool matched = false;
        uint64_t last_ms = 0;
    };
    bool allow(const Address& from, uint64_t now_ms);
    void expire(uint64_t now_ms);
    std::string new_code();

    RendezvousLimits limits;
    std::mt19937_64 random;
    std::map<std::string, Game> by_code;
    std::map<Address, std::string> code_of; // each peer's game
    struct Source {
        uint64_t window_start = 0;
        uint32_t requests = 0;
    };
    std::map<std::string, Source> sources;
    uint64_t relayed = 0, dropped_count = 0;
    uint64_t last_expiry = 0;
};

// The datagram a peer sends: register, join CODE, relay BYTES.
std::vector<uint8_t> rendezvous_register();
std::vector<uint8_t> rendezvous_join(const std::string& code);
std::vector<uint8_t> rendezvous_relay(std::span<const uint8_t> bytes);

} // namespace cellduel::net
