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
#include "player_layer.h"
#include "record.h"
#include "script.h"
#include "seat.h"
#include "settings.h"
#include "sources.h"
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
    cellduel::window::GameView view; // the cursors and tallies the overlays show
};

// The page's keyboard through the player layer, and its screen: what a
// present put there is kept, as the next hand-off finds it, for its own slot
// of 1/35 s. The key bytes arrive at every hand-off but the end of a present,
// as in the window; in a game watched (without `keyboard`) they never reach
// the game.
class PageSource final : public cellduel::Source {
  public:
    explicit PageSource(std::unique_ptr<cellduel::window::PlayerLayer>& player) : player_(player) {}

    void reset(bool keyboard) {
        keyboard_ = keyboard;
        pending_ = false;
        pictures.clear();
    }

    void hand_off(const Game& game, HandOff point, cellduel::Seam& seam) override {
        if (point == HandOff::present_end) {
            pending_ = true;
            return;
        }
        const cellduel::window::GameView view = cellduel::run::view_of(game);
        if (pending_) { // the picture of the last present, as it is now
            pending_ = false;
            Picture& p = pictures.emplace_back();
            std::memcpy(p.screen, game.pc.screen, sizeof p.screen);
            std::memcpy(p.dac, game.pc.dac, sizeof p.dac);
            p.mask = game.pc.pixel_mask;
            p.view = view;
        }
        const bool reads_keys = point == HandOff::frame_start || point == HandOff::title_poll;
        const std::vector<uint8_t> bytes = player_->take(reads_keys, view);
        if (keyboard_) {
            for (uint8_t byte : bytes) seam.key(byte);
            for (uint8_t byte : keys) seam.key(byte);
        }
        keys.clear();
    }

    std::deque<Picture> pictures; // presented, not shown yet
    std::vector<uint8_t> keys;    // the game's own keys (space), not delivered yet

  private:
    std::unique_ptr<cellduel::window::PlayerLayer>& player_;
    bool keyboard_ = true;
    bool pending_ = false; // a present's picture waits for the next hand-off
};

