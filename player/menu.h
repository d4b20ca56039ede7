// The title's menu, drawn over the title in the window (never into the
// machine's screen): two players, one against the computer at a level,
// watching the computer play itself, the key test, quitting. It opens with
// Enter or an arrow key at the title; Space still starts a two-player game at
// once, as the title always did. What was chosen last is kept between runs.
#pragma once

#include "overlay.h"

#include <string>
#include <vector>

namespace cellduel::window {

class TitleMenu {
  public:
    enum class Entry { two_players, computer, watch, key_test, quit };
    enum class Key { up, down, left, right, choose, back };
    static constexpr int kEntries = 5;

    // What a key asks for: nothing more (the menu moved), or an entry chosen.
    struct Choice {
        bool chosen = false;
        Entry entry = Entry::two_players;
        int level = 1; // the computer's, for Entry::computer
    };

    bool open() const { return open_; }
    void set_open(bool open) { open_ = open; }
    Choice key(Key key);

    Entry selected() const { return static_cast<Entry>(selected_); }
    int level() const { return level_; }
    void set_level_range(int low, int high);

    // The menu over a 320 x 200 picture, in `accent` (player 2's colour).
    void draw(RgbPicture& picture, uint32_t accent) const;

    // The state kept between runs: "entry N" and "level N" lines.
    std::string state_text() const;
    void read_state(const std::string& text);

  private:
    bool open_ = false;
    int selected_ = 0;
    int level_ = 1, low_ = 1, high_ = 5;
};

} // namespace cellduel::window
