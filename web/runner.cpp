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
#include "display.h"
#include "game.h"
#include "machine.h"
#include "picture_files.h"
#include "play.h"
#include "record.h"
#include "script.h"
#include "seat.h"
#include "settings.h"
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
    // `computer_level` (1..5) the computer plays player 2; `recorder`, when
    // given, sees every input. Without `keyboard` (a game watched) the page's
    // keys never reach the game.
    // With `leave_title`, space is tapped at the title (down, then up at the
    // next hand-off), as the player's press would, so the game goes straight to play.
    void start(cellduel::Host* inner, int computer_level, cellduel::demo::Recorder* recorder,
               bool keyboard, bool leave_title = false) {
        inner_ = inner;
        keyboard_ = keyboard;
        space_tap_ = leave_title ? 2 : 0;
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
        if (keyboard_)
            for (uint8_t byte : keys) deliver(game, byte);
        keys.clear();
        if (space_tap_ > 0 && game.phase == Phase::title)
            deliver(game, --space_tap_ ? cellduel::kSpace : cellduel::kSpace | 0x80);
        if (inner_) inner_->hand_off(game, point);
        for (uint8_t byte : computer_bytes) deliver(game, byte);
    }
    // The clock is virtual, or a watched demo's recorded ticks.
    uint32_t read_clock(const Game& game) override { return inner_ ? inner_->read_clock(game) : 0; }

    // A byte of the page's keyboard or of the computer, through the seam, into the demo.
    void deliver(Game& game, uint8_t byte) { cellduel::deliver_observed(game, byte, recorder_); }

    std::deque<Picture> pictures; // presented, not shown yet
    std::vector<uint8_t> keys;    // from the page, not delivered yet

  private:
    cellduel::Host* inner_ = nullptr;
    cellduel::demo::Recorder* recorder_ = nullptr;
    std::unique_ptr<cellduel::bot::Controller> computer_;
    bool keyboard_ = true;
    int space_tap_ = 0;    // bytes of the space tap still to deliver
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
    // A demo watched: paused, and its speed (slots of 1/35 s for each 1/35 s).
    bool paused = false;
    double speed = 1;
    bool told_play = false;
    std::vector<std::string> trace; // of the game being played, a line a frame
    uint8_t shown[pc::kScreenBytes + pc::kDacBytes + 1] = {};
    bool shown_any = false;
    // The player's settings from the page (its storage); the colours apply to
    // what the canvas shows, never to the game.
    cellduel::window::Settings settings = cellduel::window::default_settings();
    uint8_t shown_dac[pc::kDacBytes] = {}; // the DAC as last shown, display colours applied
    double next_slot_ms = -1;
    double busy_ms = 0, started_ms = 0;
    uint64_t pictures_shown = 0;
} page;

