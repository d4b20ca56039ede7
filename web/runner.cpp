// The browser page's runner: plays games in the page at 35 pictures a
// second on its animation frames, with the keyboard of the page, and offers
// a test mode (a script in, trace lines out) and the generation's timing.
//
// The game's loop owns its loop here: it runs inside the module, and each
// wait (a present's slot, the title's poll) hands the page its event loop
// until the next animation frame.
#include "arena.h"
#include "arena_rows.h"
#include "arenas.h"
#include "backend.h"
#include "baseline.h"
#include "frame_buffer.h"
#include "game.h"
#include "headless.h"
#include "pc.h"
#include "players.h"
#include "script.h"
#include "web.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFps = 35;

// CRC-32 (the polynomial of zlib and PNG), for the trace's checksums.
uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string trace_line(int32_t frame, int32_t elapsed) {
    using cellduel::frame_buffer;
    uint32_t arena = 0;
    for (int y = 29; y <= 170; ++y) arena = crc32_of(frame_buffer + y * 320 + 89, 142, arena);
    char line[320];
    const auto& p = cellduel::players;
    std::snprintf(
        line, sizeof line,
        "frame=%d elapsed=%d p1=%d,%d,%d,%d,%d,%d,%d p2=%d,%d,%d,%d,%d,%d,%d "
        "tally=%u,%u,%u arena=%08x fb=%08x dac=%08x",
        frame, elapsed, p[0].x, p[0].y, p[0].tool, p[0].stock[0], p[0].stock[1], p[0].stock[2],
        p[0].stock[3], p[1].x, p[1].y, p[1].tool, p[1].stock[0], p[1].stock[1], p[1].stock[2],
        p[1].stock[3], cellduel::tally[1], cellduel::tally[2], cellduel::tally[3], arena,
        crc32_of(frame_buffer, pc::kScreenBytes), crc32_of(pc::dac_memory(), pc::kDacBytes));
    return line;
}

// The page as the machine: a virtual clock that counts presents (so a game
// in the page is the same game as headless for the same keys), each present's
// picture shown in its own slot of 1/35 s, and the page's keys delivered at
// the game's hand-offs.
class PageMachine final : public pc::Backend {
  public:
    void start(uint32_t start_tick, const pc::Script* script) {
        start_tick_ = start_tick;
        presents_ = 0;
        pending_ = false;
        quit_ = false;
        script_ = script;
        next_title_ = next_event_ = 0;
        frame_ = 0;
        first_slot_ms_ = -1;
        slots_ = 0;
    }

    uint32_t tick_count() override {
        return static_cast<uint32_t>(start_tick_ + presents_ * 1193182ull / (65536ull * kFps));
    }
    void present_begin() override {
        if (pending_) show();
        deliver_keys();
    }
    void present_end() override {
        ++presents_;
        pending_ = true;
    }
    void frame_boundary() override {
        if (frame_ == 0) pc::web::tell_page("play", "");
        if (pending_) show();
        deliver_keys();
        if (script_) {
            while (next_title_ < script_->title.size())
                pc::raise_keyboard_interrupt(script_->title[next_title_++]);
            while (next_event_ < script_->frames.size() &&
                   script_->frames[next_event_].frame <= frame_)
                pc::raise_keyboard_interrupt(script_->frames[next_event_++].byte);
        }
        ++frame_;
    }
    void idle() override {
        show(); // the title's poll: one slot
        deliver_keys();
        if (script_ && next_title_ < script_->title.size())
            pc::raise_keyboard_interrupt(script_->title[next_title_++]);
    }
    bool quit_requested() override { return quit_; }

    void request_quit() { quit_ = true; }

    // Statistics for the page's measures.
    double busy_ms = 0, wall_start_ms = 0;
    uint64_t pictures = 0;
    double first_picture_ms = -1;

  private:
    // Waits for the next slot of 1/35 s on the page's animation frames, then shows the screen.
    void show() {
        busy_ms += pc::web::now_ms() - resumed_ms_;
        double now = pc::web::now_ms();
        if (first_slot_ms_ < 0 || now > slot_ms(slots_ + 2)) { // late (a hidden page): start afresh
            first_slot_ms_ = now;
            slots_ = 0;
        }
        while ((now = pc::web::wait_for_animation_frame()) < slot_ms(slots_)) {
        }
        resumed_ms_ = pc::web::now_ms();
        ++slots_;
        pending_ = false;
        pc::web::show_picture(pc::screen_memory(), pc::dac_memory(), pc::port_in(0x3C6));
        ++pictures;
        if (first_picture_ms < 0) first_picture_ms = resumed_ms_;
        busy_ms += pc::web::now_ms() - resumed_ms_;
        resumed_ms_ = pc::web::now_ms();
    }
    double slot_ms(uint64_t slot) const { return first_slot_ms_ + slot * 1000.0 / kFps; }

    void deliver_keys() {
        for (uint8_t byte : pc::web::take_key_bytes()) pc::raise_keyboard_interrupt(byte);
    }

    uint32_t start_tick_ = 0;
    uint64_t presents_ = 0;
    bool pending_ = false, quit_ = false;
    const pc::Script* script_ = nullptr;
    size_t next_title_ = 0, next_event_ = 0;
    uint64_t frame_ = 0;
    double first_slot_ms_ = -1, resumed_ms_ = 0;
    uint64_t slots_ = 0;
};

PageMachine page;

// What the page asked for next.
struct Request {
    bool game = false;
    int32_t limit = 60;
    pc::Script script;
    bool scripted = false;
} request;

