// Any bytes as a demo, parsed and then played: checked frame by frame as
// --play --headless does, played straight through on its events, and reached
// again by a seek of its timeline, which must land where straight playback
// is. Every run is bounded: a demo's title stamps are kept below 20,000 polls
// here (the reader allows days of them), its frames by the check lines the
// input can hold, and straight playback stops after kMostFrames frames. The
// real pictures are read once.
#include "data_files.h"
#include "demo.h"
#include "demo_runs.h"
#include "fuzz_input.h"
#include "play.h"
#include "runner.h"

#include <memory>

namespace {

using namespace cellduel;
using namespace cellduel::demo;
using run::Timeline;
using run::Verdict;

constexpr uint32_t kMostTitlePolls = 20000;
constexpr uint64_t kMostFrames = 40;

std::shared_ptr<const pc::Disk> g_pictures;

// Plays on `host` until frame `until` begins or the game is over (or stuck at
// its title); at most `steps` steps.
void play_to(Game& game, DemoSource& host, uint64_t until, int steps) {
    run::Runner runner;
    runner.add(host).set_clock(host);
    while (steps-- > 0 && (game.phase == Phase::title || game.frame < until)) {
        if (!runner.step(game) || host.stuck_at_title()) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pictures = pc::read_disk({"vasktitl.pcx", "vask2.pcx"}, CELLDUEL_FUZZ_DATA_DIR);
    for (const pc::DiskFile& file : g_pictures->files) FUZZ_CHECK(file.found);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto game = std::make_unique<Game>();
    static auto sought = std::make_unique<Game>();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Demo demo;
    int line = 0;
    std::string error;
    if (!parse_demo(text, demo, line, error)) return 0;
    for (const Event& e : demo.events)
        if (e.stamp.title && e.stamp.hand_off > kMostTitlePolls) return 0;
    for (const Tick& t : demo.ticks)
        if (t.stamp.title && t.stamp.hand_off > kMostTitlePolls) return 0;

    // The headless check: bounded by the demo's own frames.
    const Verdict verdict = run::verify_demo(demo, g_pictures, *game);
    FUZZ_CHECK(!verdict.stopped);
    FUZZ_CHECK(verdict.identical || !verdict.field.empty());
    FUZZ_CHECK(verdict.frames <= demo.frames + 1);

    // Straight playback, then the timeline's seek to the same frame.
    const uint64_t until = std::min<uint64_t>(demo.frames, kMostFrames);
    const int steps = static_cast<int>(kMostTitlePolls + 2 * kMostFrames + 8);
    const Timeline timeline(demo, g_pictures, 4);
    DemoSource host(demo), other(demo);
    timeline.start(*game, host);
    play_to(*game, host, until, steps);
    timeline.seek(until, *sought, other);
    if (game->phase == Phase::play || game->phase == Phase::result) {
        // A game that left its title is where the seek lands (the seek stops
        // at the frame, or where the game ended sooner).
        play_to(*sought, other, until, steps);
        FUZZ_CHECK(*sought == *game);
        FUZZ_CHECK(other.position().event == host.position().event);
    }
    FUZZ_CHECK(timeline.snapshots() <= Timeline::kMostSnapshots);
    return 0;
}
