// restore_state on the real game, as a network repair reaches it: the state
// of a game in play, saved, changed by the fuzz bytes, its checksum made good
// again (a corrupt state is refused by its CRC before anything else, which
// would teach the fuzzer nothing), then taken by the network's game as the
// host's repair is taken (NetGame::deserialize, load) and played on for a few
// frames with inputs from the fuzz bytes. The input: a byte of flags (1: cut
// the state at the first patch), then patches of 4 bytes (a 24-bit offset,
// a byte) and after them the frames' inputs. A state restore_state refuses
// leaves the game as it was; one it takes plays on within the game's bounds.
#include "data_files.h"
#include "fuzz_input.h"
#include "game.h"
#include "net_game.h"
#include "net_play.h"

#include <memory>

namespace {

using namespace cellduel;

constexpr int kFrames = 6;
constexpr size_t kMostPatches = 64;

std::shared_ptr<const pc::Disk> g_pictures;
std::unique_ptr<NetGame> g_net;
std::unique_ptr<Game> g_base; // a game 30 frames into play
std::vector<uint8_t> g_saved; // its state

void check_game(const Game& game) {
    for (int i = 0; i < 2; ++i) {
        const Player& p = game.players[i];
        FUZZ_CHECK(p.x >= 0 && p.x <= 319 && p.y >= 0 && p.y <= 199);
        FUZZ_CHECK(p.tool >= 0 && p.tool < kToolCount);
        for (int t = 0; t < kToolCount; ++t)
            FUZZ_CHECK(p.stock[t] >= 0 && p.stock[t] <= tool_initial_stock[t]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pictures = pc::read_disk({"vasktitl.pcx", "vask2.pcx"}, CELLDUEL_FUZZ_DATA_DIR);
    for (const pc::DiskFile& file : g_pictures->files) FUZZ_CHECK(file.found);
    GameConfig config;
    config.time_limit = 3;
    config.fps = 12;
    config.disk = g_pictures;
    Game start;
    start_and_leave_title(start, config, nullptr);
    g_net = std::make_unique<NetGame>(start, nullptr);
    // Both players move, drop a trail and step their tools.
    for (int f = 0; f < 30; ++f)
        g_net->advance(static_cast<uint8_t>(f % 7 == 0 ? 0x30 : 1 << (f / 5 % 4)),
                       static_cast<uint8_t>(f % 5 == 0 ? 0x20 : 2 << (f / 6 % 3)), false);
    g_net->save(0);
    g_saved = g_net->serialize(0);
    g_base = std::make_unique<Game>(g_net->game());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> state = g_saved;
    const size_t body = state.size() - 4; // the CRC-32 at the end
    size_t at = 1;
    bool cut = data[0] & 1;
    for (size_t n = 0; n < kMostPatches && at + 4 <= size && data[at] != 0xFF; ++n, at += 4) {
        const size_t offset =
            (data[at] | data[at + 1] << 8 | static_cast<size_t>(data[at + 2]) << 16) % body;
        if (cut) {
            state.resize(offset + 4);
            cut = false;
        }
        if (offset < state.size() - 4) state[offset] = data[at + 3];
    }
    if (at < size) ++at; // past the 0xFF that ends the patches
    const uint32_t crc = pc::crc32_of(state.data(), state.size() - 4);
    for (int i = 0; i < 4; ++i) state[state.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));

    g_net->load(0); // every run starts from the same game
    g_net->save(1);
    if (!g_net->deserialize(state, 1)) {
        g_net->load(1);
        FUZZ_CHECK(g_net->game() == *g_base); // refused: nothing changed
        return 0;
    }
    g_net->load(1);
    check_game(g_net->game());
    for (int f = 0; f < kFrames; ++f) {
        const uint8_t p1 = at < size ? data[at++] & 0x7F : 0,
                      p2 = at < size ? data[at++] & 0x7F : 0;
        if (!g_net->advance(p1, p2, false)) break;
        check_game(g_net->game());
    }
    (void)state_hash(g_net->game());
    return 0;
}
