// Network play: the message parser, rollback over a lossy link against the
// offline playback of the merged inputs, repair, refusals and disconnects.
#include "net_duel.h"
#include "protocol.h"
#include "udp_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    inputs.hash_ack = 860;
    inputs.hash_epoch = 3;
    inputs.flags = net::input_flag::ready;
    net::Hashes hashes;
    hashes.epoch = 2;
    hashes.first = 10;
    hashes.hashes = {1, ~0ull};
    net::Repair repair;
    repair.epoch = 1;
    repair.differs = 39;
    repair.hash = 0xABCDEF0123456789;
    repair.frame = 40;
    repair.first_input = 38;
    repair.inputs = {3, 4};
    repair.state = {9, 9, 9};
    const net::Message messages[] = {hello,
                                     net::Welcome{300, 0xFFFFFFFF, 35},
                                     net::Reject{net::RejectReason::pictures, "0.9"},
                                     inputs,
                                     hashes,
                                     repair,
                                     net::Bye{net::ByeReason::finished, 0, 0, {}, false},
                                     net::Bye{net::ByeReason::silent, 12, 10, {5, 6}, true}};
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
    {
        net::Inputs m;
        m.flags = 0x80; // a flag no side knows
        bad.push_back(bytes_of(m));
    }
    {
        net::Bye m;
        m.frame = 10;
        m.first = 8;
        m.inputs = {1}; // one input for two frames
        bad.push_back(bytes_of(m));
    }
    bad.push_back({3, 9, 0}); // reject with an unknown reason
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
                          {"::1", true, "::1", 24640},
                          {"[::1]", true, "::1", 24640},
                          {"[fe80::1%eth0]:7000", true, "fe80::1%eth0", 7000},
                          {"[::1]:0", false, "", 0},
                          {"[::1]5", false, "", 0},
                          {"[::1", false, "", 0},
                          {"[host]:5", false, "", 0},
                          {"::1]:5", false, "", 0}};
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
        double burst = 0.0; // chance of losing 20 packets in a row
    };
    const Case cases[] = {{1, 0.0, 0, 0, 2},         {2, 0.02, 50, 20, 2},
                          {3, 0.10, 80, 40, 0},      {4, 0.30, 20, 60, 1},
                          {5, 0.02, 150, 10, 3},     {6, 0.20, 50, 10, 2},
                          {7, 0.0, 40, 10, 2, 0.01}, {8, 0.05, 100, 20, 3, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        constexpr uint32_t kLength = 1500;
        DuelConfig config = duel_config(c.seed, c.loss, c.delay, c.jitter);
        config.link.burst = c.burst;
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
            // The hashes keep up with the game, whatever is lost (all but the
            // last few, which the end overtakes).
            EXPECT_GE(duel.sides[i].hashes_compared() + 16, kLength);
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

// A refused joiner is told why; the host says so and goes on waiting (a
// stranger cannot end a waiting host). The other side's text is shown with
// its control bytes escaped.
TEST(NetSession, DifferentVersionsOrPicturesAreRefusedWithTheReason) {
    struct Case {
        const char* version;
        std::vector<uint32_t> pictures;
        const char* joiner_says;
        const char* host_says;
    };
    const Case cases[] = {
        {"other",
         {1, 2},
         "it runs a different version of the game (cellduel test)",
         "refused a player: it runs a different version of the game (cellduel other); still "
         "waiting"},
        {"test", {1, 3}, "it runs different pictures", "different pictures"},
        {"\x1b[2J\x07\\", {1, 2}, "a different version", "(cellduel \\x1b[2J\\x07\\x5c)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joiner_says);
        DuelConfig config = duel_config(1, 0, 10, 0);
        config.joiner.version = c.version;
        config.joiner.picture_crcs = c.pictures;
        config.max_ticks = 200;
        Duel duel(config);
        duel.run([](int i) { return toy(i, 100); }, [](int, uint32_t) { return uint8_t{0}; });
        EXPECT_EQ(duel.sides[0].phase(), Phase::connecting);
        EXPECT_EQ(duel.sides[1].phase(), Phase::failed);
        EXPECT_NE(duel.sides[1].reason().find(c.joiner_says), std::string::npos)
            << duel.sides[1].reason();
        EXPECT_NE(duel.sides[1].reason().find("the host refused the game"), std::string::npos);
        ASSERT_EQ(duel.log[0].size(), 1u);
        EXPECT_NE(duel.log[0][0].find(c.host_says), std::string::npos) << duel.log[0][0];
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(duel.games[i]);
    }
}

// The host's Reject carries its version text: escaped on the joiner's side.
TEST(NetSession, TheHostsTextIsShownEscaped) {
    DuelConfig config = duel_config(1, 0, 10, 0);
    config.host.version = "1.0\n\x1b]0;owned\x07";
    config.max_ticks = 100;
    Duel duel(config);
    duel.run([](int i) { return toy(i, 100); }, [](int, uint32_t) { return uint8_t{0}; });
    EXPECT_EQ(duel.sides[1].phase(), Phase::failed);
    EXPECT_NE(duel.sides[1].reason().find("(cellduel 1.0\\x0a\\x1b]0;owned\\x07)"),
              std::string::npos)
        << duel.sides[1].reason();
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
                 duel.link.end(tick % 2).send(net::LossyLink::kPeer, net::Delivery::unreliable,
                                              bytes);
             });
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(duel.sides[i].phase(), Phase::ended) << duel.sides[i].reason();
        EXPECT_EQ(duel.sides[i].repairs(), 0u);
        EXPECT_GT(duel.sides[i].bad_packets_seen(), 10u);
        EXPECT_LE(duel.log[i].size(), 3u); // said a few times, not every time
    }
    expect_agreement(duel, 600, 600);
}

