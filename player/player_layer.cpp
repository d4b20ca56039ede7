/*
 * Turns device events into the keyboard bytes a game receives, and paints the layer's own screens
 * over the picture. key() filters a press in a fixed order: display toggles, key test, pause,
 * title menu, swallowed keys; what is left goes to mapper_, which pads feed too through their
 * PadControls. take() then empties mapper_ at each hand-off and decides whether the bytes go on or
 * are dropped. The flags set along the way, such as paused_ and key_test_, are read by compose()
 * and draw_overlays(), which change nothing in the layer.
 */
#include "player_layer.h"

#include "display.h"
#include "files.h"
#include "machine.h"

#include <algorithm>
#include <cstdio>

namespace cellduel::window {
namespace {

// The size of the caller's pictures: draw_overlays and compose work on 320 * 200 = 64000 pixels
// without checking, so the buffers must hold that many.
constexpr int kWidth = 320, kHeight = 200;

} // namespace

PlayerLayer::PlayerLayer(const Settings& settings)
    : settings_(settings), mapper_(settings), rings_(settings.cursor_rings),
      tallies_(settings.tallies), calm_(settings.calm), colour_blind_(settings.colour_blind) {
    // The title's picture names the original keys; a remap is written over them.
    const Settings defaults = default_settings();
    // An action may have no key at all; keys[0] would then be out of bounds, so it shows as "-".
    auto first = [](const std::vector<PhysicalKey>& keys) {
        return keys.empty() ? std::string("-") : std::string(key_name(keys[0]));
    };
    for (int p = 0; p < 2; ++p) {
        const auto& k = settings.keys[p];
        const auto& d = defaults.keys[p];
        // The four directions share one line of the title, so a single changed direction writes
        // all four names anew.
        if (k[0] != d[0] || k[1] != d[1] || k[2] != d[2] || k[3] != d[3])
            remapped_[p][0] =
                first(k[0]) + " " + first(k[1]) + " " + first(k[2]) + " " + first(k[3]);
        for (int a = 4; a < 6; ++a) {
            if (k[a] == d[a]) continue;
            std::string names = first(k[a]);
            if (k[a].size() > 1) names += " or " + std::string(key_name(k[a][1]));
            remapped_[p][a - 3] = names;
        }
    }
}

void PlayerLayer::set_menu(int max_level, const std::string& state_path) {
    menu_offered_ = true;
    menu_.set_level_range(1, max_level);
    menu_state_ = state_path;
    // A failed read is passed over without a message, so a state file that does not exist yet is
    // no error. An empty path skips this read and also the write in menu_key.
    if (!state_path.empty()) {
        std::string text, error;
        if (pc::read_file(state_path, "menu state", 4096, text, error)) menu_.read_state(text);
    }
}

void PlayerLayer::swallow_held_keys() {
    // Extended keys carry the kExtended flag on top of their code, so running to 2 * kExtended
    // covers the plain and the extended half.
    for (int k = 0; k < 2 * kExtended; ++k)
        if (mapper_.key_held(static_cast<PhysicalKey>(k)))
            swallowed_.push_back(static_cast<PhysicalKey>(k));
    // The held keys have to be listed before this call, since afterwards mapper_ no longer holds
    // them. take(false) then discards the bytes waiting in mapper_.
    mapper_.release_all();
    mapper_.take(false);
}

// Returns whether the menu used the key; on false, key() goes on with it. A closed menu is opened
// by its first key without that key moving anything: Down opens it, and a second Down moves. With
// the menu open, an unlisted key gives false here and is dropped by key().
bool PlayerLayer::menu_key(PhysicalKey key) {
    using Key = TitleMenu::Key;
    using Entry = TitleMenu::Entry;
    Key k;
    switch (key) {
    case kExtended | 0x48: // Up
        k = Key::up;
        break;
    case kExtended | 0x50: // Down
        k = Key::down;
        break;
    case kExtended | 0x4B: // Left
        k = Key::left;
        break;
    case kExtended | 0x4D: // Right
        k = Key::right;
        break;
    case 0x1C:             // Return
    case kExtended | 0x1C: // keypad Enter
        k = Key::choose;
        break;
    case kEscapeKey:
        k = Key::back;
        break;
    default:
        return false;
    }
    if (!menu_.open()) {
        // Enter or an arrow opens it; Esc at the title is the game's (it quits).
        if (k == Key::back) return false;
        menu_.set_open(true);
        return true;
    }
    const auto choice = menu_.key(k);
    if (!choice.chosen) return true;
    menu_.set_open(false);
    // The choice is stored before it is acted on. If writing fails, a message goes to stderr and
    // the choice still takes effect.
    if (!menu_state_.empty()) {
        std::string error;
        if (!pc::replace_file(menu_state_, menu_.state_text(), error))
            std::fprintf(stderr, "cellduel: %s: %s\n", menu_state_.c_str(), error.c_str());
    }
    // A start from the menu works by setting space_, which take() turns into a press of Space.
    // Entry::computer leaves a choice for take_title_choice as well, while Entry::watch leaves
    // just the choice and sends no Space.
    switch (choice.entry) {
    case Entry::two_players:
        space_ = 1;
        break;
    case Entry::computer:
        title_choice_ = {1, choice.level};
        space_ = 1;
        break;
    case Entry::watch:
        title_choice_ = {2, 0};
        break;
    case Entry::key_test:
        key_test_ = true;
        mapper_.release_all();
        mapper_.take(false);
        break;
    case Entry::quit:
        quit_asked_ = true;
        break;
    }
    return true;
}

void PlayerLayer::key(PhysicalKey key, bool down, bool repeat, bool at_title, bool playing) {
    const bool p_pauses = key == kPKey && mapper_.binding(key).player < 0; // unless P is bound
    // F1 to F5 have consecutive codes, 0x3B to 0x3F, so a range test finds them. Their repeats and
    // releases pass the block below, and this flag keeps those from mapper_.
    const bool own = key >= kKeyTestKey && key <= kColourBlindKey;
    // Toggles act on the first press alone; otherwise a held F2 would switch the rings back and
    // forth with the system's auto-repeat.
    if (down && !repeat) {
        switch (key) {
        case kRingsKey:
            rings_ = !rings_;
            return;
        case kTalliesKey:
            tallies_ = !tallies_;
            return;
        case kCalmKey:
            calm_ = !calm_;
            return;
        case kColourBlindKey:
            colour_blind_ = !colour_blind_;
            return;
        default:
            break;
        }
        // F1 opens the key test at the title and closes it anywhere; Esc can close it but not open
        // it. F1 during a game does nothing and ends here.
        if (key == kKeyTestKey || (key_test_ && key == kEscapeKey)) {
            if (key_test_ || at_title) {
                key_test_ = !key_test_;
                mapper_.release_all();
                mapper_.take(false); // nothing of the key test reaches the game
            }
            return;
        }
        if ((key == kPauseKey || p_pauses) && playing) {
            paused_ = !paused_;
            return;
        }
        if (at_title && !key_test_ && menu_offered_ && menu_key(key)) return;
    }
    // The menu's keys reach no player at the title while it is open.
    if (at_title && menu_.open() && !key_test_) return;
    if (own || key == kPauseKey || p_pauses) return;
    // A swallowed key is dropped up to and including its release, which takes it off the list, so
    // its next press counts again.
    const auto swallowed = std::find(swallowed_.begin(), swallowed_.end(), key);
    if (swallowed != swallowed_.end()) {
        if (!down) swallowed_.erase(swallowed);
        return;
    }
    mapper_.key(key, down, repeat);
}

void PlayerLayer::pad_added(int32_t id, const std::string& guid) {
    // A second report of a known id is ignored, which keeps the controls already held for that
    // pad.
    if (pads_.count(id)) return;
    players_.connected(id, guid);
    pads_.emplace(id, PadControls(settings_.pad_step, settings_.pad_use));
}

void PlayerLayer::pad_removed(int32_t id) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    // The release comes before the pad is forgotten: it needs the player the pad belongs to, and
    // after the erase no later event of this pad could let go of what it held.
    pad->second.release(mapper_, players_.player_of(id));
    players_.disconnected(id);
    pads_.erase(pad);
}

