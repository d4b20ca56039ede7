// cellduel-make-pictures OUTDIR
//
// Draws the game's two pictures and its icon:
//   OUTDIR/vasktitl.pcx  the title screen, whose palette the whole game keeps;
//   OUTDIR/vask2.pcx     the arena background, shown through the title's palette;
//   OUTDIR/cellduel.png  the 128 x 128 application icon.
// Everything is drawn by this program with the machine's 8 x 8 font and a fixed
// pseudo-random sequence, so every build produces the same bytes.
//
// The pictures keep clear of the palette entries that the game sets for itself
// once play starts (1..5, 100..116, 246..254), and the arena of the background
// with the ring of pixels around it is left empty, since the cell rules read
// every pixel there as a cell. Both are checked before anything is written.

#include "machine.h"
#include "pcx_writer.h"
#include "picture_files.h"
#include "png_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The palette (6-bit DAC components), shared by both pictures.

struct Rgb {
    int r, g, b;
};

// Ramps and single colours of the pictures. The game's own entries sit between
// them: 1..5 (cells, poison, mines), 100..116 (caption and label ramps, the
// explosion) and 246..254 (the black of the label erasure).
enum : uint8_t {
    kBlack = 0,
    kConsoleWhite = 15, // the colour of the console text
    kNight = 16,        // 32 entries: night-blue background, dark to light
    kSteel = 48,        // 16 entries: blue-grey metal for frames
    kLeafRamp = 64,     // 16 entries: green lettering, dark to bright
    kEmberRamp = 80,    // 16 entries: red lettering, dark to bright
    kOutline = 96,      // near-black edge around the lettering
    kShadow = 97,       // drop shadow
    kPanel = 98,        // fill of the controls panel
    kPanelEdge = 99,    // its border
    kDimGreen = 117,    // 8 entries: faint green cells of the motif
    kDimRed = 125,      // 8 entries: faint red cells of the motif
    kTextGreen = 133,
    kTextRed = 134,
    kTextLight = 135,
    kTextMid = 136,
    kTextYellow = 137,
    kKeyCap = 139,     // the face of a drawn key
    kKeyCapEdge = 140, // its rim
    kGreys = 176,      // 64 entries: plain grey ramp (spare)
    kWhite = 255,
};

constexpr int kRampNight = 32, kRampSteel = 16, kRampLetters = 16, kRampDim = 8;

bool is_game_entry(int index) {
    return (index >= 1 && index <= 5) || (index >= 100 && index <= 116) ||
           (index >= 246 && index <= 254);
}

class Palette {
  public:
    void set(int index, Rgb c) {
        dac_[3 * index] = static_cast<uint8_t>(std::clamp(c.r, 0, 63));
        dac_[3 * index + 1] = static_cast<uint8_t>(std::clamp(c.g, 0, 63));
        dac_[3 * index + 2] = static_cast<uint8_t>(std::clamp(c.b, 0, 63));
    }
    // `count` entries from `first`, evenly from `from` to `to`.
    void ramp(int first, int count, Rgb from, Rgb to) {
        for (int i = 0; i < count; ++i) {
            auto mix = [&](int a, int b) {
                return (a * (count - 1 - i) + b * i + (count - 1) / 2) / (count - 1);
            };
            set(first + i, {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)});
        }
    }
    // The same through a middle colour reached at entry `first` + `knee`.
    void ramp3(int first, int count, int knee, Rgb from, Rgb middle, Rgb to) {
        ramp(first, knee + 1, from, middle);
        ramp(first + knee, count - knee, middle, to);
    }
    const uint8_t* dac() const { return dac_.data(); }

  private:
    std::array<uint8_t, 768> dac_{};
};

