// The real game over the network: two sessions in one process over a seeded
// lossy, delaying link, against an offline playback of the inputs both
// confirmed; a flipped state bit repaired; the key bytes a frame's inputs make.
#include "bindings.h"
#include "disk.h"
#include "net_duel.h"
#include "net_game.h"
#include "net_play.h"
#include "picture_files.h"
#include "player_layer.h"
#include "protocol.h"

#include <gtest/gtest.h>

namespace cellduel::testing {
namespace {

std::shared_ptr<const pc::Disk> pictures() {
    static const std::shared_ptr<const pc::Disk> disk =
        pc::read_disk(cellduel::picture_files(), CELLDUEL_TEST_DATA_DIR);
    return disk;
}

// The game as it leaves the title, as both machines make it.
std::unique_ptr<Game> started_game(int32_t limit, uint32_t start_tick) {
    GameConfig config;
    config.time_limit = limit;
    config.start_tick = start_tick;
    config.disk = pictures();
    auto game = std::make_unique<Game>();
    start_and_leave_title(*game, config, nullptr);
    return game;
}

TEST(NetGameTest, KeyBytesTakeTheKeyTableToTheInputs) {
    auto game = started_game(10, 1);
    EXPECT_EQ(game->phase, Phase::play);
    using namespace net::input_bit;
    struct Case {
        uint8_t p1, p2;
        std::vector<uint8_t> bytes; // from the table the case before left
    };
    const Case cases[] = {
        {left | use, 0, {75, 28}},
        {left | use, 0, {}},
        {right, up | step, {75 + 128, 77, 28 + 128, 17, 31}},
        {escape, 0, {77 + 128, 17 + 128, 31 + 128, 1}},
        {0, escape, {}},
        {0, 0, {1 + 128}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = key_bytes_for(*game, c.p1, c.p2);
        EXPECT_EQ(bytes, c.bytes);
        for (uint8_t b : bytes) deliver_key_byte(*game, b);
    }
    // Either key set is the player's own.
    uint8_t keys[128] = {};
    keys[kPlayerKeys[1].left] = keys[kPlayerKeys[0].use] = keys[kPlayerKeys[1].use] = 1;
    EXPECT_EQ(input_from_keys(keys), left | use);
    keys[kEscape] = 1;
    EXPECT_EQ(input_from_keys(keys), left | use | escape);
}

// This machine's player in a network game plays through the player layer, as
// in the window: a remapped key and a gamepad become the local input, and a
// step, however long held, is one frame's step.
TEST(NetGameTest, TheLocalInputComesThroughThePlayerLayer) {
    std::vector<std::string> warnings;
    const window::Settings settings =
        window::parse_settings("[player2]\nstep = Tab\n", "test.ini", warnings);
    ASSERT_TRUE(warnings.empty());
    window::PlayerLayer player(settings);
    LocalKeys keys;
    uint8_t table[128];
    auto frame = [&] { // one frame's hand-off: the layer's bytes, then the input they make
        keys.feed(player.take(true, window::GameView{}));
        keys.look(table);
        return input_from_keys(table);
    };
    const window::PhysicalKey tab = *window::key_from_name("Tab");
    player.key(tab, true, false, false, true);
    EXPECT_EQ(frame(), net::input_bit::step);
    EXPECT_EQ(frame(), 0); // held on, but stepped once
    player.key(tab, false, false, false, true);
    EXPECT_EQ(frame(), 0);
    // A pad: its d-pad moves, A uses.
    player.pad_added(3, "pad");
    player.pad_button(3, window::PadButton::dpad_left, true, true);
    EXPECT_EQ(frame(), net::input_bit::left);
    player.pad_button(3, window::PadButton::dpad_left, false, true);
    EXPECT_EQ(frame(), 0);
}

std::vector<uint64_t> offline(const Game& start, const net::Rollback& r, size_t frames) {
    NetGame game(start, nullptr);
    std::vector<uint64_t> hashes;
    for (size_t f = 0; f < frames; ++f) {
        game.advance(r.input(0, static_cast<uint32_t>(f)), r.input(1, static_cast<uint32_t>(f)),
                     false);
        game.save(0);
        hashes.push_back(game.checksum(0));
    }
    return hashes;
}

DuelConfig real_config(uint32_t seed) {
    DuelConfig c;
    c.link = {seed, 0.05, 45, 25};
    c.host.version = c.joiner.version = "test";
    c.joiner.host = false;
    return c;
}

Game& game_of(Duel& duel, int side) {
    return static_cast<NetGame&>(*duel.games[side]).game();
}

TEST(NetGameTest, AGameOverALossyLinkEqualsItsOfflinePlayback) {
    Duel duel(real_config(21));
    const auto start = started_game(8, 4242);
    // Tool keys too, so there are mines and detonations to show and to roll back.
    KeyPlayer players[2] = {KeyPlayer(31), KeyPlayer(32)};
    duel.run([&](int) { return std::make_unique<NetGame>(*start, nullptr); },
             [&](int i, uint32_t) { return players[i].next(); });
    const net::Rollback* r[2] = {duel.sides[0].rollback(), duel.sides[1].rollback()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(duel.sides[i].phase(), net::Phase::ended) << duel.sides[i].reason();
        EXPECT_TRUE(r[i]->over_confirmed());
        EXPECT_LE(r[i]->deepest_rollback(), net::kMaxPrediction);
        EXPECT_EQ(duel.sides[i].mismatches(), 0u);
    }
    EXPECT_GT(r[0]->rollbacks() + r[1]->rollbacks(), 0u);
    ASSERT_EQ(r[0]->hashes(), r[1]->hashes());
    EXPECT_GT(r[0]->hashes().size(), 8u * 30);
    EXPECT_EQ(offline(*start, *r[0], r[0]->hashes().size()), r[0]->hashes());
    // Both ended in the same result.
    EXPECT_EQ(game_of(duel, 0).phase, Phase::result);
    EXPECT_TRUE(game_of(duel, 0) == game_of(duel, 1));
}

TEST(NetGameTest, AFlippedBitInTheRealGameIsRepaired) {
    Duel duel(real_config(22));
    const auto start = started_game(6, 99);
    KeyPlayer players[2] = {KeyPlayer(41), KeyPlayer(42)};
    bool armed = false;
    duel.run([&](int) { return std::make_unique<NetGame>(*start, nullptr); },
             [&](int i, uint32_t) { return players[i].next(); },
             [&](uint32_t) {
                 if (!armed && duel.sides[1].rollback()) {
                     duel.sides[1].rollback()->flip_after(70);
                     armed = true;
                 }
             });
    EXPECT_EQ(duel.sides[0].repairs(), 1u);
    EXPECT_EQ(duel.sides[1].repairs(), 1u);
    EXPECT_EQ(game_of(duel, 0).phase, Phase::result);
    EXPECT_TRUE(game_of(duel, 0) == game_of(duel, 1));
}

} // namespace
} // namespace cellduel::testing