void PlayerLayer::pad_button(int32_t id, PadButton button, bool down, bool playing) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    // Start pauses, as P does, unless it steps or uses.
    if (button == PadButton::start && settings_.pad_step != button && settings_.pad_use != button) {
        // Press and release of Start both end here, so PadControls sees neither while Start is the
        // pause button.
        if (down && playing) paused_ = !paused_;
        return;
    }
    // A press is reported through pressed(); a release, like an axis movement, just asks which
    // player the pad has.
    const int player = down ? players_.pressed(id) : players_.player_of(id);
    pad->second.button(button, down);
    pad->second.update(mapper_, player);
}

void PlayerLayer::pad_axis(int32_t id, int axis, int value) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    pad->second.axis(axis, value);
    pad->second.update(mapper_, players_.player_of(id));
}

void PlayerLayer::focus_lost() {
    // Pads as well: a device gets no pad events without the focus, so a
    // button let go meanwhile would stay held.
    for (auto& [id, pad] : pads_) pad.release(mapper_, players_.player_of(id));
    mapper_.release_all();
}

std::vector<uint8_t> PlayerLayer::take(bool frame_start, const GameView& view) {
    if (space_ && !key_test_) {
        // The menu's start: Space down at one hand-off, up at the next, as a
        // press of the key would be.
        mapper_.take(false); // nothing else of this hand-off
        // With space_ at 1 this gives 0x39, Space down, and moves on to 2; the next hand-off gives
        // 0xB9, the same code with the release bit 0x80, and returns to 0. While the key test is
        // open the tap waits, as space_ is left untouched.
        const std::vector<uint8_t> tap{static_cast<uint8_t>(space_ == 1 ? 0x39 : 0xB9)};
        space_ = space_ == 1 ? 2 : 0;
        return tap;
    }
    for (int p = 0; p < kPlayerCount; ++p) mapper_.set_tool(p, view.tool[p]);
    if (key_test_) {
        // The bytes are taken and thrown away, so keys tried in the key test do not gather and
        // reach the game once it closes.
        mapper_.take(frame_start);
        return {};
    }
    return mapper_.take(frame_start);
}

