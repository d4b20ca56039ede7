/*
 * Draws into the fixture's cleared frame buffer, then counts or reads back pixels by colour value
 * to see what was painted. For scaling, a sprite whose bytes encode their own column is drawn, so
 * the bytes found afterwards tell which source column each output pixel took. The present test
 * instead compares the whole picture with the screen and checks that one present was counted.
 */
#include "fixture.h"

#include "frame_buffer.h"

namespace cellduel {
namespace {

using FrameBufferTest = testing::MachineTest;

TEST_F(FrameBufferTest, VerticalLineSetsRowsTopDownAndNeverSwapsEnds) {
    draw_vertical_line(game, 10, 5, 5, 7);
    EXPECT_EQ(count_value(7), 1);
    EXPECT_EQ(at(10, 5), 7);
    draw_vertical_line(game, 20, 9, 8, 7); // y1 > y2: nothing
    EXPECT_EQ(count_value(7), 1);
    // Both end rows are painted, so 0 to 199 gives 200 pixels.
    draw_vertical_line(game, 30, 0, 199, 9);
    EXPECT_EQ(count_value(9), 200);
}

TEST_F(FrameBufferTest, DiscPixelCountsAndColumnHeights) {
    struct Case {
        int16_t r;
        int pixels;
    };
    for (Case c : {Case{-1, 0}, Case{0, 1}, Case{1, 5}, Case{5, 81}, Case{16, 797}}) {
        clear_frame_buffer(game);
        fill_disc(game, 160, 100, c.r, 9);
        EXPECT_EQ(count_value(9), c.pixels) << "radius " << c.r;
    }
    clear_frame_buffer(game);
    fill_disc(game, 160, 100, 5, 9);
    // These heights add up to 81, the count for radius 5 above, so they pin the outline as well as
    // the area.
    const int heights[11] = {1, 7, 9, 9, 9, 11, 9, 9, 9, 7, 1};
    for (int i = 0; i < 11; ++i) {
        int h = 0;
        for (int y = 0; y < 200; ++y) h += at(155 + i, y) == 9;
        EXPECT_EQ(h, heights[i]) << "column " << 155 + i;
    }
    EXPECT_EQ(at(155, 100), 9); // outermost columns are single pixels on the centre row
    EXPECT_EQ(at(165, 100), 9);
}

TEST_F(FrameBufferTest, PresentCopiesThePictureButNotTheSpareByte) {
    // Steps of 7 give 256 different values in a row before repeating, so a copy shifted by a few
    // bytes would not match.
    for (int i = 0; i < kFrameBufferBytes; ++i) frame_buffer[i] = static_cast<uint8_t>(i * 7);
    std::memset(screen, 0xAA, pc::kScreenBytes);
    present_frame(game, host);
    EXPECT_EQ(std::memcmp(screen, frame_buffer, pc::kScreenBytes), 0);
    EXPECT_EQ(host.presents, 1);
    EXPECT_EQ(machine.clock.presents, 1u);
}

// Output pixel k of a scaled sprite shows this source index.
std::vector<int> source_indices(Game& game, int16_t size) {
    static uint8_t sprite[64 * 64];
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sprite[y * 64 + x] = static_cast<uint8_t>(x + 1); // column + 1, never 0
    // The table keeps a pointer, so the sprite is static and outlives this call.
    game.sprite_table[0] = sprite;
    clear_frame_buffer(game);
    draw_scaled_sprite(game, 0, size, 160, 100);
    std::vector<int> indices;
    const int left = 160 - size / 2, top = 100 - size / 2;
    // Every sprite row is the same, so the top output row is enough; subtracting 1 undoes the
    // offset that kept column 0 from being transparent.
    for (int k = 0; k < size; ++k) indices.push_back(game.frame_buffer[top * 320 + left + k] - 1);
    return indices;
}

TEST_F(FrameBufferTest, ScaledSpriteSourceIndices) {
    for (int16_t size : {32, 63, 64, 65, 128}) {
        std::vector<int> got = source_indices(game, size);
        for (int k = 0; k < size; ++k) {
            // Source 0 for k = 0, else the largest j with j * size < 64 k.
            int expected = k == 0 ? 0 : (64 * k - 1) / size;
            ASSERT_EQ(got[k], expected) << "size " << size << " output " << k;
        }
    }
    EXPECT_EQ(source_indices(game, 64).front(), 0);
    EXPECT_EQ(source_indices(game, 64)[1], 0);
    EXPECT_EQ(source_indices(game, 64).back(), 62);
    std::vector<int> big = source_indices(game, 128);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0), 3);
    EXPECT_EQ(std::count(big.begin(), big.end(), 63), 1);
}

TEST_F(FrameBufferTest, ScaledSpriteSkipsTransparentBytesAndNonPositiveSizes) {
    static uint8_t sprite[64 * 64] = {};
    sprite[0] = 42;
    game.sprite_table[1] = sprite;
    std::memset(frame_buffer, 3, pc::kScreenBytes);
    draw_scaled_sprite(game, 1, 0, 160, 100);
    draw_scaled_sprite(game, 1, -5, 160, 100);
    EXPECT_EQ(count_value(3), 64000);
    draw_scaled_sprite(game, 1, 64, 160, 100);
    EXPECT_EQ(count_value(42), 4); // source (0,0) shows at output rows and columns 0 and 1
    EXPECT_EQ(count_value(3), 64000 - 4);
}

} // namespace
} // namespace cellduel