// A peer gone for good: a warning after a second, the end after three; the
// survivor then waits for a word on the last frame, hears none, and says its
// result is provisional.
TEST(NetSession, ASilentPeerWarnsAfterASecondAndEndsTheGameAfterThree) {
    DuelConfig config = duel_config(5, 0.0, 20, 0);
    Duel duel(config);
    constexpr uint32_t kCut = 200;
    int64_t warned = -1, ending = -1;
    uint32_t confirmed_at_cut = 0;
    duel.run([](int i) { return toy(i, 100000); }, [](int, uint32_t) { return uint8_t{3}; },
             [&](uint32_t tick) {
                 if (tick == kCut) {
                     duel.link.cut();
                     confirmed_at_cut = duel.sides[0].rollback()->confirmed_frames();
                 }
                 const uint64_t now = static_cast<uint64_t>(tick * 1000.0 / 35.0);
                 if (warned < 0 && duel.sides[0].status(now).warning) warned = tick;
                 if (ending < 0 && duel.sides[0].phase() == Phase::ending) ending = tick;
             });
    ASSERT_GE(warned, 0);
    EXPECT_NEAR(static_cast<double>(warned - kCut), 35.0, 3.0);
    EXPECT_NEAR(static_cast<double>(ending - kCut), 105.0, 3.0);
    EXPECT_NEAR(static_cast<double>(duel.tick - ending), 140.0, 3.0); // the wait for a word
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
        EXPECT_EQ(duel.sides[i].reason(), "the other player has been silent for 3 seconds");
        EXPECT_TRUE(duel.sides[i].provisional());
        // The game stands at the last confirmed frame, where it ends.
        const net::Rollback* r = duel.sides[i].rollback();
        EXPECT_EQ(r->current(), r->confirmed_frames());
        EXPECT_EQ(duel.sides[i].end_frame(), r->confirmed_frames());
        EXPECT_EQ(static_cast<const ToyGame*>(duel.games[i].get())->now.frame, r->current());
    }
    EXPECT_GE(confirmed_at_cut, 150u);
}