std::string result_text() {
    const int w = cellduel::winner();
    return "Winner : " + std::to_string(w) + "\n-with " + std::to_string(cellduel::tally[w]) +
           " cells!";
}

std::vector<std::string> trace_sink;
void on_test_frame(int32_t frame, int32_t elapsed) {
    trace_sink.push_back(trace_line(frame, elapsed));
}

// The state as a trace line, for the page's tests.
std::string state_text;

} // namespace

extern "C" {

// A picture file for the game, fetched by the page: kept in the module's own file system.
void cellduel_add_file(const char* name, const uint8_t* bytes, int size) {
    if (std::FILE* f = std::fopen(name, "wb")) {
        std::fwrite(bytes, 1, static_cast<size_t>(size), f);
        std::fclose(f);
    }
}

void cellduel_new_game(int limit, int /*computer*/) {
    request.game = true;
    request.limit = limit;
    request.scripted = false;
    page.request_quit(); // a game in progress ends as with Esc
}

void cellduel_watch_script(const char* text, int limit) {
    int line = 0;
    std::string error;
    pc::Script script;
    if (!pc::parse_script(text, script, line, error)) {
        pc::web::tell_page("error", "script line " + std::to_string(line) + ": " + error);
        return;
    }
    request.game = true;
    request.limit = limit;
    request.script = script;
    request.scripted = true;
    page.request_quit();
}

void cellduel_watch_demo(const uint8_t*, int) {
    pc::web::tell_page("error", "demos are not played here yet");
}
int cellduel_has_demo() {
    return 0;
}
void cellduel_download_demo() {}

const char* cellduel_state_line() {
    state_text = trace_line(0, 0);
    return state_text.c_str();
}

const char* cellduel_stats() {
    static std::string text;
    text = "busy_ms=" + std::to_string(page.busy_ms) +
           " wall_ms=" + std::to_string(pc::web::now_ms() - page.wall_start_ms) +
           " pictures=" + std::to_string(page.pictures) +
           " first_picture_ms=" + std::to_string(page.first_picture_ms);
    return text.c_str();
}

// Plays `script` headless, as fast as it goes, and returns its trace lines.
const char* cellduel_test_run(const char* text, int limit) {
    static std::string trace;
    trace.clear();
    int line = 0;
    std::string error;
    pc::Script script;
    if (!pc::parse_script(text, script, line, error)) {
        trace = "error: line " + std::to_string(line) + ": " + error;
        return trace.c_str();
    }
    pc::reset_machine();
    pc::start_headless(script, script.fps.value_or(35));
    trace_sink.clear();
    cellduel::set_frame_observer(on_test_frame);
    cellduel::run_game(cellduel::time_limit_from_argument(std::to_string(limit).c_str()));
    cellduel::set_frame_observer(nullptr);
    for (const std::string& l : trace_sink) trace += l + "\n";
    return trace.c_str();
}

volatile uint8_t sink;

// The median time of one generation, in microseconds, over `samples` batches
// on the benchmark's arena (0 empty, 1 mid-game, 2 dense), with the plain
// kernel (0), the game's portable passes (1) or its vector passes (2).
double cellduel_bench_generation(int arena, int samples, int kernel) {
    using cellduel::bench::Arena;
    cellduel::create_frame_buffer();
    std::vector<uint8_t> start(cellduel::kFrameBufferBytes);
    cellduel::bench::make_arena(start.data(), static_cast<Arena>(std::clamp(arena, 0, 2)), 1);
    const bool vector_before = cellduel::arena_rows::vector_rows();
    cellduel::arena_rows::set_vector_rows(kernel == 2);
    constexpr int kBatch = 500;
    uint16_t tallies[4];
    std::vector<double> times;
    for (int s = 0; s < std::max(1, samples); ++s) {
        // The copies that restore the arena, timed alone and taken off.
        double begin = pc::web::now_ms();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(cellduel::frame_buffer, start.data(), start.size());
            sink = sink + cellduel::frame_buffer[(i * 977) % 64000];
        }
        const double copies = pc::web::now_ms() - begin;
        begin = pc::web::now_ms();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(cellduel::frame_buffer, start.data(), start.size());
            if (kernel == 0)
                cellduel::baseline::step_generation(cellduel::frame_buffer, tallies);
            else
                cellduel::step_generation(cellduel::frame_buffer);
        }
        times.push_back((pc::web::now_ms() - begin - copies) * 1000.0 / kBatch);
    }
    cellduel::arena_rows::set_vector_rows(vector_before);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // extern "C"

int main() {
    std::array<bool, 128> game_keys{};
    for (int code : {75, 77, 72, 80, 76, 28, 30, 32, 17, 45, 31, 29, 1, 57}) game_keys[code] = true;
    pc::web::start_page(game_keys);
    page.wall_start_ms = pc::web::now_ms();
    pc::install_backend(&page);
    // One game after another, as the page asks for them.
    for (;;) {
        while (!request.game) pc::web::wait_for_animation_frame();
        request.game = false;
        const pc::Script script = request.script;
        const bool scripted = request.scripted;
        pc::reset_machine();
        pc::install_backend(&page);
        page.start(scripted ? script.start_tick : pc::web::ticks_since_midnight(),
                   scripted ? &script : nullptr);
        pc::web::tell_page("title", "");
        cellduel::run_game(
            cellduel::time_limit_from_argument(std::to_string(request.limit).c_str()));
        if (!request.game) pc::web::tell_page("result", result_text());
    }
}
