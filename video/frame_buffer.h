// The frame buffer and its drawing primitives. The frame buffer is the picture
// that is shown and, inside the arena, the cells of the game.
#pragma once

#include <cstdint>

namespace cellduel {

inline constexpr int kFrameBufferBytes = 64001; // 320 x 200 and one spare byte
inline constexpr int kSpriteSlots = 16;

// The one frame buffer, null until create_frame_buffer.
extern uint8_t* frame_buffer;
// The visible screen (mode 0x13 memory), 64,000 bytes.
extern uint8_t* const screen;
// Sprites of 64 x 64 bytes, 0 transparent; the game enters none.
extern const uint8_t* sprite_table[kSpriteSlots];

// Allocates the frame buffer and fills it with 0; false when there is no memory.
bool create_frame_buffer();
// Fills all 64,001 bytes with 0.
void clear_frame_buffer();
// Copies bytes 0..63,999 of the frame buffer onto the screen.
void present_frame();
// Sets column x from row y1 down to y2; nothing when y1 > y2.
void draw_vertical_line(int16_t x, int16_t y1, int16_t y2, uint8_t colour);
// Sets every pixel within distance r of (x, y), built from vertical lines.
void fill_disc(int16_t x, int16_t y, int16_t r, uint8_t colour);
// Draws sprite `index` scaled to size x size, centred on (x, y), skipping 0 bytes.
void draw_scaled_sprite(int16_t index, int16_t size, int16_t x, int16_t y);

} // namespace cellduel
