// The rendezvous server's core: codes, matching, the relay between the two
// matched peers only, and what a hostile client gets (nothing).
#include "rendezvous.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <set>

namespace cellduel::net {
namespace {

Address v4(const char* ip, uint16_t port) {
    Address a;
    auto* s = reinterpret_cast<sockaddr_in*>(&a.storage);
    s->sin_family = AF_INET;
    s->sin_port = htons(port);
    inet_pton(AF_INET, ip, &s->sin_addr);
    a.length = sizeof(sockaddr_in);
    return a;
}

std::string code_in(const std::vector<Datagram>& out) {
    if (out.size() != 1 || out[0].bytes.size() != 2 + kCodeLength || out[0].bytes[1] != 2)
        return "";
    return std::string(out[0].bytes.begin() + 2, out[0].bytes.end());
}

TEST(Rendezvous, AHostAndAJoinerAreToldEachOthersAddressAndMayRelay) {
    Rendezvous server({}, 7);
    const Address host = v4("198.51.100.1", 4000), joiner = v4("203.0.113.9", 5000),
                  stranger = v4("192.0.2.5", 6000);
    const std::string code = code_in(server.handle(host, rendezvous_register(), 0));
    ASSERT_EQ(code.size(), kCodeLength);
    // Asked again, the same code.
    EXPECT_EQ(code_in(server.handle(host, rendezvous_register(), 10)), code);

    std::vector<Datagram> out = server.handle(joiner, rendezvous_join(code), 20);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].to == joiner);
    EXPECT_TRUE(out[1].to == host);
    // The joiner hears of 198.51.100.1:4000 (port big-endian), the host of the joiner.
    EXPECT_EQ(out[0].bytes, (std::vector<uint8_t>{0xCE, 4, 4, 198, 51, 100, 1, 0x0F, 0xA0}));
    EXPECT_EQ(out[1].bytes, (std::vector<uint8_t>{0xCE, 4, 4, 203, 0, 113, 9, 0x13, 0x88}));

    // Relayed each way, to the other peer only, no bigger than it came.
    const std::vector<uint8_t> payload = {1, 2, 3};
    out = server.handle(host, rendezvous_relay(payload), 30);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].to == joiner);
    EXPECT_EQ(out[0].bytes, (std::vector<uint8_t>{0xCE, 7, 1, 2, 3}));
    out = server.handle(joiner, rendezvous_relay(payload), 40);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].to == host);

    // A third party can neither join the game nor use the relay.
    out = server.handle(stranger, rendezvous_join(code), 50);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (std::vector<uint8_t>{0xCE, 5, 2}));
    EXPECT_TRUE(server.handle(stranger, rendezvous_relay(payload), 60).empty());
    EXPECT_EQ(server.relayed_bytes(), 6u);
}

// What a hostile client sends changes nothing for the others: no answer, and
// the game goes on.
TEST(Rendezvous, HostileClientsGetNothing) {
    RendezvousLimits limits;
    limits.requests_per_window = 10;
    Rendezvous server(limits, 9);
    const Address host = v4("198.51.100.1", 4000), joiner = v4("203.0.113.9", 5000),
                  guesser = v4("192.0.2.66", 7000);
    const std::string code = code_in(server.handle(host, rendezvous_register(), 0));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"empty", {}},
                          {"not ours", {0x00, 1}},
                          {"an unknown kind", {0xCE, 99}},
                          {"a short code", {0xCE, 3, 'A', 'B'}},
                          {"a relay before any match", rendezvous_relay(std::vector<uint8_t>(10))},
                          {"an oversized relay", rendezvous_relay(std::vector<uint8_t>(5000))}};
    for (const Case& c : cases) EXPECT_TRUE(server.handle(guesser, c.bytes, 5).empty()) << c.what;
    // Guessing codes: a few wrong ones are answered (the malformed join above
    // counted as one), then nothing at all.
    int answered = 0;
    for (int i = 0; i < 1000; ++i)
        answered +=
            !server.handle(guesser, rendezvous_join("ZZZZZ" + std::to_string(i % 10)), 10).empty();
    EXPECT_EQ(answered, static_cast<int>(limits.requests_per_window) - 1);
    // The real joiner is not slowed by any of it.
    EXPECT_EQ(server.handle(joiner, rendezvous_join(code), 20).size(), 2u);
    // Codes are six of 31 letters, different each time.
    std::set<std::string> codes;
    for (int i = 0; i < 50; ++i)
        codes.insert(code_in(server.handle(v4("10.0.0.1", static_cast<uint16_t>(1000 + i)),
                                           rendezvous_register(), 20000 + i * 1000)));
    EXPECT_EQ(codes.size(), 50u);
}

TEST(Rendezvous, CodesAndIdleGamesExpire) {
    RendezvousLimits limits;
    limits.code_lifetime_ms = 1000;
    limits.idle_game_ms = 2000;
    Rendezvous server(limits, 11);
    const Address host = v4("198.51.100.1", 4000), joiner = v4("203.0.113.9", 5000);
    const std::string stale = code_in(server.handle(host, rendezvous_register(), 0));
    ASSERT_FALSE(server.handle(joiner, rendezvous_join(stale), 5000).empty());
    EXPECT_EQ(server.handle(joiner, rendezvous_join(stale), 5000)[0].bytes[2], 1); // no such code
    EXPECT_EQ(server.games(), 0u);
    const std::string code = code_in(server.handle(host, rendezvous_register(), 6000));
    EXPECT_EQ(server.handle(joiner, rendezvous_join(code), 6100).size(), 2u);
    EXPECT_EQ(server.games(), 1u);
    EXPECT_TRUE(server.handle(host, rendezvous_relay(std::vector<uint8_t>{1}), 9000).empty());
    EXPECT_EQ(server.games(), 0u);
}

} // namespace
} // namespace cellduel::net