std::shared_ptr<const pc::Disk> page_disk() {
    std::vector<pc::DiskFile> files;
    for (const std::string& name : cellduel::picture_files()) {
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
    cellduel::window::display_dac(dac, {page.settings.calm, page.settings.colour_blind},
                                  page.shown_dac);
    pc::web::show_picture(screen, page.shown_dac, mask);
    ++page.pictures_shown;
}

// What a new game in the page plays with besides the page's keyboard.
struct Setup {
    cellduel::Host* inner = nullptr; // a script's or a demo's host
    int computer_level = 0;          // 1..5: the computer plays player 2
    bool leave_title = false;        // straight to play, as if space were pressed
    bool record = true;              // a demo of it is kept (not of one being watched)
};

void start(const cellduel::GameConfig& config, const Setup& setup) {
    page.config = config;
    page.config.disk = page_disk();
    page.watching = !setup.record;
    page.paused = false;
    // A game watched leaves the demo of the game played before it alone (it
    // may be that game, watched again); a new game records its own.
    if (setup.record)
        page.recorder = std::make_unique<cellduel::demo::Recorder>(page.config, *page.config.disk,
                                                                   CELLDUEL_VERSION);
    if (!page.watching) page.speed = 1;
    page.host.start(setup.inner, setup.computer_level, setup.record ? page.recorder.get() : nullptr,
                    !page.watching, setup.leave_title);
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

// Plays the game on by one step, telling the page what came of it.
void play_step() {
    Game& game = *page.game;
    {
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
}

// One slot of 1/35 s: the next picture, playing the game on when none is waiting.
void slot() {
    Game& game = *page.game;
    if (page.host.pictures.empty() && page.running) play_step();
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
    const double slot_ms = kSlotMs / page.speed;
    if (page.paused || page.next_slot_ms < 0 || now > page.next_slot_ms + 4 * slot_ms)
        page.next_slot_ms = now; // the first slot, or a page that fell behind (hidden): afresh
    // A slot is due when its time has come, give or take a millisecond of the
    // display's own rhythm; at most two in one animation frame (more for a
    // demo watched fast).
    const int most = std::max(2, static_cast<int>(2 * page.speed));
    for (int n = 0; n < most && !page.paused && now + 1 >= page.next_slot_ms; ++n) {
        slot();
        page.next_slot_ms += slot_ms;
    }
    page.busy_ms += pc::web::now_ms() - begin;
    return true;
}

// The demo being watched, from its start, to frame `target` (its end at
// most), played silently and then shown.
void seek_demo(uint64_t target) {
    page.demo_host.emplace(page.demo);
    Setup setup;
    setup.inner = &*page.demo_host;
    setup.record = false;
    const bool paused = page.paused;
    start(cellduel::demo::config_of(page.demo), setup);
    page.paused = paused;
    while (page.running && page.game->frame < target) {
        play_step();
        page.host.pictures.clear();
    }
    show(page.game->pc.screen, page.game->pc.dac, page.game->pc.pixel_mask);
}

std::string returned; // what the last call that returns text returned

} // namespace

extern "C" {

// The names of the pictures the game opens, one a line, for the page to fetch.
const char* cellduel_picture_files() {
    returned.clear();
    for (const std::string& name : cellduel::picture_files())
        returned += (returned.empty() ? "" : "\n") + name;
    return returned.c_str();
}

// The player's settings, as the settings file has them (the page keeps the
// text in the browser's storage); returns what could not be used, a line
// each. Of them the page applies what cellduel_settings_applied names.
const char* cellduel_apply_settings(const char* text) {
    std::vector<std::string> warnings;
    page.settings = cellduel::window::parse_settings(text, "the page's settings", warnings);
    if (page.shown_any) { // shown again in the new colours
        page.shown_any = false;
        show(page.shown, page.shown + pc::kScreenBytes,
             page.shown[pc::kScreenBytes + pc::kDacBytes]);
    }
    returned.clear();
    for (const std::string& w : warnings) returned += w + "\n";
    return returned.c_str();
}
const char* cellduel_settings_applied() {
    return "calm colour_blind";
}
// A colour as the canvas shows it now: 6-bit red, green and blue of DAC entry `index`.
int cellduel_shown_colour(int index) {
    const uint8_t* c = page.shown_dac + 3 * std::clamp(index, 0, 255);
    return c[0] << 16 | c[1] << 8 | c[2];
}

// A picture file for the game, fetched by the page.
void cellduel_add_file(const char* name, const uint8_t* bytes, int size) {
    pc::DiskFile file;
    file.name = file.path = name;
    file.found = true;
    file.bytes.assign(bytes, bytes + std::max(0, size));
    file.crc = pc::crc32_of(file.bytes.data(), file.bytes.size());
    page.files.push_back(std::move(file));
}

// A new game at the title (any game under way is left); `computer` 1..5: the
// computer plays player 2 at that level, 0: player 2 is at the keyboard;
// `play` 1: past the title at once (the next game, from the result screen).
void cellduel_new_game(int limit, int computer, int play) {
    Setup setup;
    setup.computer_level = computer;
    setup.leave_title = play != 0;
    start(page_config(limit, pc::web::ticks_since_midnight()), setup);
}

// Watches a scripted game at 35 frames a second (for tests and measures); a
// first line "# args: LIMIT" gives its time limit, as in tests/games/.
int cellduel_watch_script(const char* text, int limit) {
    int line = 0;
    std::string error;
    if (!pc::parse_script(text, page.script, line, error)) {
        pc::web::tell_page("error", "script line " + std::to_string(line) + ": " + error);
        return 0;
    }
    int args = 0;
    if (std::sscanf(text, "# args: %d", &args) == 1) limit = args;
    page.script_host.emplace(page.script);
    page.demo_host.reset();
    page.recorder.reset();
    page.speed = 1;
    Setup setup;
    setup.inner = &*page.script_host;
    setup.record = false;
    start(page_config(limit, page.script.start_tick), setup);
    return 1;
}

// Watches a demo (the game's own format) at 35 frames a second; 0 (and the
// page told why) for one that cannot be played.
int cellduel_watch_demo(const uint8_t* bytes, int size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    int line = 0;
    std::string error;
    cellduel::demo::Demo demo;
    if (!cellduel::demo::parse_demo(text, demo, line, error)) {
        pc::web::tell_page("error", "not a demo that can be played: line " + std::to_string(line) +
                                        ": " + error);
        return 0;
    }
    page.demo = std::move(demo);
    page.recorder.reset(); // the demo offered for download is the one of a game played here
    page.speed = 1;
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
    return 1;
}

// Watching a demo: pause (1) or go on (0); the speed in per cent of 35 frames
// a second (25 to 800); one frame on, shown at once; a frame to go to.
void cellduel_replay_pause(int paused) {
    if (page.watching) page.paused = paused != 0;
}
void cellduel_replay_speed(int percent) {
    page.speed = std::clamp(percent, 25, 800) / 100.0;
}
void cellduel_replay_step() {
    if (!page.watching || !page.running) return;
    const uint64_t frame = page.game->frame;
    while (page.running && page.game->frame == frame) play_step();
    page.host.pictures.clear();
    show(page.game->pc.screen, page.game->pc.dac, page.game->pc.pixel_mask);
}
void cellduel_replay_seek(int frame) {
    if (page.watching && page.demo_host) seek_demo(static_cast<uint64_t>(std::max(0, frame)));
}

// An action of a player from the page's touch controls or a gamepad: `action`
// 0..5 left, right, up, down, step, use; 6 space (it leaves the title). Its key
// goes down (`down` 1) or up, as the keyboard's would, and into the demo alike.
void cellduel_press(int player, int action, int down) {
    if (player < 0 || player > 1 || action < 0 || action > 6) return;
    const uint8_t code =
        action == 6 ? cellduel::kSpace : cellduel::kPlayerKeys[player].codes()[action];
    page.host.keys.push_back(down ? code : static_cast<uint8_t>(code | 0x80));
}

// Watches the last game again: the demo being watched, from its start, or
// the demo of the game played last, as it was recorded.
int cellduel_can_watch_again() {
    return (page.watching && page.demo_host) || page.recorder;
}
void cellduel_watch_last() {
    page.speed = 1;
    if (page.watching && page.demo_host) {
        page.paused = false;
        seek_demo(0);
        return;
    }
    if (!page.recorder) return;
    const std::string text = cellduel::demo::format_demo(page.recorder->demo());
    int line = 0;
    std::string error;
    cellduel::demo::Demo demo;
    if (!cellduel::demo::parse_demo(text, demo, line, error)) return;
    page.demo = std::move(demo);
    page.demo_host.emplace(page.demo);
    Setup setup;
    setup.inner = &*page.demo_host;
    setup.record = false;
    page.speed = 1;
    start(cellduel::demo::config_of(page.demo), setup);
}

// "FRAME FRAMES playing|paused" of the demo being watched ("" when none is).
const char* cellduel_replay_position() {
    returned = page.watching && page.demo_host
                   ? std::to_string(page.game->frame) + " " + std::to_string(page.demo.frames) +
                         (page.paused ? " paused" : " playing")
                   : "";
    return returned.c_str();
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
