#include "game.h"

#include "arena.h"
#include "data_files.h"
#include "frame_buffer.h"
#include "game_palette.h"
#include "keyboard.h"
#include "pc.h"
#include "pictures.h"
#include "players.h"
#include "random.h"
#include "status.h"
#include "text.h"
#include "tools.h"

#include <cstdio>
#include <limits>
#include <string>

namespace cellduel {
namespace {

FrameObserver frame_observer = nullptr;

void show_data_picture(const char* name, int16_t palette_on) {
    const std::string path = pc::find_data_file(name);
    show_picture(path.c_str(), palette_on);
}

// The keys that move and select, tested once a frame in this order.
void apply_movement_keys() {
    if (key_down[75]) players[0].x = static_cast<int16_t>(players[0].x - 2);
    if (key_down[77]) players[0].x = static_cast<int16_t>(players[0].x + 2);
    if (key_down[72]) players[0].y = static_cast<int16_t>(players[0].y - 2);
    if (key_down[80]) players[0].y = static_cast<int16_t>(players[0].y + 2);
    if (key_down[76]) players[0].tool = static_cast<int16_t>(players[0].tool + 1);
    if (key_down[30]) players[1].x = static_cast<int16_t>(players[1].x - 2);
    if (key_down[32]) players[1].x = static_cast<int16_t>(players[1].x + 2);
    if (key_down[17]) players[1].y = static_cast<int16_t>(players[1].y - 2);
    if (key_down[45]) players[1].y = static_cast<int16_t>(players[1].y + 2);
    if (key_down[31]) players[1].tool = static_cast<int16_t>(players[1].tool + 1);
}

} // namespace

int32_t time_limit_from_argument(const char* argument) {
    if (!argument) return 60;
    const char* p = argument;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t{1} << 32) value = int64_t{1} << 32; // saturated; stays out of range
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value < 2) return 60;
    return static_cast<int32_t>(value);
}

int32_t elapsed_seconds(uint32_t start, uint32_t now) {
    const uint32_t ticks = now - start; // modulo 2^32: the count may wrap during play
    return static_cast<int32_t>(static_cast<int64_t>(ticks) * 10 / 182);
}

void set_frame_observer(FrameObserver observer) {
    frame_observer = observer;
}

int winner() {
    int w = 1;
    for (int p = 1; p <= 3; ++p)
        if (tally[w] < tally[p]) w = p;
    return w;
}

int run_game(int32_t time_limit) {
    int32_t elapsed = 0;
    srand(pc::bios_tick_count() & 0xFFFF);
    pc::set_video_mode(0x13);
    keyboard_mode(1);
    if (!create_frame_buffer()) {
        pc::set_video_mode(3);
        keyboard_mode(0);
        std::fprintf(stderr, "cellduel: couldn't allocate screen buffer\n");
        return 1;
    }
    show_data_picture("vasktitl.pcx", 1);
    present_frame();

    while (!key_down[57]) {
        if (pc::quit_requested()) { // the window closed at the title: no game, no result
            pc::set_video_mode(3);
            keyboard_mode(0);
            return 0;
        }
        pc::idle();
    }

    game_palette[1] = {0, 63, 5};
    game_palette[2] = {63, 0, 5};
    game_palette[3] = {5, 0, 63};
    game_palette[4] = {43, 32, 0};
    game_palette[5] = {42, 0, 42};
    setup_game_palette();
    show_data_picture("vask2.pcx", 0);
    place_players();
    present_frame();
    const uint32_t start_tick = pc::bios_tick_count();
    draw_text(8, 8, 100, "Player 1 Using: ");
    draw_text(8, 16, 108, "Player 2 Using: ");

    for (int32_t frame = 0;; ++frame) {
        pc::frame_boundary();
        if (key_down[1] || elapsed > time_limit || pc::quit_requested()) break;
        elapsed = elapsed_seconds(start_tick, pc::bios_tick_count());
        apply_movement_keys();
        step_generation(frame_buffer);
        present_frame();
        draw_status(screen);
        if (key_down[28]) use_tool(0, frame_buffer);
        if (key_down[29]) use_tool(1, frame_buffer);
        pc::set_text_position(4, 1);
        pc::console_printf("Time: %d ", time_limit - elapsed);
        cycle_palette();
        if (frame_observer) frame_observer(frame, elapsed);
    }

    pc::set_video_mode(3);
    const int w = winner();
    pc::console_printf("Winner : %d", w);
    pc::console_printf("\n-with %d cells!", tally[w]);
    keyboard_mode(0);
    return 0;
}

} // namespace cellduel
