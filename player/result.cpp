/*
 * Draws the result screen: headline, final arena, counts, and a chart of both players' cells over
 * time. set_final_arena copies the arena and its colours into a ResultView, and has to run before
 * render_result for the framed square to show anything but black. render_result builds a new
 * picture on each call and pastes in the one made by render_chart. Nothing is kept between calls.
 */
#include "result.h"

#include <algorithm>
#include <cstdio>

namespace cellduel::window {
namespace {

constexpr uint32_t kBackground = 0x0C0C16;
constexpr uint32_t kPlot = 0x161624;
constexpr uint32_t kAxis = 0x8888A0;
constexpr uint32_t kGrid = 0x262638;
constexpr uint32_t kText = 0xE8E8F0;
constexpr uint32_t kDim = 0x9090A8;
constexpr uint32_t kYellow = 0xFFE450;

int text_width(const std::string& text) {
    return 8 * static_cast<int>(text.size());
}

// A line from (x0, y0) to (x1, y1), two pixels thick downwards.
void line(RgbPicture& p, int x0, int y0, int x1, int y1, uint32_t colour) {
    // One step for each pixel along the longer axis leaves no gaps: (0, 0) to (4, 2) takes 4 steps
    // with y at 0, 0, 1, 1, 2. Equal ends give 0 steps, and the tests below then avoid a division
    // by zero.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = steps ? x0 + (x1 - x0) * i / steps : x0;
        const int y = steps ? y0 + (y1 - y0) * i / steps : y0;
        p.put(x, y, colour);
        p.put(x, y + 1, colour);
    }
}

// A round number of cells for the top of the chart, at least `most`.
int chart_top(int most) {
    // Takes the first step that reaches `most` within four multiples, then rounds up to a multiple
    // of it. For 130, steps 10 and 20 reach just 40 and 80, so 50 is used and the top is 150.
    for (int step : {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000})
        if (most <= step * 4) return (most + step - 1) / step * step;
    return std::max(most, 1);
}

} // namespace

RgbPicture render_chart(const CellChart& chart, int width, int height, const uint32_t colours[2]) {
    // Small sizes are raised, so the picture can be larger than asked for. At width 64 a
    // five-digit scale puts left at 44 and right at 60, which still leaves 16 columns to plot.
    width = std::max(width, 64);
    height = std::max(height, 48);
    RgbPicture p(width, height, kBackground);
    // The plot: left of it the cell scale, under it the time.
    int most = 0;
    for (const auto& cells : chart.cells)
        for (uint16_t c : cells) most = std::max<int>(most, c);
    // With no cells chart_top gives 0; the floor of 10 keeps the division by top below valid.
    const int top = std::max(chart_top(most), 10);
    const std::string top_text = std::to_string(top);
    const int left = text_width(top_text) + 4, right = width - 4, upper = 12, lower = height - 12;
    p.fill(left, upper, right, lower, kPlot);
    for (int k = 1; k < 4; ++k) {
        const int y = lower - (lower - upper) * k / 4;
        for (int x = left; x <= right; x += 2) p.put(x, y, kGrid);
    }
    for (int y = upper; y <= lower; ++y) p.put(left, y, kAxis);
    for (int x = left; x <= right; ++x) p.put(x, lower, kAxis);
    draw_text(p, 1, upper - 3, top_text, kDim);
    draw_text(p, left - 10, lower - 7, "0", kDim);
    draw_text(p, left, 2, "cells", kDim);
    const size_t frames = chart.frames();
    const int fps = chart.fps > 0 ? chart.fps : 35;
    // Adding half of fps rounds to the nearest second: 100 frames at 35 give 117 / 35 = 3.
    const std::string seconds =
        std::to_string((frames + static_cast<size_t>(fps) / 2) / fps) + " s";
    draw_text(p, right - text_width(seconds), lower + 3, seconds, kDim);
    draw_text(p, left, lower + 3, "0 s", kDim);
    if (frames == 0) return p;
    // Each column of the plot shows the frames that fall in it (their largest
    // count, so a short peak shows), one line a player, player 2 drawn first.
    const int columns = right - left;
    for (int side = 1; side >= 0; --side) {
        int last_x = -1, last_y = 0;
        for (int c = 0; c < columns; ++c) {
            // With 600 frames and 120 columns, column 0 covers frames 0 to 4. With 60 frames its
            // range comes out empty and is widened to one frame, so columns 0 and 1 both show
            // frame 0.
            const size_t from = frames * static_cast<size_t>(c) / static_cast<size_t>(columns);
            size_t to = frames * static_cast<size_t>(c + 1) / static_cast<size_t>(columns);
            if (to <= from) {
                if (frames >= static_cast<size_t>(columns)) continue;
                to = from + 1;
            }
            int value = 0;
            for (size_t f = from; f < to && f < frames; ++f)
                value = std::max<int>(value, chart.cells[side][f]);
            const int x = left + 1 + c;
            // A count of 0 lies one row above the axis and a count of top one row below the plot's
            // upper edge: at height 112 these are rows 99 and 13.
            const int y = lower - 1 - (lower - upper - 2) * value / top;
            if (last_x >= 0)
                line(p, last_x, last_y, x, y, colours[side]);
            else
                p.put(x, y, colours[side]);
            last_x = x;
            last_y = y;
        }
    }
    return p;
}

