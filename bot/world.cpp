#include "world.h"

namespace cellduel::bot {

Seen observe(const World& game, int side) {
    const Player& p = game.players[side];
    return {p.x, p.y, p.tool, {p.stock[0], p.stock[1], p.stock[2], p.stock[3]}};
}

const uint8_t* arena_pixels(const World& game) {
    return game.frame_buffer;
}

void press_byte(World& copy, uint8_t byte) {
    deliver_key_byte(copy, byte);
}

bool advance(World& copy) {
    SilentHost host;
    return step_game(copy, host);
}

uint16_t tally_of(const World& copy, int player) {
    return copy.tally[player];
}

void scramble(World& copy, uint32_t seed) {
    copy.random.next = seed;
    copy.walker.direction = static_cast<int8_t>(seed >> 30);
    // A copy of a game on a real clock goes on with a virtual one from the
    // last tick its game read, a picture at a time.
    pc::TickClock& clock = copy.pc.clock;
    if (!clock.is_virtual) {
        clock.is_virtual = true;
        if (clock.fps <= 0) clock.fps = 35; // a window that runs flat out
        clock.start_tick = copy.last_tick -
                           static_cast<uint32_t>(pc::ticks_of_presents(clock.presents, clock.fps));
    }
}

uint32_t start_tick(const World& game) {
    return game.start_tick;
}

uint64_t next_frame_number(const World& game) {
    return game.frame;
}

bool in_play(const World& game) {
    return game.phase == Phase::play;
}

int64_t seconds_shown(const World& game) {
    return int64_t{game.time_limit} - game.elapsed;
}

int frames_per_second(const World& game) {
    const int fps = game.pc.clock.fps;
    return fps > 0 ? fps : 35;
}

} // namespace cellduel::bot
