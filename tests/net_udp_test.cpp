// The network game's sessions over the real transport, on 127.0.0.1 and ::1.
#include "net_duel.h"
#include "protocol.h"
#include "udp_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cellduel::testing {
namespace {

using net::Phase;

// Both ends run in this one thread, so a round must serve each side in turn. The ASSERT macros
// return only from this helper, so a failure on one address still lets the caller try the next.
void two_sessions_over_loopback(const char* address) {
    std::string error;
    uint16_t port = 0; // the system's choice
    std::unique_ptr<net::Transport> server = net::udp_listen(0, error, &port);
    ASSERT_TRUE(server) << error;
    ASSERT_NE(port, 0);
    std::unique_ptr<net::Transport> client = net::udp_connect(address, port, error);
    ASSERT_TRUE(client) << error;
    DuelConfig config = duel_config(1, 0, 0, 0);
    // The transports are declared before the sessions built on them, so they are destroyed after
    // them. Keep that order.
    net::Session sides[2] = {net::Session(*server, config.host),
                             net::Session(*client, config.joiner)};
    std::unique_ptr<net::RollbackGame> games[2];
    KeyPlayer players[2] = {KeyPlayer(1), KeyPlayer(2)};
    const auto start = std::chrono::steady_clock::now();
    // Bounded: 20 seconds at most, far more than 140 frames need.
    for (int round = 0; round < 20000; ++round) {
        // Both sides are given the same reading within a round, counted in milliseconds from zero
        // at the start.
        const auto now =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
        // The round count alone does not bound the time, since a round takes its 1 ms sleep plus
        // the work. Leaving the loop here is no failure by itself: the phase check below reports
        // it.
        if (now > 20000) break;
        // Starts true and is and-ed with each side's state, so the loop ends only when both are
        // over in the same round.
        bool done = true;
        for (int i = 0; i < 2; ++i) {
            sides[i].poll(now);
            if (sides[i].phase() == Phase::title) sides[i].press_ready();
            if (sides[i].ready_to_start()) {
                // The game is made only once the session asks for it. It stays owned by this
                // array, and the session is handed a reference, so it must outlive the play.
                games[i] = toy(i, 140);
                sides[i].start(*games[i]);
            }
            sides[i].tick(now, players[i].next());
            // The assignment binds weaker than the ||, so the whole condition is and-ed in. A
            // failed side counts as over, which ends the loop at once instead of after 20 seconds.
            done &= sides[i].phase() == Phase::ended || sides[i].phase() == Phase::failed;
        }
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 2; ++i) {
        // Fatal on purpose: rollback() is a pointer, and the lines below follow it without a
        // check.
        ASSERT_EQ(sides[i].phase(), Phase::ended) << sides[i].reason();
        EXPECT_EQ(sides[i].reason(), "");
    }
    EXPECT_EQ(sides[0].rollback()->hashes(), sides[1].rollback()->hashes());
    // Equal lists could both be empty or cut short. The size proves that all 140 frames asked of
    // toy() were hashed.
    EXPECT_EQ(sides[0].rollback()->hashes().size(), 140u);
}

TEST(NetUdp, TwoSessionsPlayOverLoopback) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        two_sessions_over_loopback(address);
    }
}