Palette make_palette() {
    Palette p;
    // The sixteen colours of the PC's text modes, with the game's own cell
    // colours in 1..5 as play will show them.
    const Rgb text_colours[16] = {{0, 0, 0},    {0, 63, 5},   {63, 0, 5},   {5, 0, 63},
                                  {43, 32, 0},  {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                  {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                  {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p.set(i, text_colours[i]);

    p.ramp(kNight, kRampNight, {1, 1, 5}, {13, 8, 27});
    p.ramp(kSteel, kRampSteel, {3, 4, 9}, {44, 48, 60});
    p.ramp3(kLeafRamp, kRampLetters, 10, {0, 10, 6}, {8, 50, 16}, {46, 63, 40});
    p.ramp3(kEmberRamp, kRampLetters, 10, {18, 0, 4}, {56, 12, 8}, {63, 46, 30});
    p.set(kOutline, {0, 0, 2});
    p.set(kShadow, {1, 0, 5});
    p.set(kPanel, {2, 2, 9});
    p.set(kPanelEdge, {14, 14, 30});

    // What the game writes over the title's palette: the green and red ramps of
    // the captions and labels, and the black of the label erasure. Entry 116,
    // the bottom row of the second player's text, the game leaves alone.
    p.ramp(100, 8, {0, 13, 0}, {0, 62, 0});
    p.ramp(108, 8, {25, 0, 0}, {60, 0, 0});
    p.set(116, {63, 5, 5});
    for (int i = 246; i <= 254; ++i) p.set(i, {0, 0, 0});

    p.ramp(kDimGreen, kRampDim, {0, 5, 3}, {8, 34, 14});
    p.ramp(kDimRed, kRampDim, {6, 1, 3}, {38, 8, 12});
    p.set(kTextGreen, {36, 63, 36});
    p.set(kTextRed, {63, 38, 34});
    p.set(kTextLight, {54, 54, 60});
    p.set(kTextMid, {36, 36, 48});
    p.set(kTextYellow, {63, 57, 20});
    p.set(kKeyCap, {10, 10, 22});
    p.set(kKeyCapEdge, {24, 24, 40});
    p.ramp(kGreys, 64, {0, 0, 0}, {63, 63, 63});
    p.set(kWhite, {63, 63, 63});
    return p;
}

// ---------------------------------------------------------------------------
// Drawing.

// A small deterministic generator (xorshift32) for the pictures' texture; the
// game's own random numbers are never touched.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

  private:
    uint32_t state_;
};

// The 4 x 4 ordered-dither threshold, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

class Canvas {
  public:
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, kBlack) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* data() const { return pixels_.data(); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint8_t get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void put(int x, int y, int colour) {
        if (inside(x, y))
            pixels_[static_cast<size_t>(y) * width_ + x] = static_cast<uint8_t>(colour);
    }
    void fill(int x0, int y0, int x1, int y1, int colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, colour);
    }

  private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// One ring of a bevelled frame: the colour of its top and left sides, and of
// its bottom and right sides.
struct Ring {
    int top_left, bottom_right;
};

// Draws `rings` around the box (x0, y0)..(x1, y1), the first ring on the box's
// own edge and each further one a pixel outside the one before.
void draw_frame(Canvas& c, int x0, int y0, int x1, int y1, const std::vector<Ring>& rings) {
    for (size_t k = 0; k < rings.size(); ++k) {
        const int d = static_cast<int>(k);
        const int l = x0 - d, t = y0 - d, r = x1 + d, b = y1 + d;
        for (int x = l; x <= r; ++x) {
            c.put(x, t, rings[k].top_left);
            c.put(x, b, rings[k].bottom_right);
        }
        for (int y = t + 1; y < b; ++y) {
            c.put(l, y, rings[k].top_left);
            c.put(r, y, rings[k].bottom_right);
        }
        // The corners where light meets shade take the shade.
        c.put(r, t, rings[k].bottom_right);
        c.put(l, b, rings[k].bottom_right);
    }
}

// A one-bit picture, used for lettering and cell patterns.
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    Mask() = default;
    Mask(int w, int h) : width(w), height(h), bits(static_cast<size_t>(w) * h, 0) {}
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               bits[static_cast<size_t>(y) * width + x];
    }
    void set(int x, int y) { bits[static_cast<size_t>(y) * width + x] = 1; }
};

// Doubles a mask, rounding diagonal steps the way the EPX pixel-art scaler does.
Mask scale2x(const Mask& in) {
    Mask out(in.width * 2, in.height * 2);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const bool p = in.at(x, y), a = in.at(x, y - 1), b = in.at(x + 1, y);
            const bool c = in.at(x - 1, y), d = in.at(x, y + 1);
            const bool e[4] = {
                (c == a && c != d && a != b) ? a : p, (a == b && a != c && b != d) ? b : p,
                (d == c && d != b && c != a) ? c : p, (b == d && b != a && d != c) ? d : p};
            for (int i = 0; i < 4; ++i)
                if (e[i]) out.set(2 * x + (i & 1), 2 * y + (i >> 1));
        }
    return out;
}

