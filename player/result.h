// The end of a game, worth a look: the final arena, both players' counts and
// a chart of each player's cells over the whole game (the tallies that every
// generation counts), with what the player may do next. Pure drawing onto RGB
// pictures, and a PNG of the chart; nothing here reaches the game.
#pragma once

#include "overlay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cellduel::window {

// Each player's cells, frame by frame: the tallies of each generation.
struct CellChart {
    std::vector<uint16_t> cells[2];
    int fps = 35; // frames a second, for the time axis

    void add(uint16_t player1, uint16_t player2) {
        cells[0].push_back(player1);
        cells[1].push_back(player2);
    }
    size_t frames() const { return cells[0].size(); }
};

// A line chart of `chart`, `width` x `height` (at least 64 x 48; smaller is
// drawn at that size): time along, cells up, one line a player in `colours`.
RgbPicture render_chart(const CellChart& chart, int width, int height, const uint32_t colours[2]);

// What the result screen shows.
struct ResultView {
    // The final arena, 140 x 140 palette indices (empty: none to show), and
    // the DAC of its last frame (6-bit components).
    std::vector<uint8_t> arena;
    uint8_t dac[768] = {};
    unsigned tally[2] = {}; // the last generation's cells of players 1 and 2
    CellChart chart;
    std::string opponent; // who plays player 2 in the next game ("a person", "level 3")
    // False where no game follows (a demo's): the keys line then says how to leave.
    bool next_game = true;
    // What leaving it does when no game follows ("close", "back to the demo").
    std::string leave = "close";
    // Up to two short lines above the keys where no game follows (a network
    // game's side and how it ended); each cut at 39 characters.
    std::vector<std::string> notes;
};

// Takes the final arena and its DAC from a game's 320 x 200 frame buffer.
void set_final_arena(ResultView& view, const uint8_t* frame_buffer, const uint8_t* dac);

// The headline: "Player 1 wins", "Player 2 wins", or "A draw" for equal counts
// (0 - 0 included, where the game's own lines name player 1).
std::string result_headline(const unsigned tally[2]);

// The result screen, 320 x 200: the headline, the final arena, the counts,
// the chart and the keys (Space plays again, O changes player 2, Esc quits).
// The arena shows through `shown_dac` (the view's DAC as the window shows it,
// calm or colour-blind; null: the view's own).
RgbPicture render_result(const ResultView& view, const uint32_t colours[2],
                         const uint8_t* shown_dac = nullptr);

// Writes `picture` as a PNG (its colours as an indexed palette; a picture of
// more than 256 colours keeps the first 256 and maps the rest to the nearest).
bool write_rgb_png(const std::string& path, const RgbPicture& picture, std::string& error);

} // namespace cellduel::window