// Reliable messages of one piece and of many arrive whole and in order,
// among unreliable ones, over IPv4 and IPv6.
TEST(NetUdp, ReliableMessagesArriveWholeAndInOrder) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        std::string error;
        uint16_t port = 0;
        std::unique_ptr<net::Transport> server = net::udp_listen(0, error, &port);
        ASSERT_TRUE(server) << error;
        std::unique_ptr<net::Transport> client = net::udp_connect(address, port, error);
        ASSERT_TRUE(client) << error;
        // A message of 3 bytes follows the one of 50000, so it would come out first if a short
        // message could overtake a long one.
        const size_t sizes[] = {1, 1100, 1101, 50000, 3};
        std::vector<std::vector<uint8_t>> sent;
        for (size_t n : sizes) {
            std::vector<uint8_t> bytes(n);
            // Byte k of a message of n bytes is (7k + n) modulo 256, so misplaced pieces show. The
            // first bytes differ as well: 1100 gives 76, 1101 gives 77 and 50000 gives 80.
            for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>(k * 7 + n);
            sent.push_back(bytes);
        }
        // Zero stands for no peer yet; the connected event brings the real number.
        uint32_t server_peer = 0;
        bool client_connected = false, sent_all = false;
        std::vector<std::vector<uint8_t>> got;
        size_t unreliable = 0;
        net::TransportEvent event;
        // Bounded: 5 seconds at most.
        const auto start = std::chrono::steady_clock::now();
        while (got.size() < sent.size() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            while (client->poll(event, 0))
                client_connected |= event.kind == net::TransportEvent::Kind::connected;
            while (server->poll(event, 1)) {
                if (event.kind == net::TransportEvent::Kind::connected) server_peer = event.peer;
                if (event.kind != net::TransportEvent::Kind::received) continue;
                // No entry of sizes is 2, so a two-byte message starting with 0xEE can only be one
                // of the unreliable ones.
                if (event.bytes.size() == 2 && event.bytes[0] == 0xEE)
                    ++unreliable;
                else
                    got.push_back(event.bytes);
            }
            // Nothing is sent until both ends have reported the connection. The flag keeps the
            // batch from being sent again in later rounds.
            if (client_connected && server_peer && !sent_all) {
                const uint32_t peer = 1; // the client's only peer
                for (const auto& bytes : sent) {
                    client->send(peer, net::Delivery::reliable, bytes);
                    const uint8_t small[2] = {0xEE, 0};
                    client->send(peer, net::Delivery::unreliable, small);
                }
                sent_all = true;
            }
        }
        // Compares contents and order together. After a timeout got is shorter than sent, so this
        // is also where a lost message shows.
        EXPECT_EQ(got, sent);
        // Five were sent, but unreliable ones may be lost, and the loop stops once the last
        // reliable message is in. Asking for all five would make the test fail at random.
        EXPECT_GT(unreliable, 0u);
        // The 7 must reach the server as the word of its disconnected event.
        client->close(200, 7);
        bool left = false;
        for (int k = 0; k < 200 && !left; ++k)
            while (server->poll(event, 1))
                left |= event.kind == net::TransportEvent::Kind::disconnected && event.word == 7;
        EXPECT_TRUE(left);
    }
}

// The clock starts at the first call and is shared by all sessions of the test below. It gives 0
// at first, but is well past 0 by the time late_told is stamped, so 0 can mean "not told" there.
uint64_t ms_now() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

