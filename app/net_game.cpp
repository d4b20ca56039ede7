/*
 * Runs a game from one input byte per player and keeps whole copies of it in numbered slots to
 * return to. advance() stores both inputs and steps the current game on a Runner, which turns them
 * into key bytes as the frame starts. The slot methods copy, hash, pack and unpack those states.
 */
#include "net_game.h"

#include "bindings.h"
#include "protocol.h"

namespace cellduel {
namespace {

// Bit i belongs to the key at place i of PlayerKeys::codes(); both functions below rely on the two
// orders matching.
constexpr uint8_t kBits[6] = {net::input_bit::left, net::input_bit::right, net::input_bit::up,
                              net::input_bit::down, net::input_bit::step,  net::input_bit::use};

} // namespace

// Both players' key sets fold into one byte: either set's left key gives the same left bit.
uint8_t input_from_keys(const uint8_t key_down[128]) {
    uint8_t input = 0;
    for (const PlayerKeys& keys : kPlayerKeys) {
        const auto codes = keys.codes();
        for (int i = 0; i < 6; ++i)
            if (key_down[codes[i]]) input |= kBits[i];
    }
    if (key_down[kEscape]) input |= net::input_bit::escape;
    return input;
}

// Yields only the changes from the game's present keyboard. With 0x4B up and wanted down the byte
// is 0x4B; once it is down, wanting it up gives 0xCB, and wanting it down gives nothing.
std::vector<uint8_t> key_bytes_for(const Game& game, uint8_t player1, uint8_t player2) {
    std::vector<uint8_t> bytes;
    auto want = [&](uint8_t code, bool down) {
        if (static_cast<bool>(game.keyboard.key_down[code]) != down)
            bytes.push_back(down ? code : static_cast<uint8_t>(code | 0x80));
    };
    const uint8_t inputs[2] = {player1, player2};
    for (int p = 0; p < 2; ++p) {
        const auto codes = kPlayerKeys[p].codes();
        for (int i = 0; i < 6; ++i) want(codes[i], inputs[p] & kBits[i]);
    }
    // Escape is one key shared by both players, so it stays down while either holds it.
    want(kEscape, (player1 | player2) & net::input_bit::escape);
    return bytes;
}

// The host a frame runs on: the frame's key bytes at its start, the live
// frames' hand-offs to the view.
class NetGame::Runner : public Host {
  public:
    explicit Runner(NetGame& g) : net(g) {}
    void hand_off(Game& game, HandOff point) override {
        if (point == HandOff::frame_start)
            for (uint8_t byte : key_bytes_for(game, net.inputs[0], net.inputs[1]))
                deliver_key_byte(game, byte);
        // Frames that are not live run without reaching the view or the count.
        if (net.live && net.view) net.view->hand_off(game, point);
        if (net.live && point == HandOff::present_end) ++net.shown;
    }
    uint32_t read_clock(const Game&) override { return 0; } // the clock is virtual

  private:
    NetGame& net;
};

NetGame::NetGame(const Game& start, LiveView* v, int count)
    : now(std::make_unique<Game>(start)), view(v) {
    // Each slot begins as the start state, so loading one before any save is well defined.
    for (int i = 0; i < count; ++i) slots.push_back(std::make_unique<Game>(start));
}

void NetGame::save(int slot) {
    *slots[slot] = *now;
}

void NetGame::load(int slot) {
    *now = *slots[slot];
}

uint64_t NetGame::checksum(int slot) {
    return state_hash(*slots[slot]);
}

bool NetGame::advance(uint8_t player1, uint8_t player2, bool is_live) {
    inputs[0] = player1;
    inputs[1] = player2;
    live = is_live;
    Runner runner(*this);
    return step_game(*now, runner);
}

std::vector<uint8_t> NetGame::serialize(int slot) {
    return save_state(*slots[slot]);
}

// Unpacks into a copy and swaps it in only on success, so bad bytes leave the slot as it was. The
// current game changes only at the next load().
bool NetGame::deserialize(std::span<const uint8_t> bytes, int slot) {
    auto copy = std::make_unique<Game>(*slots[slot]);
    if (!restore_state(*copy, bytes)) return false;
    slots[slot] = std::move(copy);
    return true;
}

// Changes the current game alone, at index 32160; saved slots keep their value, and a second call
// undoes it.
void NetGame::flip_state_bit() {
    now->frame_buffer[100 * 320 + 160] ^= 1; // a cell in the middle of the arena
}

} // namespace cellduel
