#include "frame_buffer.h"

#include "pc.h"

#include <cmath>
#include <cstring>
#include <new>

namespace cellduel {

uint8_t* frame_buffer = nullptr;
uint8_t* const screen = pc::screen_memory();
const uint8_t* sprite_table[kSpriteSlots] = {};

bool create_frame_buffer() {
    // There is one frame buffer for the whole run; a second call only clears it.
    if (!frame_buffer) frame_buffer = new (std::nothrow) uint8_t[kFrameBufferBytes];
    if (!frame_buffer) return false;
    clear_frame_buffer();
    return true;
}

void clear_frame_buffer() {
    std::memset(frame_buffer, 0, kFrameBufferBytes);
}

void present_frame() {
    pc::present_begin();
    std::memcpy(screen, frame_buffer, pc::kScreenBytes); // the spare byte stays behind
    pc::present_end();
}

void draw_vertical_line(int16_t x, int16_t y1, int16_t y2, uint8_t colour) {
    if (y1 > y2) return;
    int offset = y1 * 320 + x;
    for (int n = y2 - y1 + 1; n > 0; --n, offset += 320) frame_buffer[offset] = colour;
}

void fill_disc(int16_t x, int16_t y, int16_t r, uint8_t colour) {
    for (int16_t i = static_cast<int16_t>(-r); i <= r; ++i) {
        auto n = static_cast<int16_t>(r * r - i * i);
        // The truncated square root is the integer one; a radius too large for
        // 16 bits gives a negative n, which draws nothing rather than garbage.
        int16_t h = n < 0 ? -1 : static_cast<int16_t>(std::sqrt(static_cast<double>(n)));
        draw_vertical_line(static_cast<int16_t>(x + i), static_cast<int16_t>(y - h),
                           static_cast<int16_t>(y + h), colour);
    }
}

void draw_scaled_sprite(int16_t index, int16_t size, int16_t x, int16_t y) {
    if (size <= 0) return;
    const uint8_t* sprite = sprite_table[index];
    const int s = size / 2;
    int offset = y * 320 + x - s * 321;
    int source_row = 0, row_accumulator = 0;
    for (int row = 0; row < size; ++row) {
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
            if (pixel != 0) frame_buffer[offset] = pixel;
            ++offset;
        }
        offset += 320 - size;
    }
}

} // namespace cellduel