// However a game ends early, while the two sides can still exchange a word
// both end at the same frame with the same game; none of them is provisional.
TEST(NetSession, AnEarlyEndIsTheSameFrameOnBothSides) {
    struct Case {
        const char* what;
        double loss;
        uint32_t delay;
        std::function<void(Duel&, uint32_t)> act; // each tick
        const char* host_says;
        const char* joiner_says;
    };
    auto ms = [](uint32_t tick) { return static_cast<uint64_t>(tick * 1000.0 / 35.0); };
    const Case cases[] = {
        {"the joiner leaves", 0.0, 20,
         [&](Duel& d, uint32_t t) {
             if (t == 300) d.sides[1].leave(ms(t));
         },
         "the other player left", "you left"},
        {"the host leaves over a lossy, slow link", 0.2, 120,
         [&](Duel& d, uint32_t t) {
             if (t == 300) d.sides[0].leave(ms(t));
         },
         "you left", "the other player left"},
        {"the joiner stops for 5 seconds", 0.05, 40,
         [](Duel& d, uint32_t t) {
             if (t == 0) d.frozen[1] = {300, 300 + 175};
         },
         "the other player has been silent for 3 seconds",
         "the other player heard nothing from this side for 3 seconds"},
        {"the host stops for 5 seconds", 0.0, 40,
         [](Duel& d, uint32_t t) {
             if (t == 0) d.frozen[0] = {280, 280 + 175};
         },
         "the other player heard nothing from this side for 3 seconds",
         "the other player has been silent for 3 seconds"},
        {"a blackout of 4 seconds both ways", 0.0, 30,
         [](Duel& d, uint32_t t) {
             if (t == 300) d.link.cut();
             if (t == 300 + 140) d.link.mend();
         },
         "the other player has been silent for 3 seconds",
         "the other player has been silent for 3 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DuelConfig config = duel_config(17, c.loss, c.delay, 10);
        Duel duel(config);
        KeyPlayer players[2] = {KeyPlayer(3), KeyPlayer(4)};
        duel.run([](int i) { return toy(i, 100000); },
                 [&](int i, uint32_t) { return players[i].next(); },
                 [&](uint32_t tick) { c.act(duel, tick); });
        const char* says[2] = {c.host_says, c.joiner_says};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
            EXPECT_EQ(duel.sides[i].reason(), says[i]);
            EXPECT_FALSE(duel.sides[i].provisional());
        }
        EXPECT_EQ(duel.sides[0].end_frame(), duel.sides[1].end_frame());
        EXPECT_GT(duel.sides[0].end_frame(), 200u);
        const auto* a = static_cast<const ToyGame*>(duel.games[0].get());
        const auto* b = static_cast<const ToyGame*>(duel.games[1].get());
        EXPECT_EQ(a->now, b->now);
        EXPECT_EQ(a->now.frame, duel.sides[0].end_frame());
        expect_agreement(duel, 100000, duel.sides[0].end_frame());
        EXPECT_EQ(duel.sides[0].rollback()->hashes(), duel.sides[1].rollback()->hashes());
    }
}

TEST(NetSession, LeavingTellsTheOtherSide) {
    DuelConfig config = duel_config(6, 0.0, 20, 0);
    Duel duel(config);
    duel.run([](int i) { return toy(i, 100000); }, [](int, uint32_t) { return uint8_t{0}; },
             [&](uint32_t tick) {
                 if (tick == 100) duel.sides[1].leave(static_cast<uint64_t>(tick * 1000.0 / 35.0));
             });
    EXPECT_EQ(duel.sides[0].phase(), Phase::ended);
    EXPECT_EQ(duel.sides[0].reason(), "the other player left");
    EXPECT_LT(duel.tick, 110u);
}

