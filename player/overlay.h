// What the window draws over (or instead of) the machine's picture: cursor
// rings, the players' cell counts, "Paused", the result screen and the key
// test screen. Pure drawing onto an RGB picture; nothing here reaches the game.
#pragma once

#include "keys.h"
#include "settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellduel::window {

// A picture of 0x00RRGGBB pixels, row by row.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    RgbPicture() = default;
    RgbPicture(int w, int h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Sets a pixel; outside the picture does nothing.
    void put(int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y) * width + x] = colour;
    }
    void fill(int x0, int y0, int x1, int y1, uint32_t colour); // inclusive, clipped
};

// Text in the machine's 8 x 8 font, `rows` picture rows to a glyph row (1 or 2),
// with a shadow one pixel down and right unless `shadow` is kNoShadow.
inline constexpr uint32_t kNoShadow = 0xFF000000;
void draw_text(RgbPicture& picture, int x, int y, std::string_view text, uint32_t colour,
               uint32_t shadow = kNoShadow, int rows = 1);

// A ring with four ticks around the cursor at (x, y), in `colour` on a dark
// edge, leaving the cursor's own pixel and its neighbours free.
void draw_cursor_ring(RgbPicture& picture, int x, int y, uint32_t colour);

// Each player's count of cells (the tallies of the last generation), small,
// under the panels beside the arena.
void draw_tallies(RgbPicture& picture, const unsigned tallies[2], const uint32_t colours[2]);

// "Paused" over the arena, with the key that resumes.
void draw_paused(RgbPicture& picture);

// The 80 x 25 text screen (mode 3) as a VGA shows it, 640 x 400: each
// character cell 8 x 16, our 8 x 8 glyphs with every row doubled, light grey
// on black; then our own line on row `line_row`, in yellow.
inline constexpr int kTextColumns = 80, kTextRows = 25;
RgbPicture render_text_screen(const char* cells, int line_row, std::string_view line);

// The key test: both players' actions and keys, each lit while held, so that
// keys a keyboard cannot hold at once (ghosting) show before a game.
// `held[p][a]`: player p's action a is held now.
RgbPicture render_key_test(const Settings& settings, const bool held[kPlayerCount][kActionCount],
                           const uint32_t colours[2]);

} // namespace cellduel::window