void PlayerLayer::show(bool rings, bool tallies, bool calm, bool colour_blind) {
    rings_ = rings;
    tallies_ = tallies;
    calm_ = calm;
    colour_blind_ = colour_blind;
}

void PlayerLayer::shown_dac(const uint8_t* dac, uint8_t* shown) const {
    display_dac(dac, {calm_, colour_blind_}, shown);
}

void PlayerLayer::set_note(const std::vector<std::string>& lines, int seconds) {
    note_ = lines;
    // The steady clock keeps a change of the system's time from shortening or prolonging the note.
    note_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

// Expiry takes effect here and nowhere else: draw_overlays looks at note_, not at the clock, so
// the note stays on the picture until this is called after its time.
bool PlayerLayer::note_due() {
    if (note_.empty()) return false;
    if (std::chrono::steady_clock::now() < note_until_) return true;
    note_.clear();
    return true; // gone: drawn once more without it
}

// A new overlay needs its condition here too, because draw_overlays returns at once when this is
// false.
bool PlayerLayer::overlays(const GameView& view) const {
    return paused_ || !note_.empty() || (view.playing && (rings_ || tallies_ || attract_)) ||
           (!view.playing && (menu_.open() || remapped() || network_player_ != 0));
}

void PlayerLayer::draw_overlays(uint32_t* picture, const GameView& view) const {
    if (!overlays(view)) return;
    RgbPicture p(kWidth, kHeight);
    // The top byte is cleared for drawing and set to 0xFF at the end. With no overlay the caller's
    // pixels stay as they were, top byte included. Later drawing covers earlier, so a note lies
    // over everything else.
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = picture[i] & 0xFFFFFF;
    const uint32_t colours[2] = {player_colour(0, colour_blind_), player_colour(1, colour_blind_)};
    if (view.playing && rings_)
        for (int i = 0; i < 2; ++i)
            draw_cursor_ring(p, view.cursor_x[i], view.cursor_y[i], colours[i]);
    if (view.playing && tallies_) draw_tallies(p, view.tally, colours);
    if (paused_) draw_paused(p);
    if (!view.playing) {
        // The title's controls, remapped: the panel's own colour over the
        // original names, ours in light grey (columns and rows as the picture has them).
        const uint32_t panel = p.at(20, 131);
        // At 8 pixels a character, player 1's 15 columns span x 110 to 229, right up to player 2's
        // start at 230; longer names are cut to fit.
        constexpr int kColumn[2] = {110, 230}, kColumns[2] = {15, 9}, kRow[3] = {93, 106, 119};
        for (int side = 0; side < 2; ++side)
            for (int line = 0; line < 3; ++line) {
                std::string text = remapped_[side][line];
                if (text.empty()) continue;
                if (static_cast<int>(text.size()) > kColumns[side]) text.resize(kColumns[side]);
                // The whole column is cleared, not just the width of the new text, since the name
                // beneath may be longer.
                p.fill(kColumn[side] - 1, kRow[line] - 1, kColumn[side] + 8 * kColumns[side] - 1,
                       kRow[line] + 8, panel);
                draw_text(p, kColumn[side], kRow[line], text, 0xD8D8E0);
            }
        if (network_player_ != 0) {
            // A network game: no pause and no computer, but a side of one's own.
            // The picture's lines, covered in its own colour beside them.
            auto line = [&](int y, const std::string& text, uint32_t colour) {
                // The colour is sampled at x = 6, outside the strip being filled, so it is the
                // picture's own at that height.
                p.fill(8, y - 1, 311, y + 8, p.at(6, y + 3));
                // Centred at 8 pixels a character: 34 characters take 272 pixels and start at x =
                // 24.
                draw_text(p, (320 - 8 * static_cast<int>(text.size())) / 2, y, text, colour,
                          0x000000);
            };
            line(138, "Esc ends the game for both players", 0xD8D8E0);
            line(158,
                 network_player_ == 1 ? "You: player 1 (green), either key set"
                                      : "You: player 2 (red), either key set",
                 colours[network_player_ - 1]);
        }
        menu_.draw(p, colours[1]);
    }
    if (attract_ && view.playing) {
        p.fill(0, 186, kWidth - 1, kHeight - 1, 0x10101C);
        draw_text(p, 8, 189, "DEMO", 0xFFE450, 0x000000);
        draw_text(p, 48, 189, "any key: back to the title", 0xE8E8F0, 0x000000);
    }
    if (!note_.empty()) {
        // The strip grows upwards from the bottom edge: one line puts top at 186, two put it at
        // 176, which also hides the DEMO strip.
        const int top = kHeight - 4 - 10 * static_cast<int>(note_.size());
        p.fill(0, top - 3, kWidth - 1, kHeight - 1, 0x10101C);
        for (size_t i = 0; i < note_.size(); ++i)
            draw_text(p, 4, top + 10 * static_cast<int>(i), note_[i], 0xFFE450, 0x000000);
    }
    for (size_t i = 0; i < p.pixels.size(); ++i) picture[i] = 0xFF000000u | p.pixels[i];
}

RgbPicture PlayerLayer::key_test_picture() const {
    bool held[kPlayerCount][kActionCount];
    // What is lit comes from mapper_, which is why key() goes on feeding it while the key test is
    // open.
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a) held[p][a] = mapper_.held(p, static_cast<Action>(a));
    const uint32_t colours[2] = {player_colour(0, colour_blind_), player_colour(1, colour_blind_)};
    return render_key_test(settings_, held, colours);
}

void PlayerLayer::compose(const uint8_t* screen, const uint8_t* dac, uint8_t mask,
                          const GameView& view, uint32_t* out) const {
    // The key test replaces the picture entirely, so no note or other overlay appears on it.
    if (key_test_) {
        const RgbPicture keys = key_test_picture();
        for (size_t i = 0; i < keys.pixels.size(); ++i) out[i] = 0xFF000000u | keys.pixels[i];
        return;
    }
    uint8_t shown[768], rgb[768];
    shown_dac(dac, shown);
    for (int i = 0; i < 768; ++i) rgb[i] = pc::dac_to_8bit(shown[i]);
    // The 256 colours are worked out once, leaving a single lookup for each pixel.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 |
                     rgb[3 * i + 2];
    // The mask applies to the index before the lookup: with a mask of 0x0F, screen value 0x23
    // shows colour 3.
    for (int i = 0; i < kWidth * kHeight; ++i) out[i] = colours[screen[i] & mask];
    draw_overlays(out, view);
}

} // namespace cellduel::window
