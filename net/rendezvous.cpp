/*
 * Pairs two UDP peers under a random code and passes datagrams between them, without touching a
 * socket: handle takes one datagram with its source and time and returns what to send. Each call
 * first lets expire drop old games; relays are then served at once, while registers and joins must
 * pass allow. by_code holds the games and code_of leads from a peer's address to its code, so both
 * maps have to be updated together. now_ms must not run backwards, because ages are unsigned
 * differences.
 */
#include "rendezvous.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>

namespace cellduel::net {
namespace {

// Kinds 1, 3 and 6 are accepted from peers; the others are only sent.
enum Kind : uint8_t {
    kRegister = 1,
    kCode = 2,
    kJoin = 3,
    kPeer = 4,
    kRefused = 5,
    kRelay = 6,
    kRelayed = 7
};
enum Why : uint8_t { kNoSuchCode = 1, kTaken = 2 };

// Letters and digits nobody misreads aloud or on paper: no 0/O, 1/I/L.
constexpr char kCodeLetters[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// The address bytes are already in network order and are copied as they are; the port goes to host
// order and is then written high byte first, so 24640 (0x6040) becomes 60 40. A family other than
// AF_INET6 is read as IPv4.
std::vector<uint8_t> peer_message(const Address& a) {
    std::vector<uint8_t> m = {kRendezvousMarker, kPeer};
    if (a.storage.ss_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(&a.storage);
        m.push_back(6);
        m.insert(m.end(), six->sin6_addr.s6_addr, six->sin6_addr.s6_addr + 16);
        const uint16_t port = ntohs(six->sin6_port);
        m.push_back(static_cast<uint8_t>(port >> 8));
        m.push_back(static_cast<uint8_t>(port));
    } else {
        const auto* four = reinterpret_cast<const sockaddr_in*>(&a.storage);
        m.push_back(4);
        const auto* b = reinterpret_cast<const uint8_t*>(&four->sin_addr.s_addr);
        m.insert(m.end(), b, b + 4);
        const uint16_t port = ntohs(four->sin_port);
        m.push_back(static_cast<uint8_t>(port >> 8));
        m.push_back(static_cast<uint8_t>(port));
    }
    return m;
}

} // namespace

// The port is left out, so in allow all sockets of one host share one count. If the conversion
// fails, the zeroed buffer yields an empty string.
std::string Address::host() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, text,
                  sizeof text);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, text,
                  sizeof text);
    return text;
}

// Length is compared first so that memcmp covers equal sizes. The order means nothing as an
// address but is consistent, which the map needs. Every byte up to length counts, so a peer is
// recognised only if its unused bytes are filled the same way each time.
bool Address::operator<(const Address& other) const {
    if (length != other.length) return length < other.length;
    return std::memcmp(&storage, &other.storage, length) < 0;
}

bool Address::operator==(const Address& other) const {
    return length == other.length && std::memcmp(&storage, &other.storage, length) == 0;
}

Rendezvous::Rendezvous(const RendezvousLimits& l, uint64_t seed) : limits(l) {
    // A nonzero seed gives a repeatable sequence of codes.
    if (seed == 0) {
        // Codes must be hard to guess: seeded from the system's randomness.
        std::ifstream urandom("/dev/urandom", std::ios::binary);
        urandom.read(reinterpret_cast<char*>(&seed), sizeof seed);
        seed ^= std::random_device{}();
    }
    random.seed(seed);
}

std::string Rendezvous::new_code() {
    // The bound is inclusive and sizeof counts the closing NUL, hence the 2: 31 letters make
    // sizeof 32 and indexes 0 to 30.
    std::uniform_int_distribution<size_t> pick(0, sizeof kCodeLetters - 2);
    for (;;) {
        std::string code;
        for (size_t i = 0; i < kCodeLength; ++i) code += kCodeLetters[pick(random)];
        // A code still in use is drawn again, since a duplicate would lead joiners to another
        // host's game.
        if (!by_code.count(code)) return code;
    }
}

// Counts requests in a fixed window that opens with a source's first one. With the default limits
// the 11th request within 10 seconds is refused; refused ones are counted but do not prolong the
// window.
bool Rendezvous::allow(const Address& from, uint64_t now_ms) {
    const std::string host = from.host();
    auto it = sources.find(host);
    if (it == sources.end()) {
        if (sources.size() >= limits.max_sources) {
            // Forget the sources whose window has passed; if none has, refuse.
            std::erase_if(sources, [&](const auto& s) {
                return now_ms - s.second.window_start >= limits.window_ms;
            });
            if (sources.size() >= limits.max_sources) return false;
        }
        it = sources.emplace(host, Source{now_ms, 0}).first;
    }
    Source& s = it->second;
    if (now_ms - s.window_start >= limits.window_ms) s = {now_ms, 0};
    return ++s.requests <= limits.requests_per_window;
}