Mask glyph_mask(char ch) {
    const uint8_t* glyph = pc::rom_font() + 8 * (static_cast<uint8_t>(ch) & 0x7F);
    Mask m(8, 8);
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
            if (glyph[r] & (0x80 >> col)) m.set(col, r);
    return m;
}

// Text in the 8 x 8 font at its own size, one colour, optionally with a shadow
// one pixel down and to the right.
void draw_text(Canvas& c, int x, int y, std::string_view text, int colour, int shadow = -1) {
    for (size_t i = 0; i < text.size(); ++i) {
        const Mask m = glyph_mask(text[i]);
        const int gx = x + 8 * static_cast<int>(i);
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 8; ++col)
                if (m.at(col, r)) {
                    if (shadow >= 0 && !m.at(col + 1, r + 1))
                        c.put(gx + col + 1, y + r + 1, shadow);
                    c.put(gx + col, y + r, colour);
                }
    }
}

int text_width(std::string_view text) {
    return 8 * static_cast<int>(text.size());
}

void draw_text_centred(Canvas& c, int y, std::string_view text, int colour, int shadow = -1) {
    draw_text(c, (c.width() - text_width(text)) / 2, y, text, colour, shadow);
}

// Large lettering: each glyph scaled to 32 x 32 and rounded, filled from a
// 16-entry ramp (bright at the top, with a lit upper edge and a shaded lower
// one), ringed by a dark outline and cast on a drop shadow.
void draw_big_text(Canvas& c, int x, int y, std::string_view text,
                   const std::vector<int>& ramp_of_letter) {
    constexpr int kSize = 32;
    Mask word(kSize * static_cast<int>(text.size()), kSize);
    for (size_t i = 0; i < text.size(); ++i) {
        const Mask big = scale2x(scale2x(glyph_mask(text[i])));
        for (int yy = 0; yy < kSize; ++yy)
            for (int xx = 0; xx < kSize; ++xx)
                if (big.at(xx, yy)) word.set(kSize * static_cast<int>(i) + xx, yy);
    }
    auto near_word = [&](int xx, int yy) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (word.at(xx + dx, yy + dy)) return true;
        return false;
    };
    constexpr int kShadowOffset = 3;
    for (int yy = -1; yy <= kSize; ++yy)
        for (int xx = -1; xx <= word.width; ++xx)
            if (near_word(xx, yy)) c.put(x + xx + kShadowOffset, y + yy + kShadowOffset, kShadow);
    for (int yy = -1; yy <= kSize; ++yy)
        for (int xx = -1; xx <= word.width; ++xx) {
            if (!near_word(xx, yy)) continue;
            if (!word.at(xx, yy)) {
                c.put(x + xx, y + yy, kOutline);
                continue;
            }
            int level = 15 - yy * 11 / (kSize - 1); // 15 at the top, 4 at the bottom
            if (!word.at(xx, yy - 1))
                level += 3;
            else if (!word.at(xx - 1, yy))
                level += 1;
            if (!word.at(xx, yy + 1))
                level -= 3;
            else if (!word.at(xx + 1, yy))
                level -= 1;
            const int ramp =
                ramp_of_letter[std::min<size_t>(xx / kSize, ramp_of_letter.size() - 1)];
            c.put(x + xx, y + yy, ramp + std::clamp(level, 0, 15));
        }
}