// A waiting host over 127.0.0.1 is neither ended nor blocked by strangers: a
// connection that leaves without a greeting, one that says nothing (dropped
// after the greeting timeout), and a second joiner during the game, who is
// told at once that a game is on.
TEST(NetUdp, StrangersNeitherEndNorBlockAWaitingHost) {
    std::string error;
    uint16_t port = 0;
    std::unique_ptr<net::Transport> server = net::udp_listen(0, error, &port);
    ASSERT_TRUE(server) << error;
    DuelConfig config = duel_config(1, 0, 0, 0);
    // Shortened so that the timeout falls well inside the 5 seconds a wait may take. It is set
    // before the host session is built from this configuration.
    config.host.greeting_timeout_ms = 500;
    net::Session host(*server, config.host);
    std::vector<std::string> host_log;
    // The session's log is moved into host_log after each poll, so a later search sees every line
    // collected so far and not just the newest.
    auto pump_host = [&] {
        host.poll(ms_now());
        for (const std::string& line : host.log()) host_log.push_back(line);
        host.log().clear();
    };
    // Bounded: each wait at most 5 seconds of the clock.
    auto wait_for = [&](const std::function<bool()>& done, const std::function<void()>& each) {
        const uint64_t until = ms_now() + 5000;
        while (!done() && ms_now() < until) {
            each();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met by the very last step still counts
        // although the time is up.
        return done();
    };
    // Opens a bare transport with no Session on it, so no session sends a greeting. The host has
    // to be pumped meanwhile, as it runs in this same thread and could not answer otherwise.
    auto connect_quietly = [&] {
        std::unique_ptr<net::Transport> t = net::udp_connect("127.0.0.1", port, error);
        bool connected = false;
        net::TransportEvent event;
        wait_for([&] { return connected; },
                 [&] {
                     pump_host();
                     while (t->poll(event, 0))
                         connected |= event.kind == net::TransportEvent::Kind::connected;
                 });
        EXPECT_TRUE(connected);
        return t;
    };

    // One that connects and leaves at once.
    connect_quietly()->close(100);
    // One that connects and says nothing: let go after the greeting timeout.
    std::unique_ptr<net::Transport> silent = connect_quietly();
    EXPECT_TRUE(wait_for(
        [&] {
            return std::any_of(host_log.begin(), host_log.end(), [](const std::string& line) {
                return line.find("dropped a connection that sent no greeting") != std::string::npos;
            });
        },
        [&] {
            pump_host();
            net::TransportEvent event;
            // The stranger's events are read and thrown away. Its transport keeps being served,
            // but the test sends nothing on it.
            while (silent->poll(event, 0)) {
            }
        }));
    EXPECT_EQ(host.phase(), Phase::connecting);

    // The real joiner plays; a second one comes in during the game.
    std::unique_ptr<net::Transport> client = net::udp_connect("127.0.0.1", port, error);
    ASSERT_TRUE(client) << error;
    net::Session joiner(*client, config.joiner);
    std::unique_ptr<net::Transport> late_client;
    std::unique_ptr<net::Session> late;
    uint64_t late_start = 0, late_told = 0;
    std::unique_ptr<net::RollbackGame> games[2];
    KeyPlayer players[2] = {KeyPlayer(1), KeyPlayer(2)};
    net::Session* sides[2] = {&host, &joiner};
    // The result is not looked at: the checks below tell which of the three conditions was missed.
    // Waiting for late_told as well keeps the loop going until the second joiner has its answer.
    wait_for(
        [&] { return host.phase() == Phase::ended && joiner.phase() == Phase::ended && late_told; },
        [&] {
            for (int i = 0; i < 2; ++i) {
                // The host goes through pump_host so that its log is still emptied; the joiner is
                // polled directly.
                if (i == 0)
                    pump_host();
                else
                    sides[i]->poll(ms_now());
                if (sides[i]->phase() == Phase::title) sides[i]->press_ready();
                if (sides[i]->ready_to_start()) {
                    games[i] = toy(i, 200);
                    sides[i]->start(*games[i]);
                }
                sides[i]->tick(ms_now(), players[i].next());
            }
            // rollback() is null until the host has started. Past frame 20 of 200 the game is
            // surely on, with plenty left to play while the newcomer is turned away.
            if (!late && host.rollback() && host.rollback()->current() > 20) {
                late_client = net::udp_connect("127.0.0.1", port, error);
                // It uses the real joiner's configuration, so the running game is what sets it
                // apart.
                late = std::make_unique<net::Session>(*late_client, config.joiner);
                late_start = ms_now();
            }
            if (late) {
                late->poll(ms_now());
                if (!late_told && late->phase() == Phase::failed) late_told = ms_now();
            }
        });
    for (net::Session* s : sides) {
        EXPECT_EQ(s->phase(), Phase::ended) << s->reason();
        EXPECT_EQ(s->reason(), "");
    }
    EXPECT_EQ(host.rollback()->hashes(), joiner.rollback()->hashes());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->reason(), "the host refused the game: it is already in a game (cellduel test)");
    // The difference is unsigned. Had the newcomer never been told, 0 minus late_start would wrap
    // to a huge number and fail here too.
    EXPECT_LT(late_told - late_start, 2000u);
}

} // namespace
} // namespace cellduel::testing
