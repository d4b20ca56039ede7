/*
 * Paints text, markers and whole screens into an RgbPicture, with everything built on fill(),
 * put() and the 8 x 8 ROM font through draw_text(). The cursor ring, tallies and pause box go over
 * a picture the caller already has, while the text screen and key test build and return a new one.
 * Later drawing covers earlier drawing, so boxes are filled before their text. No state is kept
 * between calls.
 */
#include "overlay.h"

#include "machine.h"

#include <algorithm>
#include <cstdio>

namespace cellduel::window {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kEdge = 0x080810;
constexpr uint32_t kGrey = 0xAAAAAA;
constexpr uint32_t kLight = 0xE8E8F0;
constexpr uint32_t kDim = 0x70708C;
constexpr uint32_t kYellow = 0xFFE450;
constexpr uint32_t kBox = 0x10101C;

int text_width(std::string_view text) {
    return 8 * static_cast<int>(text.size());
}

} // namespace

// Both corners are included. The rectangle is clipped to the picture first, so one that lies
// wholly outside leaves the loops nothing to do.
void RgbPicture::fill(int x0, int y0, int x1, int y1, uint32_t colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) pixels[static_cast<size_t>(y) * width + x] = colour;
}

// Each byte takes one 8-pixel cell, with no line wrapping. `rows` stretches the glyph vertically
// only: at 2, font row 3 covers y + 6 and y + 7, and the text is 16 rows high.
void draw_text(RgbPicture& picture, int x, int y, std::string_view text, uint32_t colour,
               uint32_t shadow, int rows) {
    const uint8_t* font = pc::rom_font();
    for (size_t i = 0; i < text.size(); ++i) {
        // A glyph is 8 bytes, one for each row, with the top bit leftmost. The mask keeps the
        // index within 128 glyphs, so byte 0xC1 draws as 0x41, "A".
        const uint8_t* glyph = font + 8 * (static_cast<unsigned char>(text[i]) & 0x7F);
        const int gx = x + 8 * static_cast<int>(i);
        // The shadow gets a full pass before the ink; in a single pass, the shadow of one pixel
        // would cover ink already drawn to its lower right.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                if (!(glyph[r] & (0x80 >> c))) continue;
                for (int k = 0; k < rows; ++k) {
                    const int py = y + rows * r + k;
                    if (shadow != kNoShadow) picture.put(gx + c + 1, py + 1, shadow);
                }
            }
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (glyph[r] & (0x80 >> c))
                    for (int k = 0; k < rows; ++k) picture.put(gx + c, y + rows * r + k, colour);
    }
}

void draw_cursor_ring(RgbPicture& picture, int x, int y, uint32_t colour) {
    // The ring: distances 5 to 6 from the cursor; its edge one pixel either side.
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            // Squared distance, which avoids a root: an offset of (6, 2) gives 40 and falls in the
            // ring, (7, 0) gives 49 and falls in the outer edge.
            const int d = dx * dx + dy * dy;
            if (d >= 25 && d <= 42)
                picture.put(x + dx, y + dy, colour);
            else if ((d >= 16 && d < 25) || (d > 42 && d <= 56))
                picture.put(x + dx, y + dy, kEdge);
        }
    // Four ticks pointing at the cursor, from 8 to 10 pixels out.
    for (int t = 8; t <= 10; ++t) {
        const int points[4][2] = {{x - t, y}, {x + t, y}, {x, y - t}, {x, y + t}};
        for (const auto& p : points) {
            picture.put(p[0], p[1], colour);
            // Points left and right of the cursor lie on its row and get their edge above and
            // below; the other two get it at the sides. As t is at least 8, the vertical points
            // never share row y.
            const bool across = p[1] == y;
            picture.put(p[0] + (across ? 0 : 1), p[1] + (across ? 1 : 0), kEdge);
            picture.put(p[0] - (across ? 0 : 1), p[1] - (across ? 1 : 0), kEdge);
        }
    }
}

void draw_tallies(RgbPicture& picture, const unsigned tallies[2], const uint32_t colours[2]) {
    // The panels beside the arena span columns 7..79 and 240..312 and end at
    // row 186; the counts stand under them.
    const int centres[2] = {43, 276};
    for (int p = 0; p < 2; ++p) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", tallies[p]);
        const int w = text_width(text);
        // Centres the count under its panel: "12" is 16 wide, so on the left it starts at 43 - 8 =
        // 35 and its box spans 33 to 51.
        const int x = centres[p] - w / 2, y = 189;
        picture.fill(x - 2, y - 1, x + w, y + 8, kBox);
        draw_text(picture, x, y, text, colours[p]);
    }
}