// Cell patterns, one string per row, '#' for a live cell.
using Pattern = std::vector<std::string_view>;

const Pattern kGliderSE = {".#.", "..#", "###"};
const Pattern kGliderSW = {".#.", "#..", "###"};
const Pattern kGliderNE = {"###", "..#", ".#."};
const Pattern kGliderNW = {"###", "#..", ".#."};
const Pattern kSpaceshipE = {"#..#.", "....#", "#...#", ".####"};
const Pattern kSpaceshipW = {".#..#", "#....", "#...#", "####."};
const Pattern kBlinker = {"###"};
const Pattern kBlock = {"##", "##"};
const Pattern kBeehive = {".##.", "#..#", ".##."};
const Pattern kToad = {".###", "###."};

// Draws a pattern with its top-left cell at (x, y), each cell a `size` square
// on a pitch of `size` + 1, in `colour` with a lighter top-left pixel.
void draw_pattern(Canvas& c, int x, int y, const Pattern& pattern, int size, int colour,
                  int light) {
    for (size_t row = 0; row < pattern.size(); ++row)
        for (size_t col = 0; col < pattern[row].size(); ++col) {
            if (pattern[row][col] != '#') continue;
            const int cx = x + static_cast<int>(col) * (size + 1);
            const int cy = y + static_cast<int>(row) * (size + 1);
            c.fill(cx, cy, cx + size - 1, cy + size - 1, colour);
            c.put(cx, cy, light);
        }
}

// ---------------------------------------------------------------------------
// The title picture.

void draw_title_background(Canvas& c) {
    // Night blue, lighter towards the bottom, dithered so that the bands blend,
    // with the faint lines of a cell grid every eight pixels.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const int scaled = y * (kRampNight - 9) * 16 / (c.height() - 1);
            int level = (scaled + kBayer[y & 3][x & 3]) / 16;
            if (x % 8 == 7 || y % 8 == 7) level += 2;
            c.put(x, y, kNight + std::clamp(level, 0, kRampNight - 1));
        }
    // A scatter of faint cells, as if the dish were already growing.
    Noise noise(0x5EED1234u);
    for (int i = 0; i < 60; ++i) {
        const int gx = noise.below(40), gy = noise.below(25);
        const bool green = gx < 20;
        const int shade = noise.below(3);
        const int base = green ? kDimGreen : kDimRed;
        c.fill(8 * gx + 1, 8 * gy + 1, 8 * gx + 5, 8 * gy + 5, base + shade);
    }
}

void draw_key_cap(Canvas& c, int x, int y, std::string_view label) {
    const int w = text_width(label) + 5;
    c.fill(x, y, x + w - 1, y + 11, kKeyCap);
    draw_frame(c, x, y, x + w - 1, y + 11, {{kKeyCapEdge, kOutline}});
    draw_text(c, x + 3, y + 2, label, kTextLight);
}

