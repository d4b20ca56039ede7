#include "enet_transport.h"

#include "protocol.h"

#include <deque>
#include <enet/enet.h>

namespace cellduel::net {
namespace {

constexpr size_t kChannels = 2;

bool initialize(std::string& error) {
    static const bool ok = enet_initialize() == 0;
    if (!ok) error = "the network library could not start";
    return ok;
}

class EnetTransport : public Transport {
  public:
    explicit EnetTransport(ENetHost* h) : host(h) {}
    ~EnetTransport() override { close(0); }

    void set_pending(ENetPeer* p) { pending = p; }

    void send(Delivery delivery, std::span<const uint8_t> bytes) override {
        if (!peer || !host) return;
        const bool reliable = delivery == Delivery::reliable;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return;
        if (enet_peer_send(peer, reliable ? 1 : 0, packet) != 0) enet_packet_destroy(packet);
        enet_host_flush(host);
    }

    bool poll(TransportEvent& event, int timeout_ms) override {
        if (!host) return false;
        ENetEvent e;
        while (enet_host_service(host, &e, static_cast<enet_uint32>(timeout_ms)) > 0) {
            switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (peer && peer != e.peer) { // one opponent only
                    enet_peer_disconnect_now(e.peer, 0);
                    continue;
                }
                peer = e.peer;
                enet_peer_timeout(peer, 0, 5000, 10000);
                event = {TransportEvent::Kind::connected, {}};
                return true;
            case ENET_EVENT_TYPE_RECEIVE: {
                const bool ours = e.peer == peer;
                if (ours)
                    event = {TransportEvent::Kind::received,
                             {e.packet->data, e.packet->data + e.packet->dataLength}};
                enet_packet_destroy(e.packet);
                if (ours) return true;
                continue;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                if (e.peer != peer && e.peer != pending) continue;
                peer = pending = nullptr;
                event = {TransportEvent::Kind::disconnected, {}};
                return true;
            case ENET_EVENT_TYPE_NONE:
                break;
            }
            timeout_ms = 0;
        }
        return false;
    }

    void close(int timeout_ms) override {
        if (!host) return;
        if (peer) {
            enet_peer_disconnect_later(peer, 0);
            ENetEvent e;
            // Bounded: a peer that never answers is cut after timeout_ms.
            for (int waited = 0; waited < timeout_ms; waited += 10) {
                if (enet_host_service(host, &e, 10) <= 0) continue;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                    peer = nullptr;
                    break;
                }
            }
            if (peer) enet_peer_reset(peer);
            peer = nullptr;
        }
        enet_host_destroy(host);
        host = nullptr;
    }

  private:
    ENetHost* host;
    ENetPeer* peer = nullptr;
    ENetPeer* pending = nullptr; // a connection being made
};

} // namespace

std::unique_ptr<Transport> enet_listen(uint16_t port, std::string& error) {
    if (!initialize(error)) return nullptr;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, 1, kChannels, 0, 0);
    if (!host) {
        error = "cannot use UDP port " + std::to_string(port) + " (is another game using it?)";
        return nullptr;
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
    ENetPeer* peer = enet_host_connect(host, &address, kChannels, 0);
    if (!peer) {
        enet_host_destroy(host);
        error = "cannot start a connection";
        return nullptr;
    }
    auto transport = std::make_unique<EnetTransport>(host);
    // The peer becomes ours with its connect event; until then nothing is sent.
    transport->set_pending(peer);
    return transport;
}

bool parse_host_port(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    port = kDefaultPort;
    if (host.empty() || host.find(':') != std::string::npos) return false;
    if (colon == std::string::npos) return true;
    const std::string digits = text.substr(colon + 1);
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
