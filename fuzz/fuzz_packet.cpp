// Any bytes as packets from the other machine, after a first byte that picks
// the side (odd: the host's, even: the joiner's); each packet is a length byte
// and that many bytes. The parser refuses or accepts each, and what it accepts
// writes back to the same bytes; every packet then reaches the session in the
// middle of a game, which must go on (or end with a reason) without breaking
// its promises: prediction within its bound, hashes only for confirmed frames.
#include "fuzz_input.h"
#include "protocol.h"
#include "session.h"

#include <cstring>
#include <deque>

namespace {

using namespace cellduel::net;

// Delivers the fuzzer's packets, one poll each; what the session sends is dropped.
class FeedTransport : public Transport {
  public:
    void send(uint32_t, Delivery, std::span<const uint8_t>) override {}
    bool poll(TransportEvent& event, int) override {
        if (queue.empty()) return false;
        event = std::move(queue.front());
        queue.pop_front();
        return true;
    }
    void drop(uint32_t) override {}
    void close(int, uint32_t) override {}
    std::deque<TransportEvent> queue;
};

// A few bytes of state that every input changes.
class TinyGame : public RollbackGame {
  public:
    void save(int slot) override { slots[slot] = now; }
    void load(int slot) override { now = slots[slot]; }
    uint64_t checksum(int slot) override { return slots[slot] * 0x9E3779B97F4A7C15ull; }
    bool advance(uint8_t a, uint8_t b, bool) override {
        now = (now ^ (a * 256u + b)) * 0x100000001b3ull + 1;
        return true;
    }
    std::vector<uint8_t> serialize(int slot) override {
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &slots[slot], 8);
        return bytes;
    }
    bool deserialize(std::span<const uint8_t> bytes, int slot) override {
        if (bytes.size() != 8) return false;
        std::memcpy(&slots[slot], bytes.data(), 8);
        return true;
    }
    uint64_t now = 1;
    uint64_t slots[Rollback::kSlots] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FeedTransport transport;
    SessionConfig config;
    config.host = data[0] & 1; // the first byte picks the side
    config.version = "fuzz";
    Session session(transport, config);
    constexpr uint32_t kPeer = 1;
    transport.queue.push_back({TransportEvent::Kind::connected, kPeer, {}});
    Hello hello;
    hello.version = config.version;
    transport.queue.push_back({TransportEvent::Kind::received, kPeer,
                               config.host ? encode(hello) : encode(Welcome{60, 0, 35})});
    ++data;
    --size;
    session.poll(0);
    // This side presses space first; the other's ready, which has heard of ours,
    // starts the game.
    session.press_ready();
    Inputs ready;
    ready.flags = input_flag::ready | input_flag::saw_ready;
    transport.queue.push_back({TransportEvent::Kind::received, kPeer, encode(ready)});
    session.poll(0);
    FUZZ_CHECK(session.ready_to_start());
    TinyGame game;
    session.start(game);

    uint64_t now = 0;
    for (size_t i = 0; i < size;) {
        const size_t n = std::min<size_t>(data[i], size - i - 1);
        const std::span<const uint8_t> packet(data + i + 1, n);
        i += 1 + n;
        const std::optional<Message> message = parse(packet);
        if (message) {
            const std::vector<uint8_t> again = encode(*message);
            FUZZ_CHECK(again.size() == n && std::equal(again.begin(), again.end(), packet.begin()));
        }
        transport.queue.push_back(
            {TransportEvent::Kind::received, kPeer, {packet.begin(), packet.end()}});
        now += 28;
        session.poll(now);
        session.tick(now, static_cast<uint8_t>(i & input_bit::all));
        if (const Rollback* r = session.rollback()) {
            FUZZ_CHECK(r->current() <= r->remote_known() + kMaxPrediction ||
                       r->current() <= config.input_delay + kMaxPrediction);
            FUZZ_CHECK(r->hashes().size() == r->confirmed_frames());
            FUZZ_CHECK(r->confirmed_frames() <= r->current());
        }
        session.log().clear();
    }
    return 0;
}