// The page's state: the game being played or watched, its host and what it
// needs, the pacing, and the page's own timing.
struct Page {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    // The player layer, on the settings the browser keeps.
    std::unique_ptr<cellduel::window::PlayerLayer> player;
    PageSource host{player};
    std::unique_ptr<cellduel::run::ComputerSource> computer;
    std::unique_ptr<cellduel::run::TitleTap> tap; // straight to play: space tapped at the title
    std::unique_ptr<cellduel::run::Runner> runner;
    std::vector<pc::DiskFile> files;
    cellduel::GameConfig config;
    cellduel::Script script;   // a script being watched
    cellduel::demo::Demo demo; // a demo being watched
    std::optional<cellduel::run::ScriptSource> script_host;
    std::optional<cellduel::demo::DemoSource> demo_host;
    std::unique_ptr<cellduel::demo::Recorder> recorder; // of the game being played
    bool running = false;
    bool watching = false;
    // A demo watched: paused, and its speed (slots of 1/35 s for each 1/35 s).
    bool paused = false;
    double speed = 1;
    bool told_play = false;
    std::vector<std::string> trace;           // of the game being played, a line a frame
    uint32_t composed[pc::kScreenBytes] = {}; // the picture as the eye gets it
    uint32_t shown[pc::kScreenBytes] = {};    // what the canvas has
    bool shown_any = false;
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

// Shows a picture, as the player layer composes it (display colours,
// overlays, the key test), unless it is the one on the canvas already.
void show(const uint8_t* screen, const uint8_t* dac, uint8_t mask,
          const cellduel::window::GameView& view) {
    page.player->compose(screen, dac, mask, view, page.composed);
    if (page.shown_any && std::memcmp(page.shown, page.composed, sizeof page.shown) == 0) return;
    std::memcpy(page.shown, page.composed, sizeof page.shown);
    page.shown_any = true;
    pc::web::show_picture(page.shown);
    ++page.pictures_shown;
}

// The player's settings as the browser keeps them (the defaults when it
// keeps none); what cannot be used is told to the page.
void load_player_settings() {
    std::string text = pc::web::load_settings_text();
    if (text.empty()) text = cellduel::window::default_settings_text();
    std::vector<std::string> warnings;
    page.player = std::make_unique<cellduel::window::PlayerLayer>(
        cellduel::window::parse_settings(text, "the page's settings", warnings));
    for (const std::string& w : warnings) pc::web::tell_page("settings", w);
}

// What a new game in the page plays with besides the page's keyboard.
struct Setup {
    cellduel::Source* inner = nullptr; // a script's or a demo's
    cellduel::Clock* clock = nullptr;  // a demo's recorded ticks
    int computer_level = 0;            // 1..6: the computer plays player 2
    bool leave_title = false;          // straight to play, as if space were pressed
    bool record = true;                // a demo of it is kept (not of one being watched)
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
    page.host.reset(!page.watching);
    page.computer = std::make_unique<cellduel::run::ComputerSource>(
        cellduel::run::ComputerSource::player2(setup.computer_level));
    page.tap = std::make_unique<cellduel::run::TitleTap>(cellduel::run::TitleTap::Kind::tap);
    // The page's keys, the title's tap, a script's or a demo's, then the
    // computer's beside them.
    auto& runner = *(page.runner = std::make_unique<cellduel::run::Runner>());
    runner.add(page.host);
    if (setup.leave_title) runner.add(*page.tap);
    if (setup.inner) runner.add(*setup.inner);
    runner.add(*page.computer);
    if (setup.clock) runner.set_clock(*setup.clock);
    if (setup.record && page.recorder) runner.add(*page.recorder);
    page.trace.clear();
    page.told_play = false;
    *page.game = Game{};
    runner.start(*page.game, page.config);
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
        page.running = page.runner->step(game);
        if (game.frame != frame) page.trace.push_back(cellduel::trace_line(game));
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
    if (page.host.pictures.empty() && page.running && !page.player->paused()) play_step();
    if (!page.host.pictures.empty()) {
        const Picture& p = page.host.pictures.front();
        show(p.screen, p.dac, p.mask, p.view);
        page.host.pictures.pop_front();
    } else if (game.pc.video_mode == 0x13) {
        // The title, as its polls leave it (or a paused game).
        show(game.pc.screen, game.pc.dac, game.pc.pixel_mask, cellduel::run::view_of(game));
    }
}

bool on_animation_frame(double now, void*) {
    const double begin = pc::web::now_ms();
    const Game& game = *page.game;
    const bool playing = game.phase == Phase::play;
    const bool at_title = game.phase == Phase::title && game.pc.video_mode == 0x13;
    for (const pc::web::KeyEvent& e : pc::web::take_key_events())
        page.player->key(e.key, e.down, e.repeat, at_title, playing);
    if (!playing) page.player->set_paused(false);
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
    setup.clock = &*page.demo_host;
    setup.record = false;
    const bool paused = page.paused;
    start(cellduel::demo::config_of(page.demo), setup);
    page.paused = paused;
    while (page.running && page.game->frame < target) {
        play_step();
        page.host.pictures.clear();
    }
    show(page.game->pc.screen, page.game->pc.dac, page.game->pc.pixel_mask,
         cellduel::run::view_of(*page.game));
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
    if (!cellduel::parse_script(text, page.script, line, error)) {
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
    setup.clock = &*page.demo_host;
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
    show(page.game->pc.screen, page.game->pc.dac, page.game->pc.pixel_mask,
         cellduel::run::view_of(*page.game));
}
void cellduel_replay_seek(int frame) {
    if (page.watching && page.demo_host) seek_demo(static_cast<uint64_t>(std::max(0, frame)));
}

// An action of a player from the page's touch controls or a gamepad: `action`
// 0..5 left, right, up, down, step, use; 6 space (it leaves the title). Its key
// goes down (`down` 1) or up, as the keyboard's would, and into the demo alike.
void cellduel_press(int player, int action, int down) {
    if (player < 0 || player > 1 || action < 0 || action > 6) return;
    if (action < 6) { // through the player layer, as a key or a pad would
        page.player->action(player, static_cast<cellduel::window::Action>(action), down != 0);
        return;
    }
    page.host.keys.push_back(down ? cellduel::kSpace
                                  : static_cast<uint8_t>(cellduel::kSpace | 0x80));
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
    setup.clock = &*page.demo_host;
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

// The player's settings as text (the settings file's format, see
// player/settings.h): what the browser keeps, or the defaults with comments.
const char* cellduel_settings() {
    returned = pc::web::load_settings_text();
    if (returned.empty()) returned = cellduel::window::default_settings_text();
    return returned.c_str();
}

// Takes `text` as the player's settings from now on (the game under way
// too) and keeps it in the browser. Returns what cannot be used, a line
// each ("" when all is well); the rest holds.
const char* cellduel_set_settings(const char* text) {
    std::vector<std::string> warnings;
    const cellduel::window::Settings settings =
        cellduel::window::parse_settings(text, "the page's settings", warnings);
    page.player = std::make_unique<cellduel::window::PlayerLayer>(settings);
    pc::web::save_settings_text(text);
    returned.clear();
    for (const std::string& w : warnings) returned += w + "\n";
    return returned.c_str();
}

// A colour of the game's DAC as the canvas shows it now, display colours
// (calm, colour blind) applied: 6-bit red << 16 | green << 8 | blue of entry `index`.
int cellduel_shown_colour(int index) {
    uint8_t shown[pc::kDacBytes];
    const cellduel::window::Settings& s = page.player->settings();
    cellduel::window::display_dac(page.game->pc.dac, {s.calm, s.colour_blind}, shown);
    const uint8_t* c = shown + 3 * std::clamp(index, 0, 255);
    return c[0] << 16 | c[1] << 8 | c[2];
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
    cellduel::Script script;
    if (!cellduel::parse_script(text, script, line, error)) {
        returned = "error: line " + std::to_string(line) + ": " + error;
        return returned.c_str();
    }
    cellduel::GameConfig config;
    config.time_limit = cellduel::time_limit_from_argument(std::to_string(limit).c_str());
    config.start_tick = script.start_tick;
    config.fps = script.fps.value_or(35);
    config.virtual_clock = true;
    config.disk = page_disk();
    cellduel::run::ScriptSource keyboard(script);
    cellduel::run::OnFrame trace([](const Game& g) { returned += cellduel::trace_line(g) + "\n"; });
    cellduel::run::Runner runner;
    runner.add(keyboard).add(trace);
    auto game = std::make_unique<Game>();
    returned.clear();
    runner.start(*game, config);
    runner.play(*game);
    return returned.c_str();
}

} // extern "C"

int main() {
    load_player_settings();
    // The keys that play keep the browser's defaults away: the game's own and
    // every key bound in the settings.
    std::array<bool, 128> game_keys{};
    for (const cellduel::PlayerKeys& k : cellduel::kPlayerKeys)
        for (uint8_t code : k.codes()) game_keys[code] = true;
    for (const auto& player : page.player->settings().keys)
        for (const auto& action : player)
            for (cellduel::window::PhysicalKey key : action)
                game_keys[cellduel::window::make_code(key)] = true;
    game_keys[cellduel::kEscape] = game_keys[cellduel::kSpace] = true;
    pc::web::start_page(game_keys);
    page.started_ms = pc::web::now_ms();
    pc::web::run_on_animation_frames(on_animation_frame, nullptr);
}
