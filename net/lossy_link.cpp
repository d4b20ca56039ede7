/*
 * Joins two in-process transports by a simulated link that can delay, lose, duplicate and reorder
 * packets. What one end sends goes to carry, which draws its fate from one seeded generator and
 * queues it for the other side with a due time. That side's poll hands it over once the clock,
 * moved only by advance_to, has reached that time.
 */
#include "lossy_link.h"

namespace cellduel::net {

class LossyLink::End : public Transport {
  public:
    End(LossyLink& l, int s) : link(l), side(s) {}
    void send(uint32_t peer, Delivery delivery, std::span<const uint8_t> bytes) override {
        if (!closed && peer == kPeer) link.carry(side, delivery, bytes);
    }
    bool poll(TransportEvent& event, int /*timeout_ms*/) override {
        // The first poll reports the connection, ahead of any packet that is already due.
        if (!announced) {
            announced = true;
            event = {TransportEvent::Kind::connected, kPeer, {}};
            return true;
        }
        std::deque<Packet>& queue = link.in_flight[side];
        // The earliest due packet wins, not the first queued, so jitter can reorder packets. The
        // strict comparison leaves equal times in queue order.
        auto best = queue.end();
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (it->due <= link.clock && (best == queue.end() || it->due < best->due)) best = it;
        if (best == queue.end()) return false;
        event = std::move(best->event);
        queue.erase(best);
        return true;
    }
    void drop(uint32_t peer) override {
        if (peer == kPeer) closed = true;
    }
    void close(int /*timeout_ms*/, uint32_t /*word*/) override { closed = true; }

  private:
    LossyLink& link;
    int side;
    bool announced = false;
    bool closed = false;
};

LossyLink::LossyLink(const LinkConfig& c) : config(c), random(c.seed) {
    ends[0] = std::make_unique<End>(*this, 0);
    ends[1] = std::make_unique<End>(*this, 1);
}

LossyLink::~LossyLink() = default;

Transport& LossyLink::end(int side) {
    return *ends[side & 1];
}

void LossyLink::advance_to(uint64_t now_ms) {
    if (now_ms > clock) clock = now_ms;
}

void LossyLink::carry(int from, Delivery delivery, std::span<const uint8_t> bytes) {
    ++sent;
    if (broken) return;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<uint32_t> jitter(0, config.jitter_ms);
    const int to = 1 - from;
    uint64_t due = clock + config.delay_ms + jitter(random);
    // A burst loses this packet (or try) and the next ones on the way to `to`.
    auto lose = [&] {
        // No new burst is drawn while one runs. The packet that starts it counts too: a length of
        // 3 loses this one and the next two.
        if (burst_left[to] == 0 && config.burst > 0 && chance(random) < config.burst)
            burst_left[to] = config.burst_length;
        if (burst_left[to] > 0) {
            --burst_left[to];
            return true;
        }
        return chance(random) < config.loss;
    };
    if (delivery == Delivery::unreliable) {
        if (lose() || (drop_if && drop_if(to, bytes))) {
            ++lost;
            return;
        }
        // The copy draws its own jitter, so it may arrive before the original.
        if (config.duplicate > 0 && chance(random) < config.duplicate)
            in_flight[to].push_back(
                {clock + config.delay_ms + jitter(random),
                 {TransportEvent::Kind::received, kPeer, {bytes.begin(), bytes.end()}}});
    } else {
        // Each lost try is noticed and sent again about a round trip later.
        for (int tries = 0; tries < 16 && lose(); ++tries) {
            ++lost;
            // With a delay of 50 and no jitter, two lost tries add 220, making the packet due 270
            // ms after the clock. After 16 losses it goes through anyway.
            due += 2 * config.delay_ms + jitter(random) + 10;
        }
        // A reliable packet is never due before the one sent ahead of it; on equal times, poll
        // takes the one queued first.
        if (due < last_reliable_due[to]) due = last_reliable_due[to];
        last_reliable_due[to] = due;
    }
    in_flight[to].push_back(
        {due, {TransportEvent::Kind::received, kPeer, {bytes.begin(), bytes.end()}}});
}

} // namespace cellduel::net
