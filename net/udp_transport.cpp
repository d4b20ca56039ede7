/*
 * Carries messages over one UDP socket for a host that waits or a joiner that connects, with no
 * thread of its own: resends, greetings and reading happen only while the caller is inside poll()
 * or close(). Each datagram read passes through take(), which finds the peer by its address,
 * updates that peer's state and queues events; poll() hands these out one at a time. Reliable
 * messages wait in the sender's outgoing queue until each piece is acknowledged, and in the
 * receiver's map until their turn comes. The functions at the end open the sockets, resolve the
 * host's name and read the address a player types.
 */
#include "udp_transport.h"

#include "protocol.h"

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cellduel::net {
namespace {

// Every datagram: a marker byte, a kind byte, then the kind's fields.
constexpr uint8_t kMarker = 0xCD;
// Connect carries a token that accept echoes. Piece carries sequence, index and count, and is
// answered by an ack with sequence and index. Leave carries a word. Data gets no answer. The
// values are what goes over the wire, so both machines must agree on them.
enum Kind : uint8_t { kConnect = 1, kAccept = 2, kData = 3, kPiece = 4, kAck = 5, kLeave = 6 };
constexpr size_t kPieceBytes = 1100;      // bytes of a reliable message per datagram
constexpr size_t kMaxPieces = 4096;       // so a reliable message is at most 4.5 MB
constexpr size_t kMaxHeld = 8u << 20;     // bytes being put together, per peer
constexpr size_t kMaxDatagram = 65507;    // the most UDP carries
constexpr size_t kMaxPeers = 8;           // a waiting host's connections at a time
constexpr uint64_t kResendMs = 100;       // an unacknowledged piece goes again this often
constexpr uint64_t kConnectEveryMs = 200; // the joiner's greeting, until answered
constexpr uint64_t kDropAfterMs = 1000;   // a peer let go: its last pieces get this long

// The steady clock, so that setting the system's time neither stalls the resends nor sets them all
// off.
uint64_t now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The caller must have checked that four bytes are there. Each byte is widened before its shift,
// since a top byte of 128 or more would not fit a signed int when shifted by 24.
uint32_t get32(const uint8_t* p) {
    return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The bytes compared include the port, so two games on one machine count as two peers.
bool same(const sockaddr_storage& a, socklen_t alen, const sockaddr_storage& b, socklen_t blen) {
    return alen == blen && std::memcmp(&a, &b, alen) == 0;
}

// A reliable message not yet fully acknowledged. `left` equals the number of false entries in
// `acked`; at 0 the message is erased.
struct Outgoing {
    uint32_t seq = 0;
    std::vector<std::vector<uint8_t>> pieces; // whole datagrams, ready to send
    std::vector<bool> acked;
    size_t left = 0;
    // When the message last went out; one time serves all its pieces.
    uint64_t sent_ms = 0;
};

// A reliable message being put together. A count of 0 marks an entry just created, and an empty
// part is a piece not yet here.
struct Incoming {
    uint16_t count = 0;
    size_t have = 0;
    std::vector<std::vector<uint8_t>> parts;
};

// Sequence numbers run separately in each direction, both from 0. Messages below next_seq_in have
// been handed on, and `held` is the total size of the parts waiting in `incoming`; the two must
// change together.
struct Peer {
    uint32_t id = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
    bool connected = false;
    bool dropping = false;
    uint64_t dropped_ms = 0;
    uint32_t next_seq_out = 0;
    uint32_t next_seq_in = 0;
    std::deque<Outgoing> outgoing;
    std::map<uint32_t, Incoming> incoming;
    size_t held = 0;
};

class UdpTransport : public Transport {
  public:
    // Takes over the descriptor: close() or the destructor closes it.
    UdpTransport(int fd, bool listening) : sock(fd), listen(listening) {}
    ~UdpTransport() override { close(0, 0); }

    // Joiner: the host's address; the greeting goes until it is answered.
    void aim(const sockaddr_storage& address, socklen_t length) {
        Peer p;
        p.id = ++last_id;
        p.address = address;
        p.length = length;
        peers.push_back(std::move(p));
        // The lowest bit is set so that the token is never 0. An accept must echo it, so an answer
        // to another attempt is not taken for ours.
        token = static_cast<uint32_t>(now_ms() * 2654435761u) | 1;
    }

    void send(uint32_t id, Delivery delivery, std::span<const uint8_t> bytes) override {
        Peer* p = find(id);
        if (!p || !p->connected || p->dropping) return;
        if (delivery == Delivery::unreliable) {
            std::vector<uint8_t> d = {kMarker, kData};
            d.insert(d.end(), bytes.begin(), bytes.end());
            transmit(*p, d);
            return;
        }
        // Rounded up: 2500 bytes give (2500 + 1099) / 1100 = 3 pieces, of 1100, 1100 and 300
        // bytes.
        const size_t count = (bytes.size() + kPieceBytes - 1) / kPieceBytes;
        if (count == 0 || count > kMaxPieces) return; // no message of ours is empty
        Outgoing out;
        // Numbered only after the size check: a number used up by a refused message would leave a
        // gap, and the receiver would wait at it for good.
        out.seq = p->next_seq_out++;
        for (size_t i = 0; i < count; ++i) {
            std::vector<uint8_t> d = {kMarker, kPiece};
            put32(d, out.seq);
            put16(d, static_cast<uint16_t>(i));
            put16(d, static_cast<uint16_t>(count));
            const size_t from = i * kPieceBytes, to = std::min(bytes.size(), from + kPieceBytes);
            d.insert(d.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(to));
            // The header is stored with the bytes, so a resend is the same datagram again.
            out.pieces.push_back(std::move(d));
        }
        out.acked.assign(count, false);
        out.left = count;
        out.sent_ms = now_ms();
        for (const auto& d : out.pieces) transmit(*p, d);
        p->outgoing.push_back(std::move(out));
    }

    // Events already queued are given out before the socket is read again, so call it until it
    // returns false. False can come before the timeout, as an acknowledgement ends the wait but
    // makes no event.
    bool poll(TransportEvent& event, int timeout_ms) override {
        if (sock < 0) return false;
        service();
        if (events.empty()) {
            // A negative timeout is raised to 0, because the system's poll() would take it as
            // waiting without end.
            pollfd pfd{sock, POLLIN, 0};
            if (::poll(&pfd, 1, std::max(timeout_ms, 0)) > 0) receive_all();
        }
        if (events.empty()) return false;
        event = std::move(events.front());
        events.pop_front();
        return true;
    }

    // Only marks the peer: service() sends the leaving and erases it, so the caller has to go on
    // calling poll().
    void drop(uint32_t id) override {
        if (Peer* p = find(id)) {
            p->dropping = true;
            p->dropped_ms = now_ms();
        }
    }

    void close(int timeout_ms, uint32_t word) override {
        if (sock < 0) return;
        // Bounded: what is still unacknowledged gets at most timeout_ms.
        const uint64_t until = now_ms() + static_cast<uint64_t>(std::max(timeout_ms, 0));
        auto pending = [&] {
            for (const Peer& p : peers)
                if (p.connected && !p.outgoing.empty()) return true;
            return false;
        };
        // Waits in slices of 10 ms so that service() runs often enough to repeat pieces that are
        // due.
        while (pending() && now_ms() < until) {
            service();
            pollfd pfd{sock, POLLIN, 0};
            if (::poll(&pfd, 1, 10) > 0) receive_all();
        }
        for (Peer& p : peers)
            if (p.connected) leave(p, word);
        ::close(sock);
        // Marks the transport closed: a second close(), such as the destructor's, does nothing,
        // and poll() returns false even if events were still queued.
        sock = -1;
        peers.clear();
    }

  private:
    Peer* find(uint32_t id) {
        for (Peer& p : peers)
            if (p.id == id) return &p;
        return nullptr;
    }

    // Never blocks, and the result is ignored: a datagram the system does not take counts as lost.
    // A piece goes again from service(); an unreliable message is gone.
    void transmit(const Peer& p, const std::vector<uint8_t>& d) {
        ::sendto(sock, d.data(), d.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&p.address), p.length);
    }

    void leave(Peer& p, uint32_t word) {
        std::vector<uint8_t> d = {kMarker, kLeave};
        put32(d, word);
        // The first copy to arrive erases the peer at the other end; the later ones then match no
        // peer and are ignored.
        for (int i = 0; i < 3; ++i) transmit(p, d); // it may be lost: a few times over
    }

    // Greetings and pieces due again; peers let go once their pieces are through.
    void service() {
        const uint64_t now = now_ms();
        for (Peer& p : peers) {
            if (!p.connected && !listen && now - connect_sent >= kConnectEveryMs) {
                std::vector<uint8_t> d = {kMarker, kConnect};
                put32(d, token);
                transmit(p, d);
                connect_sent = now;
            }
            for (Outgoing& out : p.outgoing) {
                // Unsigned subtraction, which relies on the steady clock never running backwards.
                if (now - out.sent_ms < kResendMs) continue;
                out.sent_ms = now;
                for (size_t i = 0; i < out.pieces.size(); ++i)
                    if (!out.acked[i]) transmit(p, out.pieces[i]);
            }
        }
        std::erase_if(peers, [&](Peer& p) {
            if (!p.dropping || (!p.outgoing.empty() && now - p.dropped_ms < kDropAfterMs))
                return false;
            leave(p, 0);
            return true;
        });
    }

    void receive_all() {
        uint8_t buffer[kMaxDatagram];
        // Reads until nothing is left, but at most 1000 datagrams, so a steady stream cannot hold
        // the caller here.
        for (int n = 0; n < 1000; ++n) {
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(sock, buffer, sizeof buffer, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) return;
            take(std::span<const uint8_t>(buffer, static_cast<size_t>(got)), from, length);
        }
    }

    // The order of the checks matters: a greeting may come from an unknown address, an accept only
    // from the address aimed at, and the rest needs a connected peer. The pointer `p` holds only
    // until `peers` changes.
    void take(std::span<const uint8_t> d, const sockaddr_storage& from, socklen_t length) {
        if (d.size() < 2 || d[0] != kMarker) return; // not ours
        Peer* p = nullptr;
        for (Peer& q : peers)
            if (same(q.address, q.length, from, length)) p = &q;
        const uint8_t kind = d[1];
        const uint8_t* f = d.data() + 2;
        const size_t size = d.size() - 2;
        if (kind == kConnect && listen && size == 4) {
            if (!p) {
                // A full host gives no answer. The joiner keeps repeating its greeting, so it gets
                // in once a place is free; peers being dropped still take up places.
                if (peers.size() >= kMaxPeers) return;
                Peer q;
                q.id = ++last_id;
                q.address = from;
                q.length = length;
                q.connected = true;
                peers.push_back(std::move(q));
                // Taken after the push, which may have moved the vector's elements.
                p = &peers.back();
                events.push_back({TransportEvent::Kind::connected, p->id, {}});
            }
            // A repeated greeting means the accept may have been lost, so it is answered again,
            // but without a second connected event.
            if (!p->dropping) {
                std::vector<uint8_t> a = {kMarker, kAccept};
                put32(a, get32(f));
                transmit(*p, a);
            }
            return;
        }
        if (!p) return;
        if (kind == kAccept && !listen && size == 4) {
            // Later copies of the accept change nothing, so the joiner reports one connection.
            if (!p->connected && get32(f) == token) {
                p->connected = true;
                events.push_back({TransportEvent::Kind::connected, p->id, {}});
            }
            return;
        }
        if (!p->connected) return;
        if (kind == kLeave && size == 4) {
            // Copied first, because erasing shifts the peers and `p` would no longer point at this
            // one.
            const uint32_t id = p->id;
            const bool dropping = p->dropping;
            std::erase_if(peers, [&](const Peer& q) { return q.id == id; });
            // A peer the caller has already dropped goes without an event.
            if (!dropping) events.push_back({TransportEvent::Kind::disconnected, id, {}, get32(f)});
            return;
        }
        if (p->dropping) return;
        if (kind == kData) {
            events.push_back({TransportEvent::Kind::received, p->id, {f, f + size}});
        } else if (kind == kAck && size == 6) {
            const uint32_t seq = get32(f);
            const uint16_t index = get16(f + 4);
            for (auto it = p->outgoing.begin(); it != p->outgoing.end(); ++it) {
                // An acknowledgement that comes twice is skipped here; counting it again would
                // bring `left` to 0 with a piece still missing.
                if (it->seq != seq || index >= it->acked.size() || it->acked[index]) continue;
                it->acked[index] = true;
                // Erasing invalidates the iterator, so the loop must end straight after.
                if (--it->left == 0) p->outgoing.erase(it);
                break;
            }
        } else if (kind == kPiece && size >= 8) {
            take_piece(*p, get32(f), get16(f + 4), get16(f + 6), std::span(f + 8, size - 8));
        }
    }

    void take_piece(Peer& p, uint32_t seq, uint16_t index, uint16_t count,
                    std::span<const uint8_t> part) {
        // Empty parts are refused because an empty slot means "not here yet" further down.
        if (count == 0 || count > kMaxPieces || index >= count || part.empty()) return;
        // Acknowledged whatever it is: a piece of a message already handed on
        // was sent again because its acknowledgement was lost.
        std::vector<uint8_t> a = {kMarker, kAck};
        put32(a, seq);
        put16(a, index);
        if (seq < p.next_seq_in) {
            transmit(p, a);
            return;
        }
        // With next_seq_in at 10, message 74 is still taken and 75 is not. Older numbers have
        // returned above, so the subtraction cannot wrap.
        if (seq - p.next_seq_in > 64) return; // far ahead: no message of this link
        Incoming& in = p.incoming[seq];
        if (in.count == 0) {
            in.count = count;
            in.parts.resize(count);
        }
        if (in.count != count) return;
        // A piece that comes twice is stored and counted once, but still acknowledged below.
        if (in.parts[index].empty()) {
            if (p.held + part.size() > kMaxHeld) return; // unacknowledged: it comes again
            p.held += part.size();
            in.parts[index].assign(part.begin(), part.end());
            ++in.have;
        }
        // Sent only once the bytes are held: the sender does not repeat an acknowledged piece, so
        // acknowledging one that was turned away would lose the message.
        transmit(p, a);
        // Whole messages, in order.
        for (auto it = p.incoming.find(p.next_seq_in);
             it != p.incoming.end() && it->second.have == it->second.count;
             it = p.incoming.find(p.next_seq_in)) {
            // If message 5 is complete before 4, it waits; the piece that completes 4 then
            // releases both in one pass.
            std::vector<uint8_t> whole;
            for (const auto& piece : it->second.parts) {
                p.held -= piece.size();
                whole.insert(whole.end(), piece.begin(), piece.end());
            }
            events.push_back({TransportEvent::Kind::received, p.id, std::move(whole)});
            p.incoming.erase(it);
            ++p.next_seq_in;
        }
    }

    int sock;
    bool listen;
    std::vector<Peer> peers;
    std::deque<TransportEvent> events;
    uint32_t last_id = 0;
    uint32_t token = 0;
    uint64_t connect_sent = 0;
};

} // namespace

int bind_udp_socket(uint16_t port) {
    // One socket for both: IPv6 with IPv4 mapped in, or IPv4 alone where the
    // system has no IPv6.
    int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (fd >= 0) {
        int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_any;
        a6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        // Tried only when no IPv6 socket can be made; a failed bind below does not lead here.
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
        a4->sin_family = AF_INET;
        a4->sin_addr.s_addr = htonl(INADDR_ANY);
        a4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    }
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // Closing may change errno, and the caller is to see why the bind failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

std::unique_ptr<Transport> udp_listen(uint16_t port, std::string& error, uint16_t* bound) {
    const int fd = bind_udp_socket(port);
    if (fd < 0) {
        error = "cannot use UDP port " + std::to_string(port) + " (is another game using it?)";
        return nullptr;
    }
    if (bound) {
        sockaddr_storage local{};
        socklen_t n = sizeof local;
        *bound = port;
        // Asks the system for the real port, which matters when `port` is 0. If that fails,
        // `bound` keeps the number asked for.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) == 0)
            *bound = ntohs(local.ss_family == AF_INET6
                               ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                               : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    }
    return std::make_unique<UdpTransport>(fd, true);
}

// Returns without waiting for the host: a transport here means only that the name was resolved and
// a socket opened. The connected event comes later from poll().
std::unique_ptr<Transport> udp_connect(const std::string& name, uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot find the host '" + name + "'";
        return nullptr;
    }
    sockaddr_storage address{};
    const socklen_t length = static_cast<socklen_t>(found->ai_addrlen);
    // Copied because the list is freed below. Only the first address found is used.
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const int fd = ::socket(found->ai_family, SOCK_DGRAM, 0);
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    auto transport = std::make_unique<UdpTransport>(fd, false);
    transport->aim(address, length);
    return transport;
}

// `port` gets the default at once and `host` may be written before a later check fails, so use
// neither after false.
bool parse_host_port(const std::string& text, std::string& host, uint16_t& port) {
    port = kDefaultPort;
    std::string digits;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        if (host.find(':') == std::string::npos) return false; // brackets are for IPv6
        if (close + 1 == text.size()) return true;
        if (text[close + 1] != ':') return false;
        // In "[::1]:5000" the bracket closes at 4, so the digits start at 6.
        digits = text.substr(close + 2);
    } else if (std::count(text.begin(), text.end(), ':') > 1) {
        host = text; // an IPv6 address, no port
        return text.find_first_of("[]") == std::string::npos;
    } else {
        const size_t colon = text.find(':');
        // Without a colon this takes the whole text.
        host = text.substr(0, colon);
        if (colon == std::string::npos) return !host.empty();
        digits = text.substr(colon + 1);
    }
    // "name:" and ":5000" both fail here. Five digits at most keep the number below 100000, so the
    // sum cannot overflow.
    if (host.empty() || digits.empty() || digits.size() > 5) return false;
    uint32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n < 1 || n > 65535) return false;
    port = static_cast<uint16_t>(n);
    return true;
}

} // namespace cellduel::net
