// Two ends of a link in one process, for tests: packets take a delay with
// jitter, unreliable ones are lost at random, reliable ones arrive in order and
// are never lost (a lost one costs a resend, a round trip later). Time is the
// link's own (advance_to), so a test runs as fast as the machine allows and
// every run with the same seed is the same.
#pragma once

#include "transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>

namespace cellduel::net {

struct LinkConfig {
    uint32_t seed = 1;
    double loss = 0.0;      // chance that a packet (or one try of a reliable one) is lost
    uint32_t delay_ms = 0;  // one way
    uint32_t jitter_ms = 0; // added to the delay, uniform in 0..jitter_ms
    double duplicate =
        0.0;            // chance that an unreliable packet arrives twice (each copy its own jitter)
    double burst = 0.0; // chance that a packet starts a burst: it and the next ones are lost
    uint32_t burst_length = 20;
};

class LossyLink {
  public:
    explicit LossyLink(const LinkConfig& config);
    ~LossyLink();
    // The two ends; end(0) is connected to end(1). Each is told `connected` at
    // time 0, and knows the other as peer kPeer.
    static constexpr uint32_t kPeer = 1;
    Transport& end(int side);
    // Moves the link's clock on; packets due by then become receivable.
    void advance_to(uint64_t now_ms);
    uint64_t now() const { return clock; }
    // Cuts the link: from now on nothing arrives either way (until mended).
    void cut() { broken = true; }
    void mend() { broken = false; }
    // Test-only: unreliable packets towards end `to` for which this says true are lost.
    std::function<bool(int to, std::span<const uint8_t> bytes)> drop_if;
    uint64_t packets_sent() const { return sent; }
    uint64_t packets_lost() const { return lost; }

  private:
    struct Packet {
        uint64_t due;
        TransportEvent event;
    };
    class End;
    void carry(int from, Delivery delivery, std::span<const uint8_t> bytes);

    LinkConfig config;
    std::mt19937_64 random;
    uint64_t clock = 0;
    bool broken = false;
    uint64_t sent = 0, lost = 0;
    uint32_t burst_left[2] = {0, 0};
    std::deque<Packet> in_flight[2]; // towards end i
    uint64_t last_reliable_due[2] = {0, 0};
    std::unique_ptr<End> ends[2];
};

} // namespace cellduel::net
