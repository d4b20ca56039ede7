/*
 * Recolours a copy of the 768-byte DAC for display and works out the size and position of the
 * scaled picture. The order inside the recolouring matters: the calm step edits the copy first,
 * and the colour-blind step takes its brightness for colours 1..3 from that edited copy. Nothing
 * is kept between calls.
 */
#include "display.h"
#include "machine.h"

#include <algorithm>
#include <cstring>

namespace cellduel::window {
namespace {

struct Rgb {
    int r, g, b;
};

// Okabe and Ito's colours for every kind of colour vision, in 6-bit components.
constexpr Rgb kSkyBlue = {21, 45, 58};
constexpr Rgb kOrange = {58, 40, 0};
constexpr Rgb kReddishPurple = {51, 30, 42};
constexpr Rgb kYellow = {60, 57, 16};

// Multiplies before dividing, so only the final fraction is lost: sky blue's 58 at level 47 of 63
// gives 2726 / 63 = 43.
void put(uint8_t* entry, Rgb c, int level, int full) {
    entry[0] = static_cast<uint8_t>(c.r * level / full);
    entry[1] = static_cast<uint8_t>(c.g * level / full);
    entry[2] = static_cast<uint8_t>(c.b * level / full);
}

bool pulsing(int value) {
    return value >= 30 && value <= 63;
}

} // namespace

void display_dac(const uint8_t* dac, const ColourSettings& settings, uint8_t* shown) {
    std::memcpy(shown, dac, 768);
    // Colour c pulses component c - 1: green of 1, red of 2, blue of 3.
    constexpr int kPulsing[4] = {0, 1, 0, 2};
    if (settings.calm)
        for (int c = 1; c <= 3; ++c) {
            uint8_t& v = shown[3 * c + kPulsing[c]];
            if (pulsing(v & 63)) v = kCalmLevel;
        }
    if (!settings.colour_blind) return;
    const Rgb players[4] = {{}, kSkyBlue, kOrange, kReddishPurple};
    for (int c = 1; c <= 3; ++c) {
        // Must be read before put() overwrites the entry. Reading shown rather than dac lets a
        // calmed component arrive here as 47; the floor of 30 keeps darker values from fading the
        // player's colour out.
        const int level = shown[3 * c + kPulsing[c]] & 63;
        put(shown + 3 * c, players[c], std::max(level, 30), 63);
    }
    put(shown + 3 * 4, kYellow, 63, 63);
    for (int c = 100; c <= 107; ++c) put(shown + 3 * c, kSkyBlue, dac[3 * c + 1] & 63, 62);
    for (int c = 108; c <= 115; ++c) put(shown + 3 * c, kOrange, dac[3 * c] & 63, 60);
    // The title's and the side panels' greens and reds (the pictures' own
    // entries: the lettering ramps 64..95, the panels' faint colonies 117..132,
    // the controls' player names 133 and 134), as bright as they were.
    auto brightness = [&](int c) {
        return std::max({dac[3 * c] & 63, dac[3 * c + 1] & 63, dac[3 * c + 2] & 63});
    };
    for (int c = 64; c <= 79; ++c) put(shown + 3 * c, kSkyBlue, brightness(c), 63);
    for (int c = 80; c <= 95; ++c) put(shown + 3 * c, kOrange, brightness(c), 63);
    for (int c = 117; c <= 124; ++c) put(shown + 3 * c, kSkyBlue, brightness(c), 63);
    for (int c = 125; c <= 132; ++c) put(shown + 3 * c, kOrange, brightness(c), 63);
    put(shown + 3 * 133, kSkyBlue, brightness(133), 63);
    put(shown + 3 * 134, kOrange, brightness(134), 63);
}

uint32_t player_colour(int player, bool colour_blind) {
    const Rgb c = colour_blind ? (player == 0 ? kSkyBlue : kOrange)
                               : (player == 0 ? Rgb{8, 63, 12} : Rgb{63, 12, 12});
    auto eight = [](int v) { return uint32_t{pc::dac_to_8bit(static_cast<uint8_t>(v))}; };
    return eight(c.r) << 16 | eight(c.g) << 8 | eight(c.b);
}

Placement place_picture(int out_w, int out_h, bool aspect) {
    constexpr int kWidth = 320, kHeight = 200;
    Placement p;
    for (int sx = 1; sx <= 64; ++sx) {
        const int sy = aspect ? aspect_rows(sx) : sx;
        // Size 1 is accepted untested, and sizes only grow, so the first one that overflows ends
        // the search. With aspect, 1920 x 1080 rejects 5 x 6 (1600 x 1200) and keeps 4 x 5, placed
        // at 320, 40.
        if (sx > 1 && (kWidth * sx > out_w || kHeight * sy > out_h)) break;
        p.sx = sx;
        p.sy = sy;
    }
    p.w = kWidth * p.sx;
    p.h = kHeight * p.sy;
    // Negative when the output is smaller than the picture, which crops both sides equally.
    p.x = (out_w - p.w) / 2;
    p.y = (out_h - p.h) / 2;
    return p;
}

} // namespace cellduel::window
