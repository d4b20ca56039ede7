// The browser page's runner. It owns the game (a value) and steps it on the
// page's animation frames: each picture that a present puts on the screen
// gets its own slot of 1/35 s, so a detonation's eight discs are eight
// pictures, and a frame is played only when its pictures are due. The clock
// is the virtual one of the headless game (it counts presents), so a game in
// the page is the same game as a headless one with the same keys.
//
// The page's key bytes wait in the browser backend until the next step and
// are delivered at its first hand-off, beside the computer's when it plays
// player 2. Every game played is recorded as a demo (the game's own format,
// demo/demo.h) that the player can download; a demo loaded in the page is
// watched at 35 frames a second, its events delivered at their stamps.
//
// Besides play: a test mode (a script in, trace lines out, as fast as it
// goes), a scripted or recorded game watched at 35 frames a second, the state
// as a trace line, and the page's own timing.
#include "runner.h"
#include "bindings.h"
#include "controller.h"
#include "demo.h"
#include "disk.h"
#include "game.h"
#include "machine.h"
#include "play.h"
#include "record.h"
#include "script.h"
#include "seat.h"
#include "trace.h"
#include "web.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using cellduel::Game;
using cellduel::HandOff;
using cellduel::Phase;

constexpr double kSlotMs = 1000.0 / 35;
const char* const kPictures[] = {"vasktitl.pcx", "vask2.pcx"};

// What a present put on the screen, with what the game drew on it after: the
// screen, the DAC and the pixel mask as the next hand-off finds them.
struct Picture {
    uint8_t screen[pc::kScreenBytes];
    uint8_t dac[pc::kDacBytes];
    uint8_t mask;
};

// The game's host in the page.
class PageHost final : public cellduel::Host {
  public:
    // `inner`, when given, plays its input too (a script's, a demo's); with a
    // `computer_level` (1..6) the computer plays player 2; `recorder`, when
    // given, sees every input.
    void start(cellduel::Host* inner, int computer_level, cellduel::demo::Recorder* recorder) {
        inner_ = inner;
        recorder_ = recorder;
        computer_.reset();
        if (computer_level > 0) {
            cellduel::bot::Seat seat;
            seat.kind = cellduel::bot::Seat::Kind::cpu;
            seat.level =
                std::clamp(computer_level, cellduel::bot::kMinLevel, cellduel::bot::kMaxLevel);
            computer_ = cellduel::bot::make_controller(seat, 1);
        }
        pending_ = false;
        pictures.clear();
        keys.clear();
    }

    void hand_off(Game& game, HandOff point) override {
        if (point == HandOff::present_end) {
            pending_ = true;
            return;
        }
        if (pending_) { // the picture of the last present, as it is now
            pending_ = false;
            Picture& p = pictures.emplace_back();
            std::memcpy(p.screen, game.pc.screen, sizeof p.screen);
            std::memcpy(p.dac, game.pc.dac, sizeof p.dac);
            p.mask = game.pc.pixel_mask;
        }
        // The computer decides from the game as the last frame left it, before
        // this frame's bytes arrive; its bytes then arrive beside the keyboard's.
        std::vector<uint8_t> computer_bytes;
        if (computer_ && point == HandOff::frame_start && game.phase == Phase::play)
            computer_->next_frame(game, computer_bytes);
        for (uint8_t byte : keys) deliver(game, byte);
        keys.clear();
        if (inner_) inner_->hand_off(game, point);
        for (uint8_t byte : computer_bytes) deliver(game, byte);
    }
    uint32_t read_clock(const Game&) override { return 0; } // the clock is virtual

    // A byte of the page's keyboard or of the computer, through the seam, into the demo.
    void deliver(Game& game, uint8_t byte) { cellduel::deliver_observed(game, byte, recorder_); }

    std::deque<Picture> pictures; // presented, not shown yet
    std::vector<uint8_t> keys;    // from the page, not delivered yet

  private:
    cellduel::Host* inner_ = nullptr;
    cellduel::demo::Recorder* recorder_ = nullptr;
    std::unique_ptr<cellduel::bot::Controller> computer_;
    bool pending_ = false; // a present's picture waits for the next hand-off
};

// The page's state: the game being played or watched, its host and what it
// needs, the pacing, and the page's own timing.
struct Page {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    PageHost host;
    std::vector<pc::DiskFile> files;
    cellduel::GameConfig config;
    pc::Script script;         // a script being watched
    cellduel::demo::Demo demo; // a demo being watched
    std::optional<cellduel::ScriptHost> script_host;
    std::optional<cellduel::demo::DemoHost> demo_host;
    std::unique_ptr<cellduel::demo::Recorder> recorder; // of the game being played
    bool running = false;
    bool watching = false;
    bool told_play = false;
    std::vector<std::string> trace; // of the game being played, a line a frame
    uint8_t shown[pc::kScreenBytes + pc::kDacBytes + 1] = {};
    bool shown_any = false;
    double next_slot_ms = -1;
    double busy_ms = 0, started_ms = 0;
    uint64_t pictures_shown = 0;
} page;