Canvas make_title() {
    Canvas c(pc::kScreenWidth, pc::kScreenHeight);
    draw_title_background(c);

    // Gliders of both players closing in from the corners.
    draw_pattern(c, 12, 12, kGliderSE, 3, kDimGreen + 6, kDimGreen + 7);
    draw_pattern(c, 296, 12, kGliderSW, 3, kDimRed + 6, kDimRed + 7);
    draw_pattern(c, 12, 176, kGliderNE, 3, kDimGreen + 6, kDimGreen + 7);
    draw_pattern(c, 296, 176, kGliderNW, 3, kDimRed + 6, kDimRed + 7);

    // The name: "cell" in the first player's green, "duel" in the second's red.
    const std::vector<int> ramps = {kLeafRamp,  kLeafRamp,  kLeafRamp,  kLeafRamp,
                                    kEmberRamp, kEmberRamp, kEmberRamp, kEmberRamp};
    draw_big_text(c, 32, 14, "cellduel", ramps);
    draw_text_centred(c, 54, "a duel of living cells", kTextMid, kShadow);

    // The controls, in a panel.
    const int px0 = 14, py0 = 70, px1 = 305, py1 = 134;
    c.fill(px0, py0, px1, py1, kPanel);
    draw_frame(c, px0, py0, px1, py1, {{kPanelEdge, kPanelEdge}, {kOutline, kOutline}});
    const int col_action = 26, col_p1 = 110, col_p2 = 230;
    draw_text(c, col_p1, 76, "PLAYER 1", kTextGreen, kOutline);
    draw_text(c, col_p2, 76, "PLAYER 2", kTextRed, kOutline);
    for (int x = px0 + 6; x <= px1 - 6; ++x) c.put(x, 87, kPanelEdge);
    struct Line {
        const char* action;
        const char* first;
        const char* second;
    };
    const Line lines[] = {{"Move", "Arrow keys", "A D W X"},
                          {"Step tool", "Keypad 5 or /", "S"},
                          {"Use tool", "Enter", "Ctrl"}};
    int y = 93;
    for (const Line& line : lines) {
        draw_text(c, col_action, y, line.action, kTextMid);
        draw_text(c, col_p1, y, line.first, kTextLight);
        draw_text(c, col_p2, y, line.second, kTextLight);
        y += 13;
    }

    draw_text_centred(c, 138, "Esc ends the game, P pauses", kTextMid, kShadow);
    // The window's own keys: the key test, and the steady colours for players
    // who mind the pulsing.
    draw_text_centred(c, 148, "F1 key test   F4 calm colours", kTextMid, kShadow);
    // For one player alone: the computer takes a side from the command line.
    draw_text_centred(c, 158, "Alone? Play the computer: --p2 cpu", kTextMid, kShadow);

    // The call to play, on a key cap.
    const std::string_view before = "Press ", key = "SPACE", after = " to start";
    const int total = text_width(before) + text_width(key) + 8 + text_width(after);
    int x = (c.width() - total) / 2;
    const int ty = 172;
    draw_text(c, x, ty, before, kTextYellow, kShadow);
    x += text_width(before);
    draw_key_cap(c, x, ty - 3, key);
    x += text_width(key) + 8;
    draw_text(c, x, ty, after, kTextYellow, kShadow);

    // The frame round the screen.
    const int S = kSteel;
    draw_frame(c, 3, 3, c.width() - 4, c.height() - 4,
               {{kOutline, kOutline}, {S + 4, S + 12}, {S + 9, S + 6}, {S + 14, S + 3}});
    return c;
}

// ---------------------------------------------------------------------------
// The arena background.

// The arena and the ring of pixels around it that the cell rules read.
constexpr int kArenaLeft = 90, kArenaTop = 30, kArenaRight = 229, kArenaBottom = 169;
constexpr int kRingLeft = kArenaLeft - 1, kRingTop = kArenaTop - 1;
constexpr int kRingRight = kArenaRight + 1, kRingBottom = kArenaBottom + 1;

// Rows 0..23 carry the captions, labels and stock bars, and rows 24..31 of the
// left columns the time; all of it reads best on plain black. The status
// panel's label erasure leaves black letter shapes behind, which only black
// hides.
constexpr int kTextRows = 24;
constexpr int kTimeRows = 32, kTimeColumns = 80;

// Where the surround's texture begins, rising out of black below the text.
constexpr int kSurroundTop = 34;

// A rounded inset panel: a dark face with a faint cell grid and a two-tone rim.
void draw_plaque(Canvas& c, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const bool corner = (x == x0 || x == x1) && (y == y0 || y == y1);
            if (corner) continue;
            const bool rim = x == x0 || x == x1 || y == y0 || y == y1;
            const bool lit = x == x1 || y == y1; // the lower and right rims catch the light
            int colour = kNight + 1;
            if (rim)
                colour = lit ? kNight + 10 : kOutline;
            else if ((x - x0) % 6 == 0 || (y - y0) % 6 == 0)
                colour = kNight + 4;
            c.put(x, y, colour);
        }
}

