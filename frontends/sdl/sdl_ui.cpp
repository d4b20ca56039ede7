#include "sdl_ui.h"

#include "files.h"

#include "machine.h"
#include <algorithm>

#include <SDL.h>

#include <array>
#include <cstdio>
#include <sys/stat.h>

namespace pc {
namespace {

using cellduel::window::Action;
using cellduel::window::PadButton;
using cellduel::window::PhysicalKey;

static_assert(static_cast<int>(PadButton::a) == SDL_CONTROLLER_BUTTON_A);
static_assert(static_cast<int>(PadButton::dpad_up) == SDL_CONTROLLER_BUTTON_DPAD_UP);
static_assert(static_cast<int>(PadButton::dpad_right) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(PadButton::touchpad) == SDL_CONTROLLER_BUTTON_TOUCHPAD);
static_assert(cellduel::window::kPadButtonCount == SDL_CONTROLLER_BUTTON_MAX);

// SDL numbers its scancodes by their USB HID usage, as the player layer's
// table of keys (keys.h) does.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_ESCAPE == 0x29 && SDL_SCANCODE_F1 == 0x3A);
static_assert(SDL_SCANCODE_KP_5 == 0x5D && SDL_SCANCODE_NONUSBACKSLASH == 0x64);
static_assert(SDL_SCANCODE_APPLICATION == 0x65 && SDL_SCANCODE_LCTRL == 0xE0 &&
              SDL_SCANCODE_RGUI == 0xE7);

bool file_exists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string sdl_settings_directory() {
    char* path = SDL_GetPrefPath("", "cellduel");
    if (!path) return {};
    std::string dir = path;
    SDL_free(path);
    return dir;
}

struct WindowUi::Pad {
    SDL_GameController* controller = nullptr;
    cellduel::window::PadControls controls;
    Pad(SDL_GameController* c, const cellduel::window::Settings& s)
        : controller(c), controls(s.pad_step, s.pad_use) {}
    ~Pad() {
        if (controller) SDL_GameControllerClose(controller);
    }
};

namespace {

// The settings' complaints as a note: how many, and the first few, each
// without its file's name and cut to the picture's width.
std::vector<std::string> settings_note(const std::vector<std::string>& warnings) {
    constexpr size_t kColumns = 39, kShown = 3;
    std::vector<std::string> lines = {"The settings file: " + std::to_string(warnings.size()) +
                                      " thing" + (warnings.size() == 1 ? "" : "s") + " skipped"};
    for (size_t i = 0; i < warnings.size() && i < kShown; ++i) {
        std::string w = warnings[i];
        const size_t colon = w.find(": ");
        if (colon != std::string::npos && colon + 2 < w.size()) w = w.substr(colon + 2);
        if (w.size() > kColumns) w = w.substr(0, kColumns - 3) + "...";
        lines.push_back(w);
    }
    if (warnings.size() > kShown) lines.push_back("(all of them on standard error)");
    return lines;
}

} // namespace

WindowUi::WindowUi(const UiOptions& options)
    : options_(options), mapper_(options.settings), rings_(options.settings.cursor_rings),
      tallies_(options.settings.tallies), calm_(options.settings.calm),
      colour_blind_(options.settings.colour_blind) {
    if (!options.warnings.empty()) set_note(settings_note(options.warnings), 8);
    menu_.set_level_range(1, options.max_level);
    network_player_ = options.network_player;
    // The title's picture names the original keys; a remap is written over them.
    const cellduel::window::Settings defaults = cellduel::window::default_settings();
    auto first = [](const std::vector<PhysicalKey>& keys) {
        return keys.empty() ? std::string("-") : std::string(cellduel::window::key_name(keys[0]));
    };
    for (int p = 0; p < 2; ++p) {
        const auto& k = options.settings.keys[p];
        const auto& d = defaults.keys[p];
        if (k[0] != d[0] || k[1] != d[1] || k[2] != d[2] || k[3] != d[3])
            remapped_[p][0] =
                first(k[0]) + " " + first(k[1]) + " " + first(k[2]) + " " + first(k[3]);
        for (int a = 4; a < 6; ++a) {
            if (k[a] == d[a]) continue;
            std::string names = first(k[a]);
            if (k[a].size() > 1) names += " or " + std::string(cellduel::window::key_name(k[a][1]));
            remapped_[p][a - 3] = names;
        }
    }
    if (!options.menu_state.empty()) {
        std::string text, error;
        if (pc::read_file(options.menu_state, "menu state", 4096, text, error))
            menu_.read_state(text);
    }
}

WindowUi::~WindowUi() {
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowUi::start() {
    if (started_) return;
    // SDL reads SDL_GAMECONTROLLERCONFIG itself; our file comes on top.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "cellduel: no gamepads: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
    // Read by the one reader (a pipe there is never waited on), then given to SDL.
    std::string mappings, reason;
    if (file_exists(options_.pad_mappings)) {
        if (!pc::read_file(options_.pad_mappings, "mappings file", size_t{16} << 20, mappings,
                           reason))
            std::fprintf(stderr, "cellduel: %s: %s\n", options_.pad_mappings.c_str(),
                         reason.c_str());
        else if (SDL_GameControllerAddMappingsFromRW(
                     SDL_RWFromConstMem(mappings.data(), static_cast<int>(mappings.size())), 1) < 0)
            std::fprintf(stderr, "cellduel: %s: %s\n", options_.pad_mappings.c_str(),
                         SDL_GetError());
    }
    // Pads already plugged in arrive as SDL_CONTROLLERDEVICEADDED events.
}

void WindowUi::pad_added(int device) {
    if (!SDL_IsGameController(device)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (pads_.count(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    players_.connected(id, guid);
    pads_[id] = std::make_unique<Pad>(controller, options_.settings);
}

void WindowUi::pad_removed(int32_t id) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    pad->second->controls.release(mapper_, players_.player_of(id));
    players_.disconnected(id);
    pads_.erase(pad);
}

void WindowUi::window_key(int scancode, bool& handled) {
    handled = true;
    switch (scancode) {
    case SDL_SCANCODE_F2:
        rings_ = !rings_;
        break;
    case SDL_SCANCODE_F3:
        tallies_ = !tallies_;
        break;
    case SDL_SCANCODE_F4:
        calm_ = !calm_;
        break;
    case SDL_SCANCODE_F5:
        colour_blind_ = !colour_blind_;
        break;
    default:
        handled = false;
    }
}

bool WindowUi::handle(const SDL_Event& event, bool at_title, bool playing) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        const bool down = event.type == SDL_KEYDOWN;
        if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12) return false;
        // F1..F12 and the Pause key belong to the window and have no physical key.
        const PhysicalKey key = cellduel::window::key_of_usb_usage(static_cast<int>(scancode));
        const bool p_pauses =
            scancode == SDL_SCANCODE_P && mapper_.binding(key).player < 0; // unless P is bound
        if (down && !event.key.repeat) {
            bool handled = false;
            window_key(scancode, handled);
            if (handled) return true;
            if (scancode == SDL_SCANCODE_F1 || (key_test_ && scancode == SDL_SCANCODE_ESCAPE)) {
                if (key_test_ || at_title) {
                    key_test_ = !key_test_;
                    mapper_.release_all();
                    mapper_.take(false); // nothing of the key test reaches the game
                }
                return true;
            }
            if ((scancode == SDL_SCANCODE_PAUSE || p_pauses) && playing) {
                paused_ = !paused_;
                return true;
            }
            if (at_title && !key_test_ && menu_key(scancode)) return true;
        }
        // The menu's keys reach no player at the title while it is open.
        if (at_title && menu_.open() && !key_test_) return true;
        if (!key || scancode == SDL_SCANCODE_PAUSE || p_pauses) return true;
        const auto swallowed = std::find(swallowed_.begin(), swallowed_.end(), key);
        if (swallowed != swallowed_.end()) {
            if (!down) swallowed_.erase(swallowed);
            return true;
        }
        mapper_.key(key, down, event.key.repeat != 0);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        pad_added(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        pad_removed(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        auto pad = pads_.find(event.cbutton.which);
        if (pad == pads_.end()) return true;
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        // Start pauses, as P does, unless it steps or uses.
        const auto start = PadButton::start;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START &&
            options_.settings.pad_step != start && options_.settings.pad_use != start) {
            if (down && playing) paused_ = !paused_;
            return true;
        }
        const int player =
            down ? players_.pressed(event.cbutton.which) : players_.player_of(event.cbutton.which);
        if (event.cbutton.button < cellduel::window::kPadButtonCount)
            pad->second->controls.button(static_cast<PadButton>(event.cbutton.button), down);
        pad->second->controls.update(mapper_, player);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        auto pad = pads_.find(event.caxis.which);
        if (pad == pads_.end()) return true;
        pad->second->controls.axis(event.caxis.axis, event.caxis.value);
        pad->second->controls.update(mapper_, players_.player_of(event.caxis.which));
        return true;
    }
    default:
        return false;
    }
}

void WindowUi::focus_lost() {
    // Pads as well: the window gets no pad events without the focus, so a
    // button let go meanwhile would stay held.
    for (auto& [id, pad] : pads_) pad->controls.release(mapper_, players_.player_of(id));
    mapper_.release_all();
}

void WindowUi::swallow_held_keys() {
    for (int k = 0; k < 2 * cellduel::window::kExtended; ++k)
        if (mapper_.key_held(static_cast<PhysicalKey>(k)))
            swallowed_.push_back(static_cast<PhysicalKey>(k));
    mapper_.release_all();
    mapper_.take(false);
}

bool WindowUi::menu_key(int scancode) {
    using Key = cellduel::window::TitleMenu::Key;
    using Entry = cellduel::window::TitleMenu::Entry;
    Key key;
    switch (scancode) {
    case SDL_SCANCODE_UP:
        key = Key::up;
        break;
    case SDL_SCANCODE_DOWN:
        key = Key::down;
        break;
    case SDL_SCANCODE_LEFT:
        key = Key::left;
        break;
    case SDL_SCANCODE_RIGHT:
        key = Key::right;
        break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        key = Key::choose;
        break;
    case SDL_SCANCODE_ESCAPE:
        key = Key::back;
        break;
    default:
        return false;
    }
    if (!menu_.open()) {
        // Enter or an arrow opens it; Esc at the title is the window's (it quits).
        if (key == Key::back) return false;
        menu_.set_open(true);
        return true;
    }
    const auto choice = menu_.key(key);
    if (!choice.chosen) return true;
    menu_.set_open(false);
    if (!options_.menu_state.empty()) {
        std::string error;
        if (!pc::replace_file(options_.menu_state, menu_.state_text(), error))
            std::fprintf(stderr, "cellduel: %s: %s\n", options_.menu_state.c_str(), error.c_str());
    }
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

std::vector<uint8_t> WindowUi::take(bool frame_start, const GameView& view) {
    if (space_ && !key_test_) {
        // The menu's start: Space down at one hand-off, up at the next, as a
        // press of the key would be.
        mapper_.take(false); // nothing else of this hand-off
        const std::vector<uint8_t> tap{static_cast<uint8_t>(space_ == 1 ? 0x39 : 0xB9)};
        space_ = space_ == 1 ? 2 : 0;
        return tap;
    }
    for (int p = 0; p < 2; ++p) mapper_.set_tool(p, view.tool[p]);
    if (key_test_) {
        mapper_.take(frame_start);
        return {};
    }
    return mapper_.take(frame_start);
}

void WindowUi::shown_dac(const uint8_t* dac, uint8_t* shown) const {
    cellduel::window::display_dac(dac, {calm_, colour_blind_}, shown);
}

void WindowUi::set_note(const std::vector<std::string>& lines, int seconds) {
    note_ = lines;
    note_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

bool WindowUi::note_due() {
    if (note_.empty()) return false;
    if (std::chrono::steady_clock::now() < note_until_) return true;
    note_.clear();
    return true; // gone: drawn once more without it
}

bool WindowUi::overlays(const GameView& view) const {
    return paused_ || !note_.empty() || (view.playing && (rings_ || tallies_ || attract_)) ||
           (!view.playing && (menu_.open() || remapped() || network_player_ != 0));
}

void WindowUi::draw_overlays(uint32_t* picture, const GameView& view) const {
    if (!overlays(view)) return;
    cellduel::window::RgbPicture p(kScreenWidth, kScreenHeight);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = picture[i] & 0xFFFFFF;
    const uint32_t colours[2] = {cellduel::window::player_colour(0, colour_blind_),
                                 cellduel::window::player_colour(1, colour_blind_)};
    if (view.playing && rings_)
        for (int i = 0; i < 2; ++i)
            cellduel::window::draw_cursor_ring(p, view.cursor_x[i], view.cursor_y[i], colours[i]);
    if (view.playing && tallies_) cellduel::window::draw_tallies(p, view.tally, colours);
    if (paused_) cellduel::window::draw_paused(p);
    if (!view.playing) {
        // The title's controls, remapped: the panel's own colour over the
        // original names, ours in light grey (columns and rows as the picture has them).
        const uint32_t panel = p.at(20, 131);
        constexpr int kColumn[2] = {110, 230}, kWidth[2] = {15, 9}, kRow[3] = {93, 106, 119};
        for (int side = 0; side < 2; ++side)
            for (int line = 0; line < 3; ++line) {
                std::string text = remapped_[side][line];
                if (text.empty()) continue;
                if (static_cast<int>(text.size()) > kWidth[side]) text.resize(kWidth[side]);
                p.fill(kColumn[side] - 1, kRow[line] - 1, kColumn[side] + 8 * kWidth[side] - 1,
                       kRow[line] + 8, panel);
                cellduel::window::draw_text(p, kColumn[side], kRow[line], text, 0xD8D8E0);
            }
        if (network_player_ != 0) {
            // A network game: no pause and no computer, but a side of one's own.
            // The picture's lines, covered in its own colour beside them.
            auto line = [&](int y, const std::string& text, uint32_t colour) {
                p.fill(8, y - 1, 311, y + 8, p.at(6, y + 3));
                cellduel::window::draw_text(p, (320 - 8 * static_cast<int>(text.size())) / 2, y,
                                            text, colour, 0x000000);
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
        p.fill(0, 186, 319, 199, 0x10101C);
        cellduel::window::draw_text(p, 8, 189, "DEMO", 0xFFE450, 0x000000);
        cellduel::window::draw_text(p, 48, 189, "any key: back to the title", 0xE8E8F0, 0x000000);
    }
    if (!note_.empty()) {
        const int top = 200 - 4 - 10 * static_cast<int>(note_.size());
        p.fill(0, top - 3, 319, 199, 0x10101C);
        for (size_t i = 0; i < note_.size(); ++i)
            cellduel::window::draw_text(p, 4, top + 10 * static_cast<int>(i), note_[i], 0xFFE450,
                                        0x000000);
    }
    for (size_t i = 0; i < p.pixels.size(); ++i) picture[i] = 0xFF000000u | p.pixels[i];
}

cellduel::window::RgbPicture WindowUi::key_test_picture() const {
    bool held[cellduel::window::kPlayerCount][cellduel::window::kActionCount];
    for (int p = 0; p < cellduel::window::kPlayerCount; ++p)
        for (int a = 0; a < cellduel::window::kActionCount; ++a)
            held[p][a] = mapper_.held(p, static_cast<Action>(a));
    const uint32_t colours[2] = {cellduel::window::player_colour(0, colour_blind_),
                                 cellduel::window::player_colour(1, colour_blind_)};
    return cellduel::window::render_key_test(options_.settings, held, colours);
}

} // namespace pc