void draw_paused(RgbPicture& picture) {
    const std::string_view title = "Paused", hint = "P resumes";
    const int cx = 160, top = 84;
    // The box spans columns 108 to 211 and rows 84 to 117, both ends included, and the two loops
    // below draw the border on its outermost pixels.
    picture.fill(cx - 52, top, cx + 51, top + 33, kBox);
    for (int x = cx - 52; x <= cx + 51; ++x) {
        picture.put(x, top, kDim);
        picture.put(x, top + 33, kDim);
    }
    for (int y = top; y <= top + 33; ++y) {
        picture.put(cx - 52, y, kDim);
        picture.put(cx + 51, y, kDim);
    }
    draw_text(picture, cx - text_width(title) / 2, top + 7, title, kYellow, kBlack);
    draw_text(picture, cx - text_width(hint) / 2, top + 20, hint, kLight);
}

// `cells` must hold kTextRows * kTextColumns characters, row after row; no terminator is needed,
// since each row is taken by length.
RgbPicture render_text_screen(const char* cells, int line_row, std::string_view line) {
    RgbPicture picture(8 * kTextColumns, 16 * kTextRows, kBlack);
    for (int row = 0; row < kTextRows; ++row)
        draw_text(picture, 0, 16 * row, std::string_view(cells + kTextColumns * row, kTextColumns),
                  kGrey, kNoShadow, 2);
    // A line_row outside the screen, such as -1, draws no extra line. The line is inked over the
    // cells without clearing them, so characters already in that row would show through.
    if (line_row >= 0 && line_row < kTextRows)
        draw_text(picture, 0, 16 * line_row, line.substr(0, kTextColumns), kYellow, kNoShadow, 2);
    return picture;
}

RgbPicture render_key_test(const Settings& settings, const bool held[kPlayerCount][kActionCount],
                           const uint32_t colours[2]) {
    RgbPicture picture(320, 200, kBox);
    auto centred = [&](int y, std::string_view text, uint32_t colour) {
        draw_text(picture, 160 - text_width(text) / 2, y, text, colour, kBlack);
    };
    centred(8, "Key test", kYellow);
    centred(22, "Hold both players' keys at once:", kDim);
    centred(32, "a key that stays dark is lost by", kDim);
    centred(42, "this keyboard (ghosting).", kDim);
    const int columns[2] = {8, 164};
    for (int p = 0; p < kPlayerCount; ++p) {
        const int x0 = columns[p];
        draw_text(picture, x0, 60, p == 0 ? "Player 1" : "Player 2", colours[p], kBlack);
        for (int a = 0; a < kActionCount; ++a) {
            // Rows are 16 apart and bars 14 high, which leaves a gap of 2; the last bar ends at
            // row 166, just above the note at 169.
            const int y = 76 + 16 * a;
            const bool on = held[p][a];
            picture.fill(x0, y - 3, x0 + 147, y + 10, on ? colours[p] : 0x1C1C2C);
            const uint32_t ink = on ? kBlack : kLight;
            draw_text(picture, x0 + 3, y, action_name(static_cast<Action>(a)), ink);
            // The first key, and "+" when there are more.
            const std::vector<PhysicalKey>& bound = settings.keys[p][a];
            std::string keys = bound.empty() ? "-" : std::string(key_name(bound[0]));
            // Cutting to 11 characters keeps the right-aligned key clear of the action's name:
            // with the "+" it is at most 96 pixels wide and starts at x0 + 48, while "right" ends
            // at x0 + 42. "NonUsBackslash" shows as "NonUsBacksl".
            if (keys.size() > 11) keys.resize(11);
            if (bound.size() > 1) keys += '+';
            draw_text(picture, x0 + 147 - 3 - text_width(keys), y, keys, on ? kBlack : kDim);
        }
    }
    // What the "+" means ("Left+": Left, and more keys for that action).
    centred(169, "Key+: that key and others", kDim);
    centred(180, "F1 or Esc: back to the title", kLight);
    return picture;
}

} // namespace cellduel::window
