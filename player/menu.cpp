/*
 * Runs the title menu as a small state machine: key() moves the selection or level and reports a
 * choice, and draw() paints the current state without changing it. Acting on a choice is left to
 * the caller. The selection and level pass between runs as text through state_text() and
 * read_state().
 */
#include "menu.h"

#include <algorithm>
#include <sstream>

namespace cellduel::window {
namespace {

constexpr uint32_t kBox = 0x10101C, kEdge = 0x5A5A78, kText = 0xE8E8F0, kDim = 0x9090A8;

std::string entry_text(TitleMenu::Entry entry, int level) {
    switch (entry) {
    case TitleMenu::Entry::two_players:
        return "Two players";
    case TitleMenu::Entry::computer:
        return "Play the computer: level " + std::to_string(level);
    case TitleMenu::Entry::watch:
        return "Watch the computer play";
    case TitleMenu::Entry::key_test:
        return "Key test";
    case TitleMenu::Entry::quit:
        return "Quit";
    }
    return "";
}

} // namespace

// A high below low is raised to low, since std::clamp needs ordered bounds: (3, 1) becomes 3 to 3.
// The current level is then pulled into the new range.
void TitleMenu::set_level_range(int low, int high) {
    low_ = low;
    high_ = std::max(low, high);
    level_ = std::clamp(level_, low_, high_);
}

TitleMenu::Choice TitleMenu::key(Key key) {
    Choice c;
    switch (key) {
    case Key::up:
        // Adding kEntries - 1 steps back without going negative: from 0, (0 + 4) % 5 wraps to 4.
        selected_ = (selected_ + kEntries - 1) % kEntries;
        break;
    case Key::down:
        selected_ = (selected_ + 1) % kEntries;
        break;
    case Key::left:
    case Key::right:
        if (selected() == Entry::computer)
            level_ = std::clamp(level_ + (key == Key::right ? 1 : -1), low_, high_);
        break;
    // Leaves open_ as it is; only Key::back closes the menu here.
    case Key::choose:
        c.chosen = true;
        c.entry = selected();
        c.level = level_;
        break;
    case Key::back:
        open_ = false;
        break;
    }
    return c;
}

void TitleMenu::draw(RgbPicture& p, uint32_t accent) const {
    if (!open_) return;
    const int x0 = 52, x1 = 267, y0 = 128, y1 = 196;
    p.fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, kEdge);
    p.fill(x0, y0, x1, y1, kBox);
    for (int i = 0; i < kEntries; ++i) {
        const int y = y0 + 4 + 11 * i;
        const bool on = i == selected_;
        // The bar is 11 rows high, the same as the entry spacing, so neighbouring bars would touch
        // but not overlap.
        if (on) p.fill(x0 + 2, y - 2, x1 - 2, y + 8, accent);
        const std::string text = entry_text(static_cast<Entry>(i), level_) +
                                 (on && static_cast<Entry>(i) == Entry::computer ? " <>" : "");
        draw_text(p, x0 + 8, y, text, on ? 0x000000 : kText);
    }
    draw_text(p, x0 + 8, y0 + 4 + 11 * kEntries + 1, "Enter chooses, Esc closes", kDim);
}

std::string TitleMenu::state_text() const {
    return "# cellduel: the title menu's last choice (written by cellduel)\nentry " +
           std::to_string(selected_) + "\nlevel " + std::to_string(level_) + "\n";
}

// Clamps the level to the range in force now, so set_level_range should come first: "level 7" read
// under 1 to 5 stays 5 even if the range grows later.
void TitleMenu::read_state(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    int value = 0;
    while (in >> word) {
        if (word[0] == '#') {
            std::getline(in, word);
            continue;
        }
        // A value that is missing, not a number or too large for int ends the reading; what was
        // read before it stays.
        if (!(in >> value)) break;
        if (word == "entry" && value >= 0 && value < kEntries) selected_ = value;
        if (word == "level") level_ = std::clamp(value, low_, high_);
    }
}

} // namespace cellduel::window
