/*
 * Lets rollback code save, restore, hash and step a real game. advance stores both inputs and the
 * live flag, then steps the runner; during that step one hand-off turns the inputs into key bytes
 * and another passes live frames to the view. The slots hold whole copies of the game.
 */
#include "net_game.h"

#include "bindings.h"
#include "protocol.h"

namespace cellduel {

uint8_t input_from_keys(const uint8_t key_down[128]) {
    auto input = static_cast<uint8_t>(held_keys(key_down, 0) | held_keys(key_down, 1));
    if (key_down[kEscape]) input |= net::input_bit::escape;
    return input;
}

// Works from the game's own key table, so after a rollback the bytes fit the restored state. A key
// already as wanted gives no byte.
std::vector<uint8_t> key_bytes_for(const Game& game, uint8_t player1, uint8_t player2) {
    std::vector<uint8_t> bytes;
    const uint8_t* key_down = game.keyboard.key_down;
    const uint8_t inputs[2] = {player1, player2};
    for (int p = 0; p < 2; ++p)
        key_bytes_between(p, held_keys(key_down, p), inputs[p] & kAllKeyBits, bytes);
    // Escape is shared: it is down while either player holds it.
    const bool escape = (player1 | player2) & net::input_bit::escape;
    if (static_cast<bool>(key_down[kEscape]) != escape)
        bytes.push_back(escape ? kEscape : static_cast<uint8_t>(kEscape | 0x80));
    return bytes;
}

// The frame's key bytes, at its start.
class NetGame::Inputs final : public Source {
  public:
    explicit Inputs(const NetGame& g) : net(g) {}
    void hand_off(const Game& game, HandOff point, Seam& seam) override {
        if (point == HandOff::frame_start)
            for (uint8_t byte : key_bytes_for(game, net.inputs[0], net.inputs[1])) seam.key(byte);
    }

  private:
    const NetGame& net;
};

// The live frames' hand-offs, to the view.
class NetGame::Live final : public Observer {
  public:
    explicit Live(NetGame& g) : net(g) {}
    void hand_off(const Game& game, HandOff point) override {
        if (net.live && net.view) net.view->hand_off(game, point);
        // Counted for live frames even without a view.
        if (net.live && point == HandOff::present_end) ++net.shown;
    }

  private:
    NetGame& net;
};

// Each slot begins as a copy of `start`, so it holds a whole game before the first save.
NetGame::NetGame(const Game& start, Observer* v, int count)
    : now(std::make_unique<Game>(start)), view(v), source(std::make_unique<Inputs>(*this)),
      live_view(std::make_unique<Live>(*this)) {
    for (int i = 0; i < count; ++i) slots.push_back(std::make_unique<Game>(start));
    runner.add(*source).add(*live_view);
}

NetGame::~NetGame() = default;

void NetGame::save(int slot) {
    *slots[slot] = *now;
}

void NetGame::load(int slot) {
    *now = *slots[slot];
}

// Hashes the saved copy, not the running game.
uint64_t NetGame::checksum(int slot) {
    return state_hash(*slots[slot]);
}

// The inputs and flag must be set before the step, which reads them.
bool NetGame::advance(uint8_t player1, uint8_t player2, bool is_live) {
    inputs[0] = player1;
    inputs[1] = player2;
    live = is_live;
    return runner.step(*now);
}

std::vector<uint8_t> NetGame::serialize(int slot) {
    return save_state(*slots[slot]);
}

bool NetGame::deserialize(std::span<const uint8_t> bytes, int slot) {
    // Restored into a copy, so bytes that are refused leave the slot as it was.
    auto copy = std::make_unique<Game>(*slots[slot]);
    if (!restore_state(*copy, bytes)) return false;
    slots[slot] = std::move(copy);
    return true;
}

void NetGame::flip_state_bit() {
    now->frame_buffer[100 * 320 + 160] ^= 1; // a cell in the middle of the arena
}

} // namespace cellduel
