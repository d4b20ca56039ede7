// A whole headless game, its keyboard fed by the fuzz bytes: byte i arrives
// before frame i / 2, and Escape after the last of them, so the game is as
// long as its input (and two seconds at most, at 12 frames a second: about
// 36 frames, which is what run.sh's input length allows). Every frame the
// players' records must be in the ranges the status panel promises.
#include "backend.h"
#include "data_files.h"
#include "fuzz_input.h"
#include "game.h"
#include "headless.h"
#include "pc.h"
#include "players.h"
#include "tools.h"

#include <cstdio>

namespace {

constexpr int32_t kTimeLimit = 2;
constexpr int kFps = 12;

int32_t g_last_elapsed = 0;

// A frame runs only while the time shown at the one before was within the
// limit (a frame's detonations may take it well past); the time never goes back.
void check_frame(int32_t frame, int32_t elapsed) {
    FUZZ_CHECK(frame >= 0 && frame < 1000);
    FUZZ_CHECK(elapsed >= g_last_elapsed && g_last_elapsed <= kTimeLimit);
    g_last_elapsed = elapsed;
    for (int i = 0; i < 2; ++i) {
        const cellduel::Player& p = cellduel::players[i];
        FUZZ_CHECK(p.x >= 90 && p.x <= 230 && p.y >= 30 && p.y <= 170);
        FUZZ_CHECK(p.tool >= 0 && p.tool < cellduel::kToolCount);
        for (int t = 0; t < cellduel::kToolCount; ++t)
            FUZZ_CHECK(p.stock[t] >= 0 && p.stock[t] <= cellduel::tool_initial_stock[t]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The result lines are of no interest here; libFuzzer reports on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    pc::set_data_dir(CELLDUEL_FUZZ_DATA_DIR);
    cellduel::set_frame_observer(check_frame);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::Script script; // space tapped at the title
    script.frames.reserve(size + 1);
    for (size_t i = 0; i < size; ++i) script.frames.push_back({i / 2, data[i]});
    script.frames.push_back({(size + 1) / 2, 1}); // Escape: the game ends with its input

    // The same input plays the same game, whatever ran before it.
    pc::reset_machine();
    g_last_elapsed = 0;
    cellduel::walker = {0, 160, 100, 1};
    pc::start_headless(script, kFps);
    FUZZ_CHECK(cellduel::run_game(kTimeLimit) == 0);
    FUZZ_CHECK(pc::video_mode() == 3);
    pc::install_backend(nullptr);
    return 0;
}