void Rendezvous::expire(uint64_t now_ms) {
    // The sweep walks every game, so it runs at most once per 1000 ms; a game can therefore
    // outlast its limit a little.
    if (now_ms - last_expiry < 1000) return;
    last_expiry = now_ms;
    for (auto it = by_code.begin(); it != by_code.end();) {
        const Game& g = it->second;
        const uint64_t age = now_ms - g.last_ms;
        if (age < (g.matched ? limits.idle_game_ms : limits.code_lifetime_ms)) {
            ++it;
            continue;
        }
        // g refers into the entry erased below, so the addresses must be used first. An unmatched
        // game has no joiner to remove.
        code_of.erase(g.host);
        if (g.matched) code_of.erase(g.joiner);
        it = by_code.erase(it);
    }
}

std::vector<Datagram> Rendezvous::handle(const Address& from, std::span<const uint8_t> bytes,
                                         uint64_t now_ms) {
    expire(now_ms);
    std::vector<Datagram> out;
    if (bytes.size() < 2 || bytes[0] != kRendezvousMarker) {
        ++dropped_count;
        return out;
    }
    const uint8_t kind = bytes[1];
    const std::span<const uint8_t> body = bytes.subspan(2);
    if (kind == kRelay) {
        // Only between the two peers matched, and never more than came in.
        const auto mine = code_of.find(from);
        if (mine == code_of.end() || body.size() > kMaxRelayBytes) {
            ++dropped_count;
            return out;
        }
        // The index finds an existing game and does not create one, because expire removes a
        // game's code_of entries along with it.
        Game& g = by_code[mine->second];
        if (!g.matched) {
            ++dropped_count;
            return out;
        }
        // After the match only relays and a repeated join renew this time, so a pair that talks
        // directly is let go here after idle_game_ms.
        g.last_ms = now_ms;
        std::vector<uint8_t> m = {kRendezvousMarker, kRelayed};
        m.insert(m.end(), body.begin(), body.end());
        relayed += body.size();
        out.push_back({from == g.host ? g.joiner : g.host, std::move(m)});
        return out;
    }
    // The kind is tested first, so unknown kinds use up no request and no place in sources.
    if ((kind != kRegister && kind != kJoin) || !allow(from, now_ms)) {
        ++dropped_count;
        return out;
    }
    if (kind == kRegister && body.empty()) {
        // Answered before the max_games test, so a full server still repeats a known code. last_ms
        // stays as it was: asking again does not extend the code's life.
        if (const auto mine = code_of.find(from); mine != code_of.end()) {
            // Asked again (an answer lost): the same code.
            std::vector<uint8_t> m = {kRendezvousMarker, kCode};
            m.insert(m.end(), mine->second.begin(), mine->second.end());
            out.push_back({from, std::move(m)});
            return out;
        }
        if (by_code.size() >= limits.max_games) {
            ++dropped_count;
            return out;
        }
        const std::string code = new_code();
        Game g;
        g.host = from;
        g.last_ms = now_ms;
        by_code.emplace(code, g);
        code_of[from] = code;
        std::vector<uint8_t> m = {kRendezvousMarker, kCode};
        m.insert(m.end(), code.begin(), code.end());
        out.push_back({from, std::move(m)});
        return out;
    }
    if (kind == kJoin && body.size() == kCodeLength) {
        const std::string code(body.begin(), body.end());
        auto it = by_code.find(code);
        auto refuse = [&](uint8_t why) {
            out.push_back({from, {kRendezvousMarker, kRefused, why}});
        };
        if (it == by_code.end()) {
            refuse(kNoSuchCode);
        } else if (it->second.matched && !(it->second.joiner == from)) {
            refuse(kTaken);
        } else if (it->second.host == from) {
            refuse(kNoSuchCode);
        } else {
            Game& g = it->second;
            g.matched = true;
            g.joiner = from;
            g.last_ms = now_ms;
            // This entry is what lets the joiner's relay datagrams through.
            code_of[from] = code;
            out.push_back({from, peer_message(g.host)});
            out.push_back({g.host, peer_message(from)});
        }
        return out;
    }
    // Reached by a register with a body or a join whose code is not kCodeLength long; both have
    // already counted against the rate.
    ++dropped_count;
    return out;
}

std::vector<uint8_t> rendezvous_register() {
    return {kRendezvousMarker, kRegister};
}

std::vector<uint8_t> rendezvous_join(const std::string& code) {
    std::vector<uint8_t> m;
    m.reserve(2 + code.size());
    m.push_back(kRendezvousMarker);
    m.push_back(kJoin);
    m.insert(m.end(), code.begin(), code.end());
    return m;
}

// The server's limit of kMaxRelayBytes applies to `bytes` alone, without the two bytes put in
// front.
std::vector<uint8_t> rendezvous_relay(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> m;
    m.reserve(2 + bytes.size());
    m.push_back(kRendezvousMarker);
    m.push_back(kRelay);
    m.insert(m.end(), bytes.begin(), bytes.end());
    return m;
}

} // namespace cellduel::net
