#include "game.h"

#include "arena.h"
#include "bindings.h"
#include "frame_buffer.h"
#include "game_palette.h"
#include "picture_files.h"
#include "pictures.h"
#include "status.h"
#include "text.h"

#include <limits>

namespace cellduel {
namespace {

// Hands control to the host at `point`; the hand-off counts in the stamp.
void hand_control(Game& game, Host& host, HandOff point) {
    host.hand_off(game, point);
    ++game.hand_off;
}

// The keys that move and select, tested once a frame in this order: player
// 1's left, right, up, down and step, then player 2's.
void apply_movement_keys(Game& game) {
    const uint8_t* key_down = game.keyboard.key_down;
    for (int i = 0; i < 2; ++i) {
        const PlayerKeys& keys = kPlayerKeys[i];
        Player& p = game.players[i];
        if (key_down[keys.left]) p.x = static_cast<int16_t>(p.x - 2);
        if (key_down[keys.right]) p.x = static_cast<int16_t>(p.x + 2);
        if (key_down[keys.up]) p.y = static_cast<int16_t>(p.y - 2);
        if (key_down[keys.down]) p.y = static_cast<int16_t>(p.y + 2);
        if (key_down[keys.step]) p.tool = static_cast<int16_t>(p.tool + 1);
    }
}

// Start-up steps 10 to 15, once the space bar has ended the title wait.
void prepare_play(Game& game, Host& host) {
    game.game_palette[1] = {0, 63, 5};
    game.game_palette[2] = {63, 0, 5};
    game.game_palette[3] = {5, 0, 63};
    game.game_palette[4] = {43, 32, 0};
    game.game_palette[5] = {42, 0, 42};
    setup_game_palette(game);
    show_picture(game, kArenaPicture, 0);
    place_players(game);
    present_frame(game, host);
    game.start_tick = bios_tick_count(game, host);
    game.last_tick = game.start_tick;
    game.ticks = 0;
    draw_text(game, 8, 8, 100, "Player 1 Using: ");
    draw_text(game, 8, 16, 108, "Player 2 Using: ");
    game.phase = Phase::play;
}

// Shut-down: text mode, the winner and its tally, the keyboard given back.
void shut_down(Game& game) {
    pc::set_video_mode(game.pc, 3);
    const int w = winner(game);
    pc::console_printf(game.pc, "Winner : %d", w);
    pc::console_printf(game.pc, "\n-with %d cells!", game.tally[w]);
    keyboard_mode(game.pc, game.keyboard, 0);
    game.phase = Phase::result;
}

// One frame of the main loop; false when its stop test ends the game.
bool play_frame(Game& game, Host& host) {
    const uint8_t* key_down = game.keyboard.key_down;
    game.hand_off = 0;
    hand_control(game, host, HandOff::frame_start);
    if (key_down[kEscape] || game.elapsed > game.time_limit || game.quit) {
        shut_down(game);
        return false;
    }
    // The elapsed time: each frame's tick difference, taken modulo 2^32 (the
    // count may wrap during play), summed in 64 bits, so no limit is too long
    // to be reached. Up to 2^32 ticks (about 7.5 years) this is exactly
    // ((now - start tick) * 10) / 182 of the rules.
    const uint32_t now = bios_tick_count(game, host);
    game.ticks += static_cast<uint32_t>(now - game.last_tick);
    game.last_tick = now;
    game.elapsed = elapsed_seconds(game.ticks);
    apply_movement_keys(game);
    step_generation(game, host);
    present_frame(game, host);
    draw_status(game, game.pc.screen);
    if (key_down[kPlayerKeys[0].use]) use_tool(game, 0, game.frame_buffer);
    if (key_down[kPlayerKeys[1].use]) use_tool(game, 1, game.frame_buffer);
    pc::set_text_position(game.pc, 4, 1);
    pc::console_printf(game.pc, "Time: %lld ",
                       static_cast<long long>(game.time_limit - game.elapsed));
    cycle_palette(game);
    ++game.frame;
    return true;
}

} // namespace

void present_frame(Game& game, Host& host) {
    hand_control(game, host, HandOff::present_begin);
    present_frame(static_cast<Video&>(game));
    hand_control(game, host, HandOff::present_end);
}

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

int64_t elapsed_seconds(uint64_t ticks) {
    // 182 / 10 is 18.2 ticks a second; no tick count a game can reach overflows the product.
    return static_cast<int64_t>(ticks * 10 / 182);
}

uint32_t bios_tick_count(const Game& game, Host& host) {
    return game.pc.clock.is_virtual ? pc::virtual_tick_count(game.pc) : host.read_clock(game);
}

int winner(const Game& game) {
    int w = 1;
    for (int p = 1; p <= 3; ++p)
        if (game.tally[w] < game.tally[p]) w = p;
    return w;
}

Stamp stamp_of(const Game& game) {
    if (game.phase == Phase::title) return {true, 0, game.hand_off};
    return {false, game.frame, game.hand_off};
}

void deliver_key_byte(Game& game, uint8_t byte) {
    pc::raise_keyboard_interrupt(game.pc, byte, &game.keyboard);
}

void request_quit(Game& game) {
    game.quit = true;
}

void start_game(Game& game, const GameConfig& config, Host& host) {
    game = Game{};
    game.pc.disk = config.disk;
    game.pc.clock.start_tick = config.start_tick;
    game.pc.clock.fps = config.fps;
    game.pc.clock.is_virtual = config.virtual_clock;
    game.elapsed = 0;
    srand(game.random, bios_tick_count(game, host) & 0xFFFF);
    game.time_limit = config.time_limit;
    pc::set_video_mode(game.pc, 0x13);
    keyboard_mode(game.pc, game.keyboard, 1);
    create_frame_buffer(game);
    show_picture(game, kTitlePicture, 1);
    present_frame(game, host);
    game.phase = Phase::title;
}

bool step_game(Game& game, Host& host) {
    switch (game.phase) {
    case Phase::title:
        // One pass of the wait for the space bar: nothing else happens during
        // it, and no other key ends it.
        if (!game.keyboard.key_down[kSpace]) {
            if (game.quit) { // the window closed at the title: no game, no result
                pc::set_video_mode(game.pc, 3);
                keyboard_mode(game.pc, game.keyboard, 0);
                game.phase = Phase::closed;
                return false;
            }
            hand_control(game, host, HandOff::title_poll);
            return true;
        }
        prepare_play(game, host);
        return true;
    case Phase::play:
        return play_frame(game, host);
    case Phase::result:
    case Phase::closed:
        break;
    }
    return false;
}

} // namespace cellduel