// Places a pattern on a plaque's cell grid (6-pixel pitch from the plaque's
// corner), each cell a 5 x 5 square.
void draw_colony(Canvas& c, int plaque_x, int plaque_y, int gx, int gy, const Pattern& pattern,
                 int colour) {
    draw_pattern(c, plaque_x + 1 + 6 * gx, plaque_y + 1 + 6 * gy, pattern, 5, colour, colour + 1);
}

void draw_arena_surround(Canvas& c) {
    for (int y = kSurroundTop; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (x >= kRingLeft && x <= kRingRight && y >= kRingTop && y <= kRingBottom) continue;
            const int rise = std::min(16, y - kSurroundTop) * (2 + 3 * y / c.height());
            const int level = (rise + kBayer[y & 3][x & 3]) / 16;
            if (level > 0) c.put(x, y, kNight + level);
        }
    // One panel on each side of the dish, each with a few faint colonies of its
    // player: green on the left, red on the right.
    const int top = 42, bottom = 42 + 6 * 24;
    const int left = 7, right = 240;
    const int width = 6 * 12;
    draw_plaque(c, left, top, left + width, bottom);
    draw_plaque(c, right, top, right + width, bottom);
    const int g = kDimGreen + 3, r = kDimRed + 3;
    draw_colony(c, left, top, 1, 1, kGliderSE, g);
    draw_colony(c, left, top, 7, 4, kBlock, g);
    draw_colony(c, left, top, 2, 8, kBeehive, g);
    draw_colony(c, left, top, 6, 12, kBlinker, g);
    draw_colony(c, left, top, 1, 15, kToad, g);
    draw_colony(c, left, top, 5, 19, kSpaceshipE, g);
    draw_colony(c, right, top, 8, 1, kGliderSW, r);
    draw_colony(c, right, top, 2, 5, kBeehive, r);
    draw_colony(c, right, top, 8, 9, kBlock, r);
    draw_colony(c, right, top, 3, 12, kToad, r);
    draw_colony(c, right, top, 8, 15, kBlinker, r);
    draw_colony(c, right, top, 2, 19, kSpaceshipW, r);
}

Canvas make_arena() {
    Canvas c(pc::kScreenWidth, pc::kScreenHeight);
    draw_arena_surround(c);
    // The dish's rim, sunk towards the arena: a dark outer edge, a lit lip,
    // then an inner bevel falling into the arena. Its first ring sits just
    // outside the cells' ring, at column 88 and row 28.
    const int S = kSteel;
    const std::vector<Ring> rings = {
        {S + 1, S + 5}, {S + 2, S + 7}, {S + 5, S + 4}, {S + 8, S + 3}, {kOutline, kOutline}};
    draw_frame(c, kRingLeft - 1, kRingTop - 1, kRingRight + 1, kRingBottom + 1, rings);
    // A soft shadow under the rim on the lower and right sides.
    const int n = static_cast<int>(rings.size());
    const int ox0 = kRingLeft - n, oy0 = kRingTop - n, ox1 = kRingRight + n, oy1 = kRingBottom + n;
    for (int x = ox0 + 2; x <= ox1 + 1; ++x) c.put(x, oy1 + 1, kShadow);
    for (int y = oy0 + 2; y <= oy1 + 1; ++y) c.put(ox1 + 1, y, kShadow);
    return c;
}

// ---------------------------------------------------------------------------
// The icon: a dish with a green glider and a red one about to meet.

constexpr int kIconSize = 128;