void set_final_arena(ResultView& view, const uint8_t* frame_buffer, const uint8_t* dac) {
    view.arena.resize(140 * 140);
    // The arena is the 140 x 140 square starting at column 90, row 30 of a 320-pixel-wide buffer,
    // so its first byte is at 30 * 320 + 90 = 9690.
    for (size_t y = 0; y < 140; ++y)
        std::copy_n(frame_buffer + (30 + y) * 320 + 90, 140, view.arena.begin() + y * 140);
    // sizeof gives the entry count because dac is an array of bytes inside the view; for a pointer
    // it would give the pointer's size.
    std::copy_n(dac, sizeof view.dac, view.dac);
}

std::string result_headline(const unsigned tally[2]) {
    if (tally[0] == tally[1]) return "A draw";
    return tally[0] > tally[1] ? "Player 1 wins" : "Player 2 wins";
}

RgbPicture render_result(const ResultView& view, const uint32_t colours[2],
                         const uint8_t* shown_dac) {
    // A DAC passed in recolours the arena alone; the chart and the counts use `colours`. Null
    // falls back to the one stored with the arena.
    const uint8_t* dac = shown_dac ? shown_dac : view.dac;
    RgbPicture p(320, 200, kBackground);
    const std::string headline = result_headline(view.tally);
    draw_text(p, (320 - text_width(headline)) / 2, 4, headline, kYellow, 0x000000, 2);
    // The final arena, framed.
    const int ax = 8, ay = 28;
    p.fill(ax - 2, ay - 2, ax + 141, ay + 141, 0x303048);
    p.fill(ax - 1, ay - 1, ax + 140, ay + 140, 0x000000);
    // An arena of another size, such as the empty one of an unset view, is skipped and leaves the
    // square black.
    if (view.arena.size() == 140 * 140)
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 140; ++x) {
                const uint8_t* c = dac + 3 * view.arena[static_cast<size_t>(y * 140 + x)];
                // Spreads 6 bits over 8 by repeating the top two bits at the bottom, so 63 becomes
                // 255 rather than 252, and 32 becomes 130.
                auto eight = [](uint8_t v) {
                    return static_cast<uint32_t>((v & 63) << 2 | (v & 63) >> 4);
                };
                p.put(ax + x, ay + y, eight(c[0]) << 16 | eight(c[1]) << 8 | eight(c[2]));
            }
    // The counts and the chart beside it.
    const int cx = 160;
    for (int i = 0; i < 2; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, "Player %d: %u cells", i + 1, view.tally[i]);
        draw_text(p, cx, 28 + 12 * i, text, colours[i], 0x000000);
    }
    // At 152 x 112 the chart ends at x = 311 and y = 167, clear of the text lines that start at
    // 170.
    const RgbPicture chart = render_chart(view.chart, 152, 112, colours);
    for (int y = 0; y < chart.height; ++y)
        for (int x = 0; x < chart.width; ++x) p.put(cx + x, 56 + y, chart.at(x, y));
    // What comes next.
    if (view.next_game) {
        draw_text(p, 8, 174, "Next, player 2: " + view.opponent, kDim);
        draw_text(p, 4, 188, "Space: play again  O: change  Esc: quit", kText);
    } else {
        // Two notes fit, at y = 170 and 179, above the line at 188. Cutting to 39 characters ends
        // them at x = 4 + 312 = 316, inside the picture.
        for (size_t i = 0; i < view.notes.size() && i < 2; ++i)
            draw_text(p, 4, 170 + 9 * static_cast<int>(i), view.notes[i].substr(0, 39), kDim);
        draw_text(p, 8, 188, "Space or Esc: " + view.leave, kText);
    }
    return p;
}

} // namespace cellduel::window