std::shared_ptr<const pc::Disk> page_disk() {
    std::vector<pc::DiskFile> files;
    for (const char* name : kPictures) {
        auto found = std::find_if(page.files.begin(), page.files.end(),
                                  [&](const pc::DiskFile& f) { return f.name == name; });
        if (found != page.files.end()) {
            files.push_back(*found);
        } else {
            pc::DiskFile missing;
            missing.name = missing.path = name;
            missing.reason = "not loaded by the page";
            files.push_back(missing);
        }
    }
    return pc::disk_of(std::move(files));
}

// Shows a picture unless it is the one on the canvas already.
void show(const uint8_t* screen, const uint8_t* dac, uint8_t mask) {
    uint8_t* s = page.shown;
    if (page.shown_any && std::memcmp(s, screen, pc::kScreenBytes) == 0 &&
        std::memcmp(s + pc::kScreenBytes, dac, pc::kDacBytes) == 0 &&
        s[pc::kScreenBytes + pc::kDacBytes] == mask)
        return;
    std::memcpy(s, screen, pc::kScreenBytes);
    std::memcpy(s + pc::kScreenBytes, dac, pc::kDacBytes);
    s[pc::kScreenBytes + pc::kDacBytes] = mask;
    page.shown_any = true;
    pc::web::show_picture(screen, dac, mask);
    ++page.pictures_shown;
}

// What a new game in the page plays with besides the page's keyboard.
struct Setup {
    cellduel::Host* inner = nullptr; // a script's or a demo's host
    int computer_level = 0;          // 1..6: the computer plays player 2
    bool record = true;              // a demo of it is kept (not of one being watched)
};

void start(const cellduel::GameConfig& config, const Setup& setup) {
    page.config = config;
    page.config.disk = page_disk();
    page.watching = !setup.record;
    page.recorder.reset();
    if (setup.record)
        page.recorder = std::make_unique<cellduel::demo::Recorder>(page.config, *page.config.disk,
                                                                   CELLDUEL_VERSION);
    page.host.start(setup.inner, setup.computer_level, page.recorder.get());
    page.trace.clear();
    page.told_play = false;
    *page.game = Game{};
    cellduel::start_game(*page.game, page.config, page.host);
    page.running = true;
    pc::web::tell_page("title", "");
}

// The set-up of a game in the page: the virtual clock at 35 a second.
cellduel::GameConfig page_config(int32_t limit, uint32_t start_tick) {
    cellduel::GameConfig config;
    config.time_limit = cellduel::time_limit_from_argument(std::to_string(limit).c_str());
    config.fps = 35;
    config.virtual_clock = true;
    config.start_tick = start_tick;
    return config;
}

// One slot of 1/35 s: the next picture, playing the game on when none is waiting.
void slot() {
    Game& game = *page.game;
    if (page.host.pictures.empty() && page.running) {
        const uint64_t frame = game.frame;
        page.running = cellduel::step_game(game, page.host);
        if (game.frame != frame) {
            page.trace.push_back(cellduel::trace_line(game));
            if (page.recorder) page.recorder->frame(game);
        }
        if (game.phase == Phase::play && !page.told_play) {
            page.told_play = true;
            pc::web::tell_page("play", "");
        }
        if (!page.running) {
            const std::string text = pc::take_console_output(game.pc);
            if (page.recorder) page.recorder->finish(game);
            if (game.phase == Phase::result)
                pc::web::tell_page("result", text);
            else // a watched script that never leaves the title
                pc::web::tell_page("closed", "");
        }
    }
    if (!page.host.pictures.empty()) {
        const Picture& p = page.host.pictures.front();
        show(p.screen, p.dac, p.mask);
        page.host.pictures.pop_front();
    } else if (game.pc.video_mode == 0x13) {
        show(game.pc.screen, game.pc.dac, game.pc.pixel_mask); // the title, as its polls leave it
    }
}

bool on_animation_frame(double now, void*) {
    const double begin = pc::web::now_ms();
    for (uint8_t byte : pc::web::take_key_bytes()) page.host.keys.push_back(byte);
    if (page.next_slot_ms < 0 || now > page.next_slot_ms + 4 * kSlotMs)
        page.next_slot_ms = now; // the first slot, or a page that fell behind (hidden): afresh
    // A slot is due when its time has come, give or take a millisecond of the
    // display's own rhythm; at most two in one animation frame.
    for (int n = 0; n < 2 && now + 1 >= page.next_slot_ms; ++n) {
        slot();
        page.next_slot_ms += kSlotMs;
    }
    page.busy_ms += pc::web::now_ms() - begin;
    return true;
}

std::string returned; // what the last call that returns text returned

} // namespace

