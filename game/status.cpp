#include "status.h"

#include "game.h"
#include "text.h"

namespace cellduel {

void draw_status(Game& game, uint8_t* screen) {
    for (int slot = 0; slot < 2; ++slot) {
        Player& p = game.players[slot];
        const auto label_row = static_cast<int16_t>(8 + 8 * slot);
        const auto colour = static_cast<uint8_t>(106 + 8 * slot);

        // The cursor may stand one column right of the arena or one row below it.
        if (p.x > 230) p.x = 230;
        if (p.x < 90) p.x = 90;
        if (p.y > 170) p.y = 170;
        if (p.y < 30) p.y = 30;
        p.tool = static_cast<int16_t>(p.tool % 4);

        // Overdrawing every label in the black entries 247..254 erases the last
        // one without clearing a rectangle over the background.
        for (const char* label : tool_labels) draw_text(game, 136, label_row, 246, label);
        draw_text(game, 136, label_row, static_cast<int16_t>(100 + 8 * slot), tool_labels[p.tool]);

        const auto length = static_cast<int16_t>(p.stock[p.tool] * 20 / tool_initial_stock[p.tool]);
        uint8_t* bar = screen + (12 + 8 * slot) * 320 + 280;
        for (int i = 0; i < length; ++i) bar[i] = colour;
        screen[p.y * 320 + p.x] = colour;
    }
}

} // namespace cellduel
