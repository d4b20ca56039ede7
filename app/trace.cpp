#include "trace.h"

#include "arena.h"
#include "frame_buffer.h"
#include "pc.h"
#include "players.h"

#include <cstdio>
#include <zlib.h>

namespace cellduel {
namespace {

uint32_t crc(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

// The arena and the ring around it that the rules read: rows 29..170, columns 89..230.
uint32_t arena_crc() {
    uLong value = crc32(0L, Z_NULL, 0);
    for (int y = 29; y <= 170; ++y) value = crc32(value, frame_buffer + y * 320 + 89, 142);
    return static_cast<uint32_t>(value);
}

void append_player(char*& out, const char* end, const char* name, const Player& p) {
    out += std::snprintf(out, static_cast<size_t>(end - out), " %s=%d,%d,%d,%d,%d,%d,%d", name, p.x,
                         p.y, p.tool, p.stock[0], p.stock[1], p.stock[2], p.stock[3]);
}

} // namespace

std::string trace_line(int32_t frame, int32_t elapsed) {
    char line[320];
    char* out = line;
    const char* end = line + sizeof line;
    out += std::snprintf(out, sizeof line, "frame=%d elapsed=%d", frame, elapsed);
    append_player(out, end, "p1", players[0]);
    append_player(out, end, "p2", players[1]);
    std::snprintf(out, static_cast<size_t>(end - out),
                  " tally=%u,%u,%u arena=%08x fb=%08x dac=%08x", tally[1], tally[2], tally[3],
                  arena_crc(), crc(frame_buffer, pc::kScreenBytes),
                  crc(pc::dac_memory(), pc::kDacBytes));
    return line;
}

} // namespace cellduel
