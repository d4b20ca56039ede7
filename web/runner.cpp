// The browser page's runner. It owns the game (a value) and steps it on the
// page's animation frames: each picture that a present puts on the screen
// gets its own slot of 1/35 s, so a detonation's eight discs are eight
// pictures, and a frame is played only when its pictures are due. The clock
// is the virtual one of the headless game (it counts presents), so a game in
// the page is the same game as a headless one with the same keys.
//
// The page's key bytes wait in the browser backend until the next step and
// are delivered at its first hand-off; every byte delivered is recorded with
// where it arrived, and the record is the demo of the game: a script that the
// headless game (or the page) plays back into the same game.
//
// Besides play: a test mode (a script in, trace lines out, as fast as it
// goes), a scripted or recorded game watched at 35 frames a second, the state
// as a trace line, the page's own timing, and the generation's timing.
#include "runner.h"
#include "arena_rows.h"
#include "arenas.h"
#include "baseline.h"
#include "bindings.h"
#include "disk.h"
#include "frame_buffer.h"
#include "game.h"
#include "machine.h"
#include "script.h"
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
    // `script`, when given, plays its keys as the headless game does.
    void start(const pc::Script* script) {
        script_host_.reset();
        if (script) script_host_.emplace(*script);
        pending_ = false;
        pictures.clear();
        keys.clear();
        record.clear();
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
        for (uint8_t byte : keys) deliver(game, byte);
        keys.clear();
        if (script_host_) script_host_->hand_off(game, point);
    }
    uint32_t read_clock(const Game&) override { return 0; } // the clock is virtual

    // A byte of the page's keyboard, through the seam, into the record.
    void deliver(Game& game, uint8_t byte) {
        record.push_back(Event{game.phase == Phase::title, game.frame, byte});
        cellduel::deliver_key_byte(game, byte);
    }

    struct Event {
        bool title;
        uint64_t frame;
        uint8_t byte;
    };
    std::deque<Picture> pictures; // presented, not shown yet
    std::vector<uint8_t> keys;    // from the page, not delivered yet
    std::vector<Event> record;    // every byte the page delivered, where it arrived

  private:
    std::optional<cellduel::ScriptHost> script_host_;
    bool pending_ = false; // a present's picture waits for the next hand-off
};