extern "C" {

// A picture file for the game, fetched by the page.
void cellduel_add_file(const char* name, const uint8_t* bytes, int size) {
    pc::DiskFile file;
    file.name = file.path = name;
    file.found = true;
    file.bytes.assign(bytes, bytes + std::max(0, size));
    file.crc = pc::crc32_of(file.bytes.data(), file.bytes.size());
    page.files.push_back(std::move(file));
}

// A new game at the title (any game under way is left); `computer` 1..6: the
// computer plays player 2 at that level, 0: player 2 is at the keyboard.
void cellduel_new_game(int limit, int computer) {
    Setup setup;
    setup.computer_level = computer;
    start(page_config(limit, pc::web::ticks_since_midnight()), setup);
}

// Watches a scripted game at 35 frames a second (for tests and measures); a
// first line "# args: LIMIT" gives its time limit, as in tests/games/.
void cellduel_watch_script(const char* text, int limit) {
    int line = 0;
    std::string error;
    if (!pc::parse_script(text, page.script, line, error)) {
        pc::web::tell_page("error", "script line " + std::to_string(line) + ": " + error);
        return;
    }
    int args = 0;
    if (std::sscanf(text, "# args: %d", &args) == 1) limit = args;
    page.script_host.emplace(page.script);
    Setup setup;
    setup.inner = &*page.script_host;
    setup.record = false;
    start(page_config(limit, page.script.start_tick), setup);
}

// Watches a demo (the game's own format) at 35 frames a second.
void cellduel_watch_demo(const uint8_t* bytes, int size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    int line = 0;
    std::string error;
    cellduel::demo::Demo demo;
    if (!cellduel::demo::parse_demo(text, demo, line, error)) {
        pc::web::tell_page("error", "not a demo that can be played: line " + std::to_string(line) +
                                        ": " + error);
        return;
    }
    page.demo = std::move(demo);
    const std::string other = cellduel::demo::picture_difference(page.demo, *page_disk());
    if (!other.empty())
        pc::web::tell_page("error", "the demo was made with another " + other +
                                        ": it may not play as it was played");
    page.demo_host.emplace(page.demo);
    Setup setup;
    setup.inner = &*page.demo_host;
    setup.record = false;
    // Its own clock (the recorded ticks of a window game); shown at the page's pace.
    start(cellduel::demo::config_of(page.demo), setup);
}

// The demo of the game played last (a watched one has no demo of its own).
int cellduel_has_demo() {
    return page.recorder && page.game->phase != Phase::title;
}
const char* cellduel_demo() {
    returned = page.recorder ? cellduel::demo::format_demo(page.recorder->demo()) : "";
    return returned.c_str();
}
void cellduel_download_demo() {
    if (!page.recorder) return;
    const std::string text = cellduel::demo::format_demo(page.recorder->demo());
    pc::web::offer_download("cellduel-" + std::to_string(page.config.start_tick) + ".demo",
                            std::vector<uint8_t>(text.begin(), text.end()));
}

// The state of the game in the page as a trace line, and the trace so far.
const char* cellduel_state_line() {
    returned = cellduel::trace_line(*page.game);
    return returned.c_str();
}
const char* cellduel_trace() {
    returned.clear();
    for (const std::string& l : page.trace) returned += l + "\n";
    return returned.c_str();
}

const char* cellduel_stats() {
    returned = "busy_ms=" + std::to_string(page.busy_ms) +
               " wall_ms=" + std::to_string(pc::web::now_ms() - page.started_ms) +
               " pictures=" + std::to_string(page.pictures_shown);
    return returned.c_str();
}

// Plays `script` as the headless game does, as fast as it goes, and returns
// its trace lines (or "error: ..." for a script that does not parse).
const char* cellduel_test_run(const char* text, int limit) {
    int line = 0;
    std::string error;
    pc::Script script;
    if (!pc::parse_script(text, script, line, error)) {
        returned = "error: line " + std::to_string(line) + ": " + error;
        return returned.c_str();
    }
    cellduel::GameConfig config;
    config.time_limit = cellduel::time_limit_from_argument(std::to_string(limit).c_str());
    config.start_tick = script.start_tick;
    config.fps = script.fps.value_or(35);
    config.virtual_clock = true;
    config.disk = page_disk();
    cellduel::ScriptHost host(script);
    auto game = std::make_unique<Game>();
    std::string console;
    returned.clear();
    cellduel::run_game(
        *game, config, host, [](const Game& g) { returned += cellduel::trace_line(g) + "\n"; },
        console);
    return returned.c_str();
}

} // extern "C"

int main() {
    std::array<bool, 128> game_keys{};
    for (const cellduel::PlayerKeys& k : cellduel::kPlayerKeys)
        for (uint8_t code : k.codes()) game_keys[code] = true;
    game_keys[cellduel::kEscape] = game_keys[cellduel::kSpace] = true;
    pc::web::start_page(game_keys);
    page.started_ms = pc::web::now_ms();
    pc::web::run_on_animation_frames(on_animation_frame, nullptr);
}