Canvas make_icon() {
    Canvas c(kIconSize, kIconSize);
    // Cells of 13 pixels on a pitch of 14, in a grid whose lines run at 7 + 14k.
    constexpr int kPitch = 14, kOrigin = 7;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const int scaled = (x + y) * 12 * 16 / (2 * kIconSize - 2);
            int level = 2 + (scaled + kBayer[y & 3][x & 3]) / 16;
            if ((x - kOrigin) % kPitch == 0 || (y - kOrigin) % kPitch == 0) level += 4;
            c.put(x, y, kNight + level);
        }
    auto cell = [&](int gx, int gy, int ramp) {
        const int x0 = kOrigin + kPitch * gx + 1, y0 = kOrigin + kPitch * gy + 1;
        for (int y = 0; y < kPitch - 1; ++y)
            for (int x = 0; x < kPitch - 1; ++x) {
                int level = 13 - (x + y) / 3;
                if (x == 0 || y == 0) level = 15;
                if (x == kPitch - 2 || y == kPitch - 2) level = 2;
                c.put(x0 + x, y0 + y, ramp + std::clamp(level, 0, 15));
            }
    };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (kGliderSE[row][col] == '#') cell(col, row, kLeafRamp);
            if (kGliderNW[row][col] == '#') cell(5 + col, 5 + row, kEmberRamp);
        }
    const int S = kSteel;
    draw_frame(c, 5, 5, kIconSize - 6, kIconSize - 6,
               {{kOutline, kOutline},
                {S + 3, S + 11},
                {S + 7, S + 8},
                {S + 13, S + 4},
                {S + 9, S + 2},
                {kOutline, kOutline}});
    return c;
}

// ---------------------------------------------------------------------------
// Checks and output.

// The game draws its console text in colour 15 on colour 0 over the pictures.
std::string check_palette(const Palette& palette) {
    const uint8_t* black = palette.dac() + 3 * kBlack;
    const uint8_t* white = palette.dac() + 3 * kConsoleWhite;
    if (black[0] || black[1] || black[2]) return "palette entry 0 is not black";
    if (std::min({white[0], white[1], white[2]}) < 56)
        return "palette entry 15 is too dark for the console text";
    return {};
}

// Returns an empty string when the picture is fit for the game, else what is wrong.
std::string check_picture(const Canvas& c, bool is_arena) {
    char what[96];
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const int v = c.get(x, y);
            if (is_game_entry(v)) {
                std::snprintf(what, sizeof what, "pixel (%d, %d) uses the game's palette entry %d",
                              x, y, v);
                return what;
            }
            if (!is_arena || v == 0) continue;
            const bool in_ring =
                x >= kRingLeft && x <= kRingRight && y >= kRingTop && y <= kRingBottom;
            const bool in_text = y < kTextRows || (y < kTimeRows && x < kTimeColumns);
            if (in_ring || in_text) {
                std::snprintf(what, sizeof what, "pixel (%d, %d) is %d, not empty", x, y, v);
                return what;
            }
        }
    return {};
}

bool fail(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "cellduel-make-pictures: %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool write_pictures(const std::string& dir) {
    const Palette palette = make_palette();
    uint8_t file_palette[768];
    cellduel_tools::dac_to_pcx_palette(palette.dac(), file_palette);
    uint8_t png_palette[768];
    pc::dac_to_rgb(palette.dac(), png_palette);

    const std::string title_path = dir + "/" + cellduel::kTitlePicture;
    const std::string arena_path = dir + "/" + cellduel::kArenaPicture;
    const std::string icon_path = dir + "/cellduel.png";
    const Canvas title = make_title();
    const Canvas arena = make_arena();
    const Canvas icon = make_icon();

    std::string error = check_palette(palette);
    if (error.empty()) error = check_picture(title, false);
    if (!error.empty()) return fail(title_path, error);
    error = check_picture(arena, true);
    if (!error.empty()) return fail(arena_path, error);

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(dir, ec.message());
    if (!cellduel_tools::write_pcx(title_path, title.data(), file_palette, error))
        return fail(title_path, error);
    if (!cellduel_tools::write_pcx(arena_path, arena.data(), file_palette, error))
        return fail(arena_path, error);
    if (!pc::write_indexed_png(icon_path, icon.width(), icon.height(), icon.data(), png_palette,
                               error))
        return fail(icon_path, error);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cellduel-make-pictures OUTDIR\n");
        return 1;
    }
    return write_pictures(argv[1]) ? 0 : 1;
}