// At a round trip of 400 ms or more a repair arrives when the joiner has run
// further past its frame than it keeps states for: one repair must still end
// the difference.
TEST(NetRollback, ARepairEndsTheDifferenceAtAnyDelay) {
    for (uint32_t delay : {200u, 300u, 400u}) {
        SCOPED_TRACE("one way " + std::to_string(delay) + " ms");
        DuelConfig config = duel_config(23, 0.02, delay, 20);
        config.host.input_delay = config.joiner.input_delay = 8;
        Duel duel(config);
        KeyPlayer players[2] = {KeyPlayer(8), KeyPlayer(9)};
        bool armed = false;
        duel.run([](int i) { return toy(i, 1500); },
                 [&](int i, uint32_t) { return players[i].next(); },
                 [&](uint32_t) {
                     if (!armed && duel.sides[1].rollback()) {
                         duel.sides[1].rollback()->flip_after(300);
                         armed = true;
                     }
                 });
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(duel.sides[i].phase(), Phase::ended);
            EXPECT_EQ(duel.sides[i].reason(), "");
            EXPECT_EQ(duel.sides[i].repairs(), 1u);
            EXPECT_EQ(duel.sides[i].mismatches(), 1u);
        }
        const auto* a = static_cast<const ToyGame*>(duel.games[0].get());
        const auto* b = static_cast<const ToyGame*>(duel.games[1].get());
        EXPECT_EQ(a->now, b->now);
        const auto& ha = duel.sides[0].rollback()->hashes();
        const auto& hb = duel.sides[1].rollback()->hashes();
        ASSERT_EQ(ha.size(), hb.size());
        EXPECT_TRUE(std::equal(ha.end() - 1000, ha.end(), hb.end() - 1000));
    }
}

