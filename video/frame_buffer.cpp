/*
 * Draws straight into the frame buffer held in Video, one byte a pixel at y * 320 + x, and copies
 * the result to the emulated screen. Drawing shows only after present_frame, which leaves the
 * buffer intact, so pictures build up until it is cleared. Discs are made of vertical lines, and
 * coordinates are not checked against the buffer: callers keep shapes inside it.
 */
#include "frame_buffer.h"

#include <cmath>
#include <cstring>

namespace cellduel {

bool operator==(const Video& a, const Video& b) {
    // Sprite slots compare as pointers, so equal pixels at different addresses count as different.
    return a.pc == b.pc && a.created == b.created &&
           std::memcmp(a.frame_buffer, b.frame_buffer, sizeof a.frame_buffer) == 0 &&
           std::memcmp(a.palette_buffer, b.palette_buffer, sizeof a.palette_buffer) == 0 &&
           std::memcmp(a.sprite_table, b.sprite_table, sizeof a.sprite_table) == 0;
}

bool create_frame_buffer(Video& v) {
    // There is one frame buffer for the whole run; a second call only clears it.
    v.created = true;
    clear_frame_buffer(v);
    return true;
}

void clear_frame_buffer(Video& v) {
    std::memset(v.frame_buffer, 0, kFrameBufferBytes);
}

void present_frame(Video& v) {
    std::memcpy(v.pc.screen, v.frame_buffer, pc::kScreenBytes); // the spare byte stays behind
    ++v.pc.clock.presents;
}

void draw_vertical_line(Video& v, int16_t x, int16_t y1, int16_t y2, uint8_t colour) {
    if (y1 > y2) return;
    int offset = y1 * 320 + x;
    for (int n = y2 - y1 + 1; n > 0; --n, offset += 320) v.frame_buffer[offset] = colour;
}

void fill_disc(Video& v, int16_t x, int16_t y, int16_t r, uint8_t colour) {
    for (int16_t i = static_cast<int16_t>(-r); i <= r; ++i) {
        // With r = 5 and i = 3, n is 16 and h is 4: nine pixels. When h is -1, y1 exceeds y2 and
        // the line is skipped.
        auto n = static_cast<int16_t>(r * r - i * i);
        // The truncated square root is the integer one; a radius too large for
        // 16 bits gives a negative n, which draws nothing rather than garbage.
        int16_t h = n < 0 ? -1 : static_cast<int16_t>(std::sqrt(static_cast<double>(n)));
        draw_vertical_line(v, static_cast<int16_t>(x + i), static_cast<int16_t>(y - h),
                           static_cast<int16_t>(y + h), colour);
    }
}

void draw_scaled_sprite(Video& v, int16_t index, int16_t size, int16_t x, int16_t y) {
    if (size <= 0) return;
    const uint8_t* sprite = v.sprite_table[index];
    const int s = size / 2;
    // Up s rows and left s columns: size 4 covers -2 to +1 around the centre, size 5 covers -2 to
    // +2.
    int offset = y * 320 + x - s * 321;
    int source_row = 0, row_accumulator = 0;
    for (int row = 0; row < size; ++row) {
        // Integer stepping by 64 / size; at size 32, rows 0, 1, 2 read source rows 0, 1, 3. The
        // strict comparison keeps the source index at most 63.
        while (row_accumulator > size) {
            ++source_row;
            row_accumulator -= size;
        }
        row_accumulator += 64;
        int source_column = 0, column_accumulator = 0;
        for (int column = 0; column < size; ++column) {
            while (column_accumulator > size) {
                ++source_column;
                column_accumulator -= size;
            }
            column_accumulator += 64;
            uint8_t pixel = sprite[source_row * 64 + source_column];
            if (pixel != 0) v.frame_buffer[offset] = pixel;
            ++offset;
        }
        offset += 320 - size;
    }
}

} // namespace cellduel
