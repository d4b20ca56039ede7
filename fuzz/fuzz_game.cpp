// A whole headless game, its keyboard fed by the fuzz bytes: byte i arrives
// at the start of frame i / 4, and Escape after the last of them, so the game
// is as long as its input (and two seconds at most at 12 frames a second:
// about 36 frames). Every frame the players' records must be in the ranges the
// status panel promises; at the end the saved state must restore to the same
// game (for one input length in four). The start-up, the title (space tapped) and the preparation
// are the same for every input, so they run once: each input starts from a copy of the game as play
// begins, and a run costs little more than its frames.
#include "data_files.h"
#include "fuzz_input.h"
#include "game.h"
#include "picture_files.h"
#include "runner.h"
#include "script.h"
#include "sources.h"

#include <memory>

namespace {

constexpr int32_t kTimeLimit = 2;
constexpr int kFps = 12;

std::shared_ptr<const pc::Disk> g_pictures;
std::unique_ptr<cellduel::Game> g_play_begins; // the game as its first frame begins

// `before`: the elapsed seconds that the frame's stop test saw.
void check_frame(const cellduel::Game& game, int64_t before) {
    FUZZ_CHECK(game.frame >= 1 && game.frame < 1000);
    FUZZ_CHECK(before <= kTimeLimit && game.elapsed >= before);
    for (int i = 0; i < 2; ++i) {
        const cellduel::Player& p = game.players[i];
        FUZZ_CHECK(p.x >= 90 && p.x <= 230 && p.y >= 30 && p.y <= 170);
        FUZZ_CHECK(p.tool >= 0 && p.tool < cellduel::kToolCount);
        for (int t = 0; t < cellduel::kToolCount; ++t)
            FUZZ_CHECK(p.stock[t] >= 0 && p.stock[t] <= cellduel::tool_initial_stock[t]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pictures = pc::read_disk(cellduel::picture_files(), CELLDUEL_FUZZ_DATA_DIR);
    for (const pc::DiskFile& file : g_pictures->files) FUZZ_CHECK(file.found);
    cellduel::GameConfig config;
    config.time_limit = kTimeLimit;
    config.fps = kFps;
    config.disk = g_pictures;
    g_play_begins = std::make_unique<cellduel::Game>();
    cellduel::SilentHost host;
    cellduel::start_game(*g_play_begins, config, host);
    cellduel::deliver_key_byte(*g_play_begins, 57);        // space down at the first poll
    FUZZ_CHECK(cellduel::step_game(*g_play_begins, host)); // the preparation
    FUZZ_CHECK(g_play_begins->phase == cellduel::Phase::play && g_play_begins->frame == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto game = std::make_unique<cellduel::Game>();
    static auto restored = std::make_unique<cellduel::Game>();
    cellduel::Script script;
    script.title = {cellduel::kSpace | 0x80}; // the space bar's release, left over from the title
    script.frames.reserve(size + 1);
    for (size_t i = 0; i < size; ++i) script.frames.push_back({i / 4, data[i]});
    script.frames.push_back({(size + 3) / 4, 1}); // Escape: the game ends with its input

    *game = *g_play_begins;
    cellduel::run::ScriptSource keyboard(script);
    cellduel::run::Runner runner;
    runner.add(keyboard);
    for (;;) {
        const uint64_t frame = game->frame;
        const int64_t elapsed = game->elapsed;
        const bool going = runner.step(*game);
        if (game->frame != frame) check_frame(*game, elapsed);
        if (!going) break;
    }
    const std::string console = pc::take_console_output(game->pc);
    FUZZ_CHECK(game->phase == cellduel::Phase::result);
    FUZZ_CHECK(game->pc.video_mode == 3);
    FUZZ_CHECK(console.rfind("Winner : ", 0) == 0);

    // The round trip through save_state costs a third of a run (its checksum
    // and its fresh 135 KB), so it is checked for inputs of one length in four.
    if (size % 4 == 0) {
        restored->pc.disk = g_pictures;
        FUZZ_CHECK(cellduel::restore_state(*restored, cellduel::save_state(*game)));
        FUZZ_CHECK(*restored == *game);
    }
    return 0;
}