// A repair the joiner did not ask for (a frame it agrees on, one it has not
// reached, an old one) is refused, and the game goes on as it was.
TEST(NetSession, AnUnaskedRepairIsRefused) {
    struct Case {
        const char* what;
        uint16_t epoch;
        uint32_t differs; // 0: a frame both agree on, here 100
        bool own_hash;    // the joiner's own hash of that frame
    };
    const Case cases[] = {{"a frame both agree on", 1, 100, true},
                          {"a frame not reached", 1, 1000000, false},
                          {"an old repair", 0, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DuelConfig config = duel_config(29, 0.02, 30, 10);
        Duel duel(config);
        KeyPlayer players[2] = {KeyPlayer(1), KeyPlayer(2)};
        duel.run([](int i) { return toy(i, 600); },
                 [&](int i, uint32_t) { return players[i].next(); },
                 [&](uint32_t tick) {
                     const net::Rollback* r = duel.sides[1].rollback();
                     if (tick != 200 || !r) return;
                     ToyGame forged(600);
                     forged.now.cells.fill(0x1b); // what a forged state might carry
                     forged.save(0);
                     net::Repair m;
                     m.epoch = c.epoch;
                     m.differs = c.differs;
                     m.hash = c.own_hash ? r->hashes().at(c.differs) : 12345;
                     m.frame = r->confirmed_frames();
                     m.first_input = m.frame;
                     m.state = net::compress_state(forged.serialize(0));
                     duel.link.end(0).send(net::LossyLink::kPeer, net::Delivery::reliable,
                                           net::encode(m));
                 });
        EXPECT_EQ(duel.sides[1].repairs(), 0u);
        bool said = false;
        for (const std::string& line : duel.log[1])
            said |= line.find("ignored a repair for frame") != std::string::npos;
        EXPECT_TRUE(said);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(duel.sides[i].reason(), "");
        expect_agreement(duel, 600, 600);
    }
}

// The start survives lost greetings and lost presses: the joiner says hello
// until it is welcomed, readiness rides on every packet, and both sides begin
// within a few frames of each other.
TEST(NetSession, ARobustStart) {
    struct Case {
        const char* what;
        uint8_t type; // message type byte to lose
        int to;       // towards which end
        int times;
    };
    const Case cases[] = {{"three welcomes lost", 2, 1, 3},
                          {"the joiner's first hellos lost", 1, 0, 5},
                          {"the host's first readiness lost", 5, 1, 30},
                          {"the joiner's first readiness lost", 5, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DuelConfig config = duel_config(31, 0.1, 150, 10);
        Duel duel(config);
        int lost = 0;
        duel.link.drop_if = [&](int to, std::span<const uint8_t> bytes) {
            const bool ready = bytes.size() > 1 && bytes[0] == 5 && (bytes.back() & 1);
            if (to != c.to || bytes.empty() || bytes[0] != c.type || lost >= c.times) return false;
            if (c.type == 5 && !ready) return false;
            ++lost;
            return true;
        };
        KeyPlayer players[2] = {KeyPlayer(5), KeyPlayer(6)};
        int64_t began[2] = {-1, -1};
        duel.run([](int i) { return toy(i, 300); },
                 [&](int i, uint32_t) { return players[i].next(); },
                 [&](uint32_t tick) {
                     for (int i = 0; i < 2; ++i)
                         if (began[i] < 0 && duel.sides[i].rollback()) began[i] = tick;
                 });
        EXPECT_EQ(lost, c.times);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(duel.sides[i].phase(), Phase::ended) << duel.sides[i].reason();
            EXPECT_EQ(duel.sides[i].reason(), "");
        }
        // Half a round trip apart at most (150 ms, about 5 frames), and a frame's slack.
        EXPECT_LE(std::abs(began[0] - began[1]), 7) << began[0] << " " << began[1];
        expect_agreement(duel, 300, 300);
    }
}

// The round trip shown: right with duplicated packets, and back to what it was
// soon after one side stopped for two seconds.
TEST(NetSession, TheRoundTripShownIsRightWithDuplicatesAndAfterAFreeze) {
    auto round_trip = [](double duplicate, bool freeze, uint32_t tick_seen) {
        DuelConfig config = duel_config(37, 0.0, 50, 20);
        config.link.duplicate = duplicate;
        Duel duel(config);
        if (freeze) duel.frozen[1] = {200, 270};
        uint32_t seen = 0;
        duel.run([](int i) { return toy(i, 100000); }, [](int, uint32_t) { return uint8_t{0}; },
                 [&](uint32_t tick) {
                     if (tick == tick_seen)
                         seen = duel.sides[0]
                                    .status(static_cast<uint64_t>(tick * 1000.0 / 35.0))
                                    .round_trip_ms;
                     if (tick == tick_seen) duel.sides[0].leave(tick * 1000 / 35);
                 });
        return seen;
    };
    const uint32_t plain = round_trip(0.0, false, 190);
    // The link takes 100..140 ms; the two sides read it once a frame (29 ms) each.
    EXPECT_GE(plain, 100u);
    EXPECT_LE(plain, 170u);
    EXPECT_NEAR(round_trip(0.5, false, 190), plain, 15.0);
    EXPECT_NEAR(round_trip(0.0, true, 300), plain, 15.0);
}

// The input delay, unless fixed, is chosen from the round trip measured at
// the title: a key reaches the other side about as its frame is played.
TEST(NetSession, TheInputDelayFollowsTheRoundTripUnlessFixed) {
    struct Case {
        uint32_t one_way;
        bool adaptive;
        uint32_t low, high;
    };
    const Case cases[] = {{0, true, 1, 1},
                          {50, true, 3, 3},
                          {100, true, 4, 5},
                          {300, true, 8, 8},
                          {100, false, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.one_way) + " ms" + (c.adaptive ? "" : ", fixed"));
        DuelConfig config = duel_config(41, 0.0, c.one_way, 0);
        config.host.adaptive_delay = config.joiner.adaptive_delay = c.adaptive;
        Duel duel(config);
        duel.run([](int i) { return toy(i, 200); }, [](int, uint32_t) { return uint8_t{0}; });
        for (int i = 0; i < 2; ++i) {
            const uint32_t delay = duel.sides[i].status(0).input_delay;
            EXPECT_GE(delay, c.low);
            EXPECT_LE(delay, c.high);
        }
    }
}

} // namespace
} // namespace cellduel::testing
