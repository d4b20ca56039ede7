// A whole headless game of two seconds at 35 frames a second, its keyboard
// fed by the fuzz bytes: byte i arrives before frame i / 2. Every frame the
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
constexpr int kFps = 35;

void check_frame(int32_t frame, int32_t elapsed) {
    FUZZ_CHECK(frame >= 0 && frame < 1000);
    FUZZ_CHECK(elapsed >= 0 && elapsed <= kTimeLimit + 1);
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
    script.frames.reserve(size);
    for (size_t i = 0; i < size; ++i) script.frames.push_back({i / 2, data[i]});

    // The same input plays the same game, whatever ran before it.
    pc::reset_machine();
    cellduel::walker = {0, 160, 100, 1};
    pc::start_headless(script, kFps);
    FUZZ_CHECK(cellduel::run_game(kTimeLimit) == 0);
    FUZZ_CHECK(pc::video_mode() == 3);
    pc::install_backend(nullptr);
    return 0;
}