// The page's state: the game being played or watched, its host and what it
// needs, the pacing, and the page's own timing.
struct Page {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    PageHost host;
    std::vector<pc::DiskFile> files;
    cellduel::GameConfig config;
    pc::Script script; // the one being watched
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

void start(int32_t limit, const pc::Script* script) {
    page.config = cellduel::GameConfig{};
    page.config.time_limit = cellduel::time_limit_from_argument(std::to_string(limit).c_str());
    page.config.fps = 35;
    page.config.virtual_clock = true;
    page.config.start_tick = script ? script->start_tick : pc::web::ticks_since_midnight();
    page.config.disk = page_disk();
    page.watching = script != nullptr;
    page.host.start(script);
    page.trace.clear();
    page.told_play = false;
    *page.game = Game{};
    cellduel::start_game(*page.game, page.config, page.host);
    page.running = true;
    pc::web::tell_page("title", "");
}

// One slot of 1/35 s: the next picture, playing the game on when none is waiting.
void slot() {
    Game& game = *page.game;
    if (page.host.pictures.empty() && page.running) {
        const uint64_t frame = game.frame;
        page.running = cellduel::step_game(game, page.host);
        if (game.frame != frame) page.trace.push_back(cellduel::trace_line(game));
        if (game.phase == Phase::play && !page.told_play) {
            page.told_play = true;
            pc::web::tell_page("play", "");
        }
        if (!page.running) {
            const std::string text = pc::take_console_output(game.pc);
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

// The record of the game played as a script (the demo): its time limit, start
// tick and pace, the bytes delivered at the title, and the bytes of each frame.
std::string demo_text() {
    std::string text = "# args: " + std::to_string(page.config.time_limit) + "\n";
    text += "# cellduel: a game played in the browser; replay it with\n";
    text +=
        "#   cellduel " + std::to_string(page.config.time_limit) + " --headless --script FILE\n";
    text += "start-tick " + std::to_string(page.config.start_tick) + "\nfps 35\n";
    bool title_space = false;
    for (const PageHost::Event& e : page.host.record) {
        if (e.title) {
            // A title byte is a key going down or up; the 0xE0 prefix is "up 96".
            if (e.byte == 0 || e.byte == 0x80) continue; // no key sends these
            text += e.byte < 0x80 ? "title down " + std::to_string(e.byte)
                                  : "title up " + std::to_string(e.byte - 0x80);
            text += "\n";
            title_space = title_space || e.byte == cellduel::kSpace;
        } else {
            text += "at " + std::to_string(e.frame) + " byte " + std::to_string(e.byte) + "\n";
        }
    }
    if (!title_space) text += "title down space\n"; // a record from the title on needs one
    return text;
}

volatile uint8_t sink;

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

// A new game at the title (any game under way is left).
void cellduel_new_game(int limit, int /*computer: not yet in the page*/) {
    start(limit, nullptr);
}

// Watches a scripted game (a demo from cellduel_demo, or any script) at 35
// frames a second; a first line "# args: LIMIT" gives its time limit.
void cellduel_watch_script(const char* text, int limit) {
    int line = 0;
    std::string error;
    pc::Script script;
    if (!pc::parse_script(text, script, line, error)) {
        pc::web::tell_page("error", "line " + std::to_string(line) + ": " + error);
        return;
    }
    int args = 0;
    if (std::sscanf(text, "# args: %d", &args) == 1) limit = args;
    page.script = script;
    start(limit, &page.script);
}

void cellduel_watch_demo(const uint8_t* bytes, int size) {
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    cellduel_watch_script(text.c_str(), 60);
}

// The demo of the game played last (a watched one has no demo of its own).
int cellduel_has_demo() {
    return !page.watching && page.game->phase != Phase::title;
}
const char* cellduel_demo() {
    returned = demo_text();
    return returned.c_str();
}
void cellduel_download_demo() {
    const std::string text = demo_text();
    pc::web::offer_download("cellduel-" + std::to_string(page.config.start_tick) + ".script",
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

// The median time of one generation, in microseconds, over `samples` batches
// on the benchmark's arena (0 empty, 1 mid-game, 2 dense), with the plain
// kernel (0), the game's portable passes (1) or its vector passes (2).
double cellduel_bench_generation(int arena, int samples, int kernel) {
    using cellduel::bench::Arena;
    auto game = std::make_unique<Game>();
    cellduel::SilentHost host;
    cellduel::create_frame_buffer(*game);
    std::vector<uint8_t> start(cellduel::kFrameBufferBytes);
    cellduel::bench::make_arena(start.data(), static_cast<Arena>(std::clamp(arena, 0, 2)), 1);
    constexpr int kBatch = 500;
    uint16_t tallies[4];
    std::vector<double> times;
    for (int s = 0; s < std::max(1, samples); ++s) {
        // The copies that restore the arena, timed alone and taken off.
        double begin = pc::web::now_ms();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(game->frame_buffer, start.data(), start.size());
            sink = sink + game->frame_buffer[(i * 977) % 64000];
        }
        const double copies = pc::web::now_ms() - begin;
        begin = pc::web::now_ms();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(game->frame_buffer, start.data(), start.size());
            if (kernel == 0)
                cellduel::baseline::step_generation(*game, host, tallies);
            else
                cellduel::arena_rows::step_generation_with(*game, host, kernel == 2);
            sink = sink + game->frame_buffer[(i * 977) % 64000];
        }
        times.push_back((pc::web::now_ms() - begin - copies) * 1000.0 / kBatch);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // extern "C"

int main() {
    std::array<bool, 128> game_keys{};
    for (const cellduel::PlayerKeys& k : cellduel::kPlayerKeys)
        for (uint8_t code : {k.left, k.right, k.up, k.down, k.step, k.use}) game_keys[code] = true;
    game_keys[cellduel::kEscape] = game_keys[cellduel::kSpace] = true;
    pc::web::start_page(game_keys);
    page.started_ms = pc::web::now_ms();
    pc::web::run_on_animation_frames(on_animation_frame, nullptr);
}
