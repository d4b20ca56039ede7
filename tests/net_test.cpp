// Network play: the message parser, rollback over a lossy link against the
// offline playback of the merged inputs, repair, refusals and disconnects.
#include "enet_transport.h"
#include "net_duel.h"
#include "protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cellduel::testing {
namespace {

using net::Phase;

// ---- messages ---------------------------------------------------------------

TEST(NetProtocol, EveryMessageReadsBackAsWritten) {
    net::Hello hello;
    hello.version = "1.0.0";
    hello.picture_crcs = {0xDEADBEEF, 7};
    net::Inputs inputs;
    inputs.frame = 900;
    inputs.ack = 880;
    inputs.first = 870;
    inputs.inputs = {0, 1, 127, 64};
    inputs.sent_ms = 5;
    inputs.echo_ms = 3;
    inputs.echo_age = 1;
    net::Hashes hashes;
    hashes.epoch = 2;
    hashes.first = 10;
    hashes.hashes = {1, ~0ull};
    net::Repair repair;
    repair.epoch = 1;
    repair.frame = 40;
    repair.first_input = 38;
    repair.inputs = {3, 4};
    repair.state = {9, 9, 9};
    const net::Message messages[] = {hello,
                                     net::Welcome{300, 0xFFFFFFFF, 35},
                                     net::Reject{net::RejectReason::pictures, "0.9"},
                                     net::Ready{},
                                     inputs,
                                     hashes,
                                     repair,
                                     net::Bye{net::ByeReason::finished}};
    for (const net::Message& m : messages) {
        const std::vector<uint8_t> bytes = net::encode(m);
        const std::optional<net::Message> back = net::parse(bytes);
        ASSERT_TRUE(back) << net::message_name(m);
        EXPECT_EQ(*back, m) << net::message_name(m);
        // Every shorter packet and one with a byte too many are refused.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(net::parse(std::span(bytes).first(n))) << net::message_name(m) << n;
        std::vector<uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(net::parse(longer)) << net::message_name(m);
    }
}

TEST(NetProtocol, RefusesFieldsOutOfRange) {
    auto bytes_of = [](const net::Message& m) { return net::encode(m); };
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back({0});
    bad.push_back({99});
    {
        auto b = bytes_of(net::Hello{});
        b[1] ^= 1; // magic
        bad.push_back(b);
    }
    {
        net::Inputs m;
        m.inputs = {128}; // no player has an eighth key
        bad.push_back(bytes_of(m));
    }
    bad.push_back(bytes_of(net::Welcome{1, 0, 35})); // a limit the game never has
    bad.push_back(bytes_of(net::Welcome{60, 0, 0})); // no frame rate
    bad.push_back({8, 0});                           // bye without a reason
    bad.push_back({3, 9, 0});                        // reject with an unknown reason
    {
        net::Repair m;
        m.frame = 10;
        m.first_input = 8;
        m.inputs = {1, 2};
        m.state = {}; // no state
        bad.push_back(bytes_of(m));
    }
    {
        net::Repair m;
        m.frame = 10;
        m.first_input = 9;
        m.inputs = {1, 2}; // two inputs for one frame
        m.state = {1};
        bad.push_back(bytes_of(m));
    }
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(net::parse(bad[i])) << "case " << i;
}

TEST(NetProtocol, HostAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {{"127.0.0.1", true, "127.0.0.1", 24640},
                          {"localhost:5000", true, "localhost", 5000},
                          {"a:65535", true, "a", 65535},
                          {"a:0", false, "", 0},
                          {"a:65536", false, "", 0},
                          {"a:", false, "", 0},
                          {":5", false, "", 0},
                          {"a:5x", false, "", 0},
                          {"::1", false, "", 0}};
    for (const Case& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(net::parse_host_port(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(NetProtocol, StateCompressionRefusesBadBytes) {
    std::vector<uint8_t> state(100000, 3);
    state[5000] = 1;
    const std::vector<uint8_t> packed = net::compress_state(state);
    EXPECT_LT(packed.size(), 1000u);
    EXPECT_EQ(net::decompress_state(packed, state.size()), state);
    EXPECT_FALSE(net::decompress_state(packed, state.size() - 1)); // over the limit
    EXPECT_FALSE(net::decompress_state(std::span(packed).first(packed.size() / 2), 1 << 20));
    std::vector<uint8_t> junk = {1, 2, 3, 4};
    EXPECT_FALSE(net::decompress_state(junk, 1 << 20));
}

// ---- rollback over a lossy link -------------------------------------------------

DuelConfig duel_config(uint32_t seed, double loss, uint32_t delay, uint32_t jitter) {
    DuelConfig c;
    c.link = {seed, loss, delay, jitter};
    c.host.host = true;
    c.host.version = c.joiner.version = "test";
    c.host.picture_crcs = c.joiner.picture_crcs = {1, 2};
    c.joiner.host = false;
    return c;
}

std::unique_ptr<net::RollbackGame> toy(int, uint32_t length) {
    return std::make_unique<ToyGame>(length);
}

// Both sides confirm the same frames with the same hashes as an offline
// playback of the inputs each confirmed, and those inputs are the ones played.
void expect_agreement(const Duel& duel, uint32_t length, size_t at_least) {
    const net::Rollback* a = duel.sides[0].rollback();
    const net::Rollback* b = duel.sides[1].rollback();
    ASSERT_TRUE(a && b);
    const size_t n = std::min(a->hashes().size(), b->hashes().size());
    EXPECT_GE(n, at_least);
    for (int p = 0; p < 2; ++p)
        EXPECT_TRUE(std::equal(a->player_inputs(p).begin(), a->player_inputs(p).begin() + n,
                               b->player_inputs(p).begin()));
    const std::vector<uint64_t> offline =
        toy_playback(length, a->player_inputs(0), a->player_inputs(1), n);
    for (size_t f = 0; f < n; ++f) {
        ASSERT_EQ(a->hashes()[f], offline[f]) << "host, frame " << f;
        ASSERT_EQ(b->hashes()[f], offline[f]) << "joiner, frame " << f;
    }
}

TEST(NetRollback, LossyDelayingLinksAgreeWithTheOfflinePlayback) {
    struct Case {
        uint32_t seed;
        double loss;
        uint32_t delay, jitter, input_delay;
    };
    const Case cases[] = {{1, 0.0, 0, 0, 2},
                          {2, 0.02, 50, 20, 2},
                          {3, 0.10, 80, 40, 0},
                          {4, 0.30, 20, 60, 1},
                          {5, 0.02, 150, 10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        constexpr uint32_t kLength = 1500;
        DuelConfig config = duel_config(c.seed, c.loss, c.delay, c.jitter);
        config.host.input_delay = config.joiner.input_delay = c.input_delay;
        Duel duel(config);
        KeyPlayer players[2] = {KeyPlayer(c.seed * 10), KeyPlayer(c.seed * 10 + 1)};
        duel.run([](int i) { return toy(i, kLength); },
                 [&](int i, uint32_t) { return players[i].next(); });
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(duel.sides[i].phase(), Phase::ended) << duel.sides[i].reason();
            EXPECT_EQ(duel.sides[i].reason(), "");
            EXPECT_TRUE(duel.sides[i].rollback()->over_confirmed());
            EXPECT_LE(duel.sides[i].rollback()->deepest_rollback(), net::kMaxPrediction);
            EXPECT_EQ(duel.sides[i].repairs(), 0u);
            // Every frame is shown once, live; re-simulations are silent.
            const auto* game = static_cast<const ToyGame*>(duel.games[i].get());
            EXPECT_EQ(game->shown, kLength);
            EXPECT_EQ(duel.frames_shown[i], kLength);
        }
        expect_agreement(duel, kLength, kLength);
        if (c.delay > 0 && c.input_delay < 3) {
            EXPECT_GT(duel.sides[0].rollback()->rollbacks() + duel.sides[1].rollback()->rollbacks(),
                      0u);
        }
    }
}

TEST(NetRollback, EscapeOnOneSideEndsBothInTheSameFrame) {
    DuelConfig config = duel_config(9, 0.05, 40, 20);
    Duel duel(config);
    KeyPlayer players[2] = {KeyPlayer(90), KeyPlayer(91)};
    duel.run([](int i) { return toy(i, 100000); },
             [&](int i, uint32_t tick) {
                 return static_cast<uint8_t>(players[i].next() |
                                             (i == 1 && tick > 400 ? net::input_bit::escape : 0));
             });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
    const auto* a = static_cast<const ToyGame*>(duel.games[0].get());
    const auto* b = static_cast<const ToyGame*>(duel.games[1].get());
    EXPECT_EQ(a->now, b->now);
    EXPECT_GT(a->now.frame, 380u);
    EXPECT_LT(a->now.frame, 420u);
    expect_agreement(duel, 100000, a->now.frame);
}

// A state bit flipped on one side is found by the hashes and repaired with the
// host's state within a second; afterwards both agree again.
TEST(NetRollback, AFlippedBitIsRepairedWithinASecond) {
    for (int side : {0, 1}) {
        SCOPED_TRACE(side == 0 ? "flipped on the host" : "flipped on the joiner");
        DuelConfig config = duel_config(11 + side, 0.02, 50, 20);
        Duel duel(config);
        KeyPlayer players[2] = {KeyPlayer(5), KeyPlayer(6)};
        constexpr uint32_t kFlip = 300;
        bool armed = false;
        int64_t flip_tick = -1, repaired_tick = -1;
        duel.run([](int i) { return toy(i, 1200); },
                 [&](int i, uint32_t) { return players[i].next(); },
                 [&](uint32_t tick) {
                     net::Rollback* r = duel.sides[side].rollback();
                     if (r && !armed) {
                         r->flip_after(kFlip);
                         armed = true;
                     }
                     if (r && flip_tick < 0 && r->current() > kFlip) flip_tick = tick;
                     if (repaired_tick < 0 && duel.sides[1].repairs() > 0) repaired_tick = tick;
                 });
        ASSERT_GE(flip_tick, 0);
        ASSERT_GE(repaired_tick, 0) << "never repaired";
        EXPECT_LE(repaired_tick - flip_tick, 35) << "took more than a second";
        EXPECT_EQ(duel.sides[0].repairs(), 1u);
        EXPECT_EQ(duel.sides[1].repairs(), 1u);
        bool logged = false;
        for (const std::string& line : duel.log[0])
            logged |=
                line.find("repaired by sending the host's state at frame") != std::string::npos;
        EXPECT_TRUE(logged);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
        const auto* a = static_cast<const ToyGame*>(duel.games[0].get());
        const auto* b = static_cast<const ToyGame*>(duel.games[1].get());
        EXPECT_EQ(a->now, b->now);
        // From the repair on, both sides' hashes are the same.
        const auto& ha = duel.sides[0].rollback()->hashes();
        const auto& hb = duel.sides[1].rollback()->hashes();
        ASSERT_EQ(ha.size(), hb.size());
        EXPECT_TRUE(std::equal(ha.end() - 500, ha.end(), hb.end() - 500));
    }
}

// A game whose frames call back into the session (as a view that waits for a
// picture's slot may): whatever arrives then must wait for the frame's end, or
// a rollback would run inside the frame.
TEST(NetRollback, APollFromInsideAFrameTakesNothingIn) {
    // Packets that fall due half a frame after each tick begins: inside the frames.
    DuelConfig config = duel_config(13, 0.05, 40, 0);
    config.host.input_delay = config.joiner.input_delay = 0;
    Duel duel(config);
    KeyPlayer players[2] = {KeyPlayer(7), KeyPlayer(8)};
    class Reentrant : public ToyGame {
      public:
        Reentrant(net::Session& s, Duel& d) : ToyGame(800), session(s), duel(d) {}
        bool advance(uint8_t p1, uint8_t p2, bool live) override {
            const State before = now;
            if (live) {
                duel.link.advance_to(duel.link.now() + 15);
                session.poll(duel.link.now());
            }
            EXPECT_EQ(now, before) << "the game changed under its own frame";
            return ToyGame::advance(p1, p2, live);
        }
        net::Session& session;
        Duel& duel;
    };
    duel.run([&](int i) { return std::make_unique<Reentrant>(duel.sides[i], duel); },
             [&](int i, uint32_t) { return players[i].next(); });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
    expect_agreement(duel, 800, 800);
}

// ---- refusals, bad packets and disconnects ---------------------------------------

TEST(NetSession, DifferentVersionsOrPicturesAreRefusedWithTheReason) {
    struct Case {
        const char* version;
        std::vector<uint32_t> pictures;
        const char* says;
    };
    const Case cases[] = {{"other", {1, 2}, "a different version of the game"},
                          {"test", {1, 3}, "different pictures"}};
    for (const Case& c : cases) {
        DuelConfig config = duel_config(1, 0, 10, 0);
        config.joiner.version = c.version;
        config.joiner.picture_crcs = c.pictures;
        config.max_ticks = 200;
        Duel duel(config);
        duel.run([](int i) { return toy(i, 100); }, [](int, uint32_t) { return uint8_t{0}; });
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(duel.sides[i].phase(), Phase::failed);
            EXPECT_NE(duel.sides[i].reason().find(c.says), std::string::npos)
                << duel.sides[i].reason();
            EXPECT_FALSE(duel.games[i]);
        }
        EXPECT_NE(duel.sides[1].reason().find("the host refused the game"), std::string::npos);
    }
}

TEST(NetSession, ForeignPacketsAreIgnored) {
    DuelConfig config = duel_config(3, 0.02, 30, 10);
    Duel duel(config);
    KeyPlayer players[2] = {KeyPlayer(1), KeyPlayer(2)};
    std::mt19937 junk(4);
    duel.run([](int i) { return toy(i, 600); }, [&](int i, uint32_t) { return players[i].next(); },
             [&](uint32_t tick) {
                 if (tick % 7 != 0) return;
                 std::vector<uint8_t> bytes(junk() % 40);
                 for (uint8_t& b : bytes) b = static_cast<uint8_t>(junk());
                 if (!bytes.empty()) bytes[0] = static_cast<uint8_t>(1 + junk() % 10);
                 duel.link.end(tick % 2).send(net::Delivery::unreliable, bytes);
             });
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(duel.sides[i].phase(), Phase::ended) << duel.sides[i].reason();
        EXPECT_EQ(duel.sides[i].repairs(), 0u);
        EXPECT_GT(duel.sides[i].bad_packets_seen(), 10u);
        EXPECT_LE(duel.log[i].size(), 3u); // said a few times, not every time
    }
    expect_agreement(duel, 600, 600);
}

TEST(NetSession, ASilentPeerWarnsAfterASecondAndEndsTheGameAfterThree) {
    DuelConfig config = duel_config(5, 0.0, 20, 0);
    Duel duel(config);
    constexpr uint32_t kCut = 200;
    int64_t warned = -1;
    uint32_t confirmed_at_cut = 0;
    duel.run([](int i) { return toy(i, 100000); }, [](int, uint32_t) { return uint8_t{3}; },
             [&](uint32_t tick) {
                 if (tick == kCut) {
                     duel.link.cut();
                     confirmed_at_cut = duel.sides[0].rollback()->confirmed_frames();
                 }
                 const uint64_t now = static_cast<uint64_t>(tick * 1000.0 / 35.0);
                 if (warned < 0 && duel.sides[0].status(now).warning) warned = tick;
             });
    ASSERT_GE(warned, 0);
    EXPECT_NEAR(static_cast<double>(warned - kCut), 35.0, 3.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
        EXPECT_EQ(duel.sides[i].reason(), "the other player has been silent for 3 seconds");
        // Nothing is confirmed without the other side, and the wait stops at kMaxPrediction.
        EXPECT_LE(duel.sides[i].rollback()->current(),
                  duel.sides[i].rollback()->confirmed_frames() + net::kMaxPrediction);
    }
    EXPECT_NEAR(static_cast<double>(duel.tick - kCut), 105.0, 3.0);
    EXPECT_GE(confirmed_at_cut, 150u);
}

TEST(NetSession, LeavingTellsTheOtherSide) {
    DuelConfig config = duel_config(6, 0.0, 20, 0);
    Duel duel(config);
    duel.run([](int i) { return toy(i, 100000); }, [](int, uint32_t) { return uint8_t{0}; },
             [&](uint32_t tick) {
                 if (tick == 100) duel.sides[1].leave();
             });
    EXPECT_EQ(duel.sides[0].phase(), Phase::ended);
    EXPECT_EQ(duel.sides[0].reason(), "the other player left");
    EXPECT_LT(duel.tick, 110u);
}

// ---- the real transport, on 127.0.0.1 ---------------------------------------------

TEST(NetEnet, TwoSessionsPlayOverLoopback) {
    std::string error;
    // A port of our own: try a few in the dynamic range.
    std::unique_ptr<net::Transport> server;
    uint16_t port = 0;
    for (uint16_t p = 47311; p < 47331 && !server; ++p) {
        server = net::enet_listen(p, error);
        port = p;
    }
    ASSERT_TRUE(server) << error;
    std::unique_ptr<net::Transport> client = net::enet_connect("127.0.0.1", port, error);
    ASSERT_TRUE(client) << error;
    DuelConfig config = duel_config(1, 0, 0, 0);
    net::Session sides[2] = {net::Session(*server, config.host),
                             net::Session(*client, config.joiner)};
    std::unique_ptr<net::RollbackGame> games[2];
    KeyPlayer players[2] = {KeyPlayer(1), KeyPlayer(2)};
    const auto start = std::chrono::steady_clock::now();
    // Bounded: 20 seconds at most, far more than 140 frames need.
    for (int round = 0; round < 20000; ++round) {
        const auto now =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
        if (now > 20000) break;
        bool done = true;
        for (int i = 0; i < 2; ++i) {
            sides[i].poll(now);
            if (sides[i].phase() == Phase::title) sides[i].press_ready();
            if (sides[i].ready_to_start()) {
                games[i] = toy(i, 140);
                sides[i].start(*games[i]);
            }
            sides[i].tick(now, players[i].next());
            done &= sides[i].phase() == Phase::ended || sides[i].phase() == Phase::failed;
        }
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sides[i].phase(), Phase::ended) << sides[i].reason();
        EXPECT_EQ(sides[i].reason(), "");
    }
    EXPECT_EQ(sides[0].rollback()->hashes(), sides[1].rollback()->hashes());
    EXPECT_EQ(sides[0].rollback()->hashes().size(), 140u);
}

} // namespace
} // namespace cellduel::testing
