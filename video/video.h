// The video subsystem's state, one value: the emulated PC it draws on, the
// frame buffer and the palette buffer. Every video operation takes it.
#pragma once

#include "machine.h"

#include <cstdint>

namespace cellduel {

inline constexpr int kFrameBufferBytes = 64001; // 320 x 200 and one spare byte
inline constexpr int kSpriteSlots = 16;

// One DAC entry: red, green, blue, each 0..63 (passed through unchanged).
struct PaletteEntry {
    uint8_t red, green, blue;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct Video {
    pc::Machine pc;
    // The one frame buffer: the picture that is shown and, inside the arena,
    // the cells of the game. Valid once create_frame_buffer has run.
    uint8_t frame_buffer[kFrameBufferBytes]{};
    bool created = false;
    // The palette buffer, entries 0..254 (DAC entry 255 has no place in it).
    PaletteEntry palette_buffer[255]{};
    // Sprites of 64 x 64 bytes, 0 transparent; the game enters none, so they
    // are no part of a saved game.
    const uint8_t* sprite_table[kSpriteSlots]{};

    // Every field equal (the frame buffer compared as a block of memory).
    friend bool operator==(const Video& a, const Video& b);
};

} // namespace cellduel
