/*
 * Writes a game's state as one line of text: plain numbers for the frame, the players and the
 * tallies, then checksums that stand for the arena, the frame buffer, the DAC and the screen.
 */
#include "trace.h"

#include <cstdio>

namespace cellduel {
namespace {

uint32_t crc(const uint8_t* data, size_t size) {
    return pc::crc32_of(data, size);
}

// The arena and the ring around it that the rules read: rows 29..170, columns 89..230.
uint32_t arena_crc(const Game& game) {
    uint32_t value = 0;
    // Each row's checksum starts from the one before, so the 142 columns (89..230) of all the rows
    // count as one run of bytes and the rest of each 320-byte row is left out.
    for (int y = 29; y <= 170; ++y)
        value = pc::crc32_of(game.frame_buffer + y * 320 + 89, 142, value);
    return value;
}

void append_player(char*& out, const char* end, const char* name, const Player& p) {
    // Moves `out` onto the terminating null, so that the next piece carries on from there.
    out += std::snprintf(out, static_cast<size_t>(end - out), " %s=%d,%d,%d,%d,%d,%d,%d", name, p.x,
                         p.y, p.tool, p.stock[0], p.stock[1], p.stock[2], p.stock[3]);
}

} // namespace

std::string trace_line(const Game& game) {
    char line[400];
    char* out = line;
    const char* end = line + sizeof line;
    out += std::snprintf(out, sizeof line, "frame=%llu elapsed=%lld",
                         static_cast<unsigned long long>(game.frame - 1),
                         static_cast<long long>(game.elapsed));
    append_player(out, end, "p1", game.players[0]);
    append_player(out, end, "p2", game.players[1]);
    std::snprintf(out, static_cast<size_t>(end - out),
                  " tally=%u,%u,%u arena=%08x fb=%08x dac=%08x screen=%08x", game.tally[1],
                  game.tally[2], game.tally[3], arena_crc(game),
                  crc(game.frame_buffer, pc::kScreenBytes), crc(game.pc.dac, pc::kDacBytes),
                  crc(game.pc.screen, pc::kScreenBytes));
    return line;
}

} // namespace cellduel
