#include "sdl_ui.h"

#include "machine.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <sys/stat.h>

namespace pc {
namespace {

using cellduel::window::Action;
using cellduel::window::kExtended;
using cellduel::window::PadButton;
using cellduel::window::PhysicalKey;

static_assert(static_cast<int>(PadButton::a) == SDL_CONTROLLER_BUTTON_A);
static_assert(static_cast<int>(PadButton::dpad_up) == SDL_CONTROLLER_BUTTON_DPAD_UP);
static_assert(static_cast<int>(PadButton::dpad_right) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(PadButton::touchpad) == SDL_CONTROLLER_BUTTON_TOUCHPAD);
static_assert(cellduel::window::kPadButtonCount == SDL_CONTROLLER_BUTTON_MAX);

// The physical key at each SDL scancode: the PC key at that place (its make
// code, | kExtended for a key that sends 0xE0 first). F1..F12 and the Pause
// key belong to the window and have none.
struct KeyPlace {
    SDL_Scancode scancode;
    PhysicalKey key;
};

constexpr PhysicalKey ext(int code) {
    return static_cast<PhysicalKey>(code | kExtended);
}

constexpr KeyPlace kKeyPlaces[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, // the same key on ISO keyboards
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_KP_ENTER, ext(0x1C)},
    {SDL_SCANCODE_RCTRL, ext(0x1D)},
    {SDL_SCANCODE_KP_DIVIDE, ext(0x35)},
    {SDL_SCANCODE_PRINTSCREEN, ext(0x37)}, // as sent while a modifier is held
    {SDL_SCANCODE_RALT, ext(0x38)},
    {SDL_SCANCODE_HOME, ext(0x47)},
    {SDL_SCANCODE_UP, ext(0x48)},
    {SDL_SCANCODE_PAGEUP, ext(0x49)},
    {SDL_SCANCODE_LEFT, ext(0x4B)},
    {SDL_SCANCODE_RIGHT, ext(0x4D)},
    {SDL_SCANCODE_END, ext(0x4F)},
    {SDL_SCANCODE_DOWN, ext(0x50)},
    {SDL_SCANCODE_PAGEDOWN, ext(0x51)},
    {SDL_SCANCODE_INSERT, ext(0x52)},
    {SDL_SCANCODE_DELETE, ext(0x53)},
    {SDL_SCANCODE_LGUI, ext(0x5B)},
    {SDL_SCANCODE_RGUI, ext(0x5C)},
    {SDL_SCANCODE_APPLICATION, ext(0x5D)},
};

constexpr std::array<PhysicalKey, SDL_NUM_SCANCODES> make_key_places() {
    std::array<PhysicalKey, SDL_NUM_SCANCODES> table{};
    for (const KeyPlace& k : kKeyPlaces) table[k.scancode] = k.key;
    return table;
}

constexpr std::array<PhysicalKey, SDL_NUM_SCANCODES> kPhysicalKey = make_key_places();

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

WindowUi::WindowUi(const UiOptions& options)
    : options_(options), mapper_(options.settings), rings_(options.settings.cursor_rings),
      tallies_(options.settings.tallies), calm_(options.settings.calm),
      colour_blind_(options.settings.colour_blind) {}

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
    if (file_exists(options_.pad_mappings) &&
        SDL_GameControllerAddMappingsFromFile(options_.pad_mappings.c_str()) < 0)
        std::fprintf(stderr, "cellduel: %s: %s\n", options_.pad_mappings.c_str(), SDL_GetError());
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
        const int index = static_cast<int>(scancode);
        const PhysicalKey key = index >= 0 && index < SDL_NUM_SCANCODES ? kPhysicalKey[index] : 0;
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
        }
        if (!key || scancode == SDL_SCANCODE_PAUSE || p_pauses) return true;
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

std::vector<uint8_t> WindowUi::take(bool frame_start, const GameView& view) {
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

bool WindowUi::overlays(const GameView& view) const {
    return paused_ || (view.playing && (rings_ || tallies_));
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
