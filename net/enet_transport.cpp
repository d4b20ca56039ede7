/*
 * Carries packets to and from remote peers through an ENet host, and splits the host and port a
 * user gives. enet_listen and enet_connect create the host and pass it to an EnetTransport, which
 * owns it until close destroys it. Callers name peers by ids stored in each peer's data pointer:
 * adopt assigns one, send and drop look it up through find, and a disconnect event clears it.
 * Incoming traffic is handled only while poll or close services the host.
 */
#include "enet_transport.h"

#include "protocol.h"

#include <cstring>
#include <enet/enet.h>

namespace cellduel::net {
namespace {

constexpr size_t kChannels = 2;
// A waiting host takes several connections at once, so that a stranger who
// connects and says nothing holds no slot a real joiner needs, and a second
// joiner can be told that a game is on.
constexpr size_t kHostPeers = 8;
// ENet's own give-up, far beyond the game's silence rule: only the game decides
// that the other side is gone.
constexpr enet_uint32 kPeerTimeoutMs = 60000;

// The static runs the start-up once, on the first call. A failure is remembered, so later calls
// report it again without another try.
bool initialize(std::string& error) {
    static const bool ok = enet_initialize() == 0;
    if (!ok) error = "the network library could not start";
    return ok;
}

// The number is stored in the pointer itself, not behind it. A null pointer reads as 0, which
// therefore means a peer without an id.
uint32_t id_of(const ENetPeer* peer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

class EnetTransport : public Transport {
  public:
    explicit EnetTransport(ENetHost* h) : host(h) {}
    // With a timeout of 0, close skips its waiting loop and resets the peers still open. After an
    // earlier close it finds no host and returns.
    ~EnetTransport() override { close(0, 0); }

    // The connection being made (joiner): known by its id from the start.
    void adopt(ENetPeer* peer) {
        // Counting up before use makes the first id 1 and leaves 0 for "none". A slot taken by a
        // later peer gets a new number, so an old id no longer finds it.
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(++last_id));
        enet_peer_timeout(peer, 0, kPeerTimeoutMs, kPeerTimeoutMs);
    }

    void send(uint32_t id, Delivery delivery, std::span<const uint8_t> bytes) override {
        ENetPeer* peer = find(id);
        // Bytes for an unknown peer, or one still connecting or already leaving, are dropped
        // without a report.
        if (!peer || peer->state != ENET_PEER_STATE_CONNECTED) return;
        const bool reliable = delivery == Delivery::reliable;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return;
        // ENet takes over the packet only when the send succeeds; a refused one still belongs to
        // this code and has to be freed.
        if (enet_peer_send(peer, reliable ? 1 : 0, packet) != 0) enet_packet_destroy(packet);
        // Sends the packet now instead of at the next poll.
        enet_host_flush(host);
    }

    bool poll(TransportEvent& event, int timeout_ms) override {
        if (!host) return false;
        ENetEvent e;
        while (enet_host_service(host, &e, static_cast<enet_uint32>(timeout_ms)) > 0) {
            // Only the first wait may block. Once an event has been skipped, the loop just empties
            // what is already there.
            timeout_ms = 0;
            switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // A joiner's peer got its id in enet_connect and must keep it; a peer reaching a
                // listening host gets one here.
                if (!e.peer->data) adopt(e.peer);
                event = {TransportEvent::Kind::connected, id_of(e.peer), {}};
                return true;
            case ENET_EVENT_TYPE_RECEIVE: {
                const uint32_t id = id_of(e.peer);
                // The bytes are copied because the packet is destroyed right after. This happens
                // before the id test, so a packet from a peer without an id is freed too.
                event = {TransportEvent::Kind::received,
                         id,
                         {e.packet->data, e.packet->data + e.packet->dataLength}};
                enet_packet_destroy(e.packet);
                if (id == 0) continue;
                return true;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                // The id is read before it is cleared, as the event still needs it. Clearing lets
                // the next peer in this slot be adopted afresh.
                const uint32_t id = id_of(e.peer);
                e.peer->data = nullptr;
                if (id == 0) continue;
                event = {TransportEvent::Kind::disconnected, id, {}, e.data};
                return true;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
            }
        }
        return false;
    }

    void drop(uint32_t id) override {
        if (ENetPeer* peer = find(id)) {
            // Packets already queued for the peer go out before it is disconnected, so a last
            // message sent just before drop is not cut off.
            enet_peer_disconnect_later(peer, 0);
            enet_host_flush(host);
        }
    }

    void close(int timeout_ms, uint32_t word) override {
        if (!host) return;
        size_t open = 0;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
            enet_peer_disconnect_later(peer, word);
            ++open;
        }
        ENetEvent e;
        // Bounded: a peer that never answers is cut after timeout_ms.
        for (int waited = 0; open > 0 && waited < timeout_ms; waited += 10) {
            // Each pass counts as 10 ms even when an event ends it sooner, so a timeout of 100
            // allows at most ten passes.
            if (enet_host_service(host, &e, 10) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) --open;
        }
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_reset(&host->peers[i]);
        enet_host_destroy(host);
        // With no host, poll, send, drop and a second close do nothing.
        host = nullptr;
    }

  private:
    ENetPeer* find(uint32_t id) const {
        // Unused slots also read as id 0, so a search for 0 would match one of them.
        if (!host || id == 0) return nullptr;
        for (size_t i = 0; i < host->peerCount; ++i)
            if (id_of(&host->peers[i]) == id) return &host->peers[i];
        return nullptr;
    }

    ENetHost* host;
    uint32_t last_id = 0;
};

} // namespace

std::unique_ptr<Transport> enet_listen(uint16_t port, std::string& error, uint16_t* bound) {
    if (!initialize(error)) return nullptr;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, kHostPeers, kChannels, 0, 0);
    if (!host) {
        error = "cannot use UDP port " + std::to_string(port) + " (is another game using it?)";
        return nullptr;
    }
    for (size_t i = 0; i < host->peerCount; ++i) host->peers[i].data = nullptr;
    if (bound) {
        // Asking the socket finds the number behind a request for port 0. If that fails, the
        // requested port is reported.
        ENetAddress local{};
        *bound = enet_socket_get_address(host->socket, &local) == 0 ? local.port : port;
    }
    return std::make_unique<EnetTransport>(host);
}

std::unique_ptr<Transport> enet_connect(const std::string& name, uint16_t port,
                                        std::string& error) {
    if (!initialize(error)) return nullptr;
    ENetAddress address{};
    if (enet_address_set_host(&address, name.c_str()) != 0) {
        error = "cannot find the host '" + name + "'";
        return nullptr;
    }
    address.port = port;
    ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!host) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    host->peers[0].data = nullptr;
    ENetPeer* peer = enet_host_connect(host, &address, kChannels, 0);
    if (!peer) {
        // No transport owns the host yet, so it has to be destroyed by hand on this path.
        enet_host_destroy(host);
        error = "cannot start a connection";
        return nullptr;
    }
    auto transport = std::make_unique<EnetTransport>(host);
    transport->adopt(peer);
    return transport;
}

bool parse_host_port(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    // Without a colon, rfind gives npos and the whole text becomes the host. Splitting at the last
    // colon leaves ":" as the host of "::1", which the test below refuses. Both outputs are
    // written even when the result is false.
    host = text.substr(0, colon);
    port = kDefaultPort;
    if (host.empty() || host.find(':') != std::string::npos) return false;
    if (colon == std::string::npos) return true;
    const std::string digits = text.substr(colon + 1);
    // Five digits keep the sum at 99999 or less, so it cannot overflow before the range test.
    if (digits.empty() || digits.size() > 5) return false;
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
