/*
 * Turns SDL's keyboard and game controller events into calls on the player layer, and owns the SDL
 * controllers it opens. The constructor hands the options to the player layer, start() brings up
 * the controller subsystem, and from then on handle() sorts events into keys, pads coming and
 * going, buttons and axes. Open pads are kept in a map by SDL instance id, the same id the player
 * layer is given, so later events find their pad. start() has to succeed before pad events can
 * arrive.
 */
#include "sdl_ui.h"

#include "files.h"
#include "machine.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <sys/stat.h>

namespace pc {
namespace {

using cellduel::window::PadButton;
using cellduel::window::PhysicalKey;

// handle() casts SDL's button number straight to PadButton, so the two numberings must agree;
// these check sample values and the count at compile time.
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

// The physical key of an SDL scancode: the PC key at that place, or the
// player layer's own F1..F5 and Pause; F6..F12 have none (F11 and F12 are the
// window's).
PhysicalKey key_of(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_F1:
        return cellduel::window::kKeyTestKey;
    case SDL_SCANCODE_F2:
        return cellduel::window::kRingsKey;
    case SDL_SCANCODE_F3:
        return cellduel::window::kTalliesKey;
    case SDL_SCANCODE_F4:
        return cellduel::window::kCalmKey;
    case SDL_SCANCODE_F5:
        return cellduel::window::kColourBlindKey;
    case SDL_SCANCODE_PAUSE:
        return cellduel::window::kPauseKey;
    default:
        return cellduel::window::key_of_usb_usage(static_cast<int>(scancode));
    }
}

// An empty path, a failed stat or something other than a regular file, such as a directory, counts
// as no file.
bool file_exists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// SDL allocates the path, so it is copied and then released with SDL_free.
std::string sdl_settings_directory() {
    char* path = SDL_GetPrefPath("", "cellduel");
    if (!path) return {};
    std::string dir = path;
    SDL_free(path);
    return dir;
}

namespace {

// The settings' complaints as a note: how many, and the first few, each
// without its file's name and cut to the picture's width.
std::vector<std::string> settings_note(const std::vector<std::string>& warnings) {
    constexpr size_t kColumns = 39, kShown = 3;
    std::vector<std::string> lines = {"The settings file: " + std::to_string(warnings.size()) +
                                      " thing" + (warnings.size() == 1 ? "" : "s") + " skipped"};
    // Five warnings give five lines: the heading, three warnings and the pointer to standard
    // error.
    for (size_t i = 0; i < warnings.size() && i < kShown; ++i) {
        std::string w = warnings[i];
        const size_t colon = w.find(": ");
        // Cuts after the first colon and space: "cellduel.ini:3: unknown key" becomes "unknown
        // key". A text with nothing after them stays whole.
        if (colon != std::string::npos && colon + 2 < w.size()) w = w.substr(colon + 2);
        // A text of 50 characters keeps its first 36 and gains three dots, 39 in all.
        if (w.size() > kColumns) w = w.substr(0, kColumns - 3) + "...";
        lines.push_back(w);
    }
    if (warnings.size() > kShown) lines.push_back("(all of them on standard error)");
    return lines;
}

} // namespace

WindowUi::WindowUi(const UiOptions& options) : options_(options), player_(options.settings) {
    if (!options.warnings.empty()) player_.set_note(settings_note(options.warnings), 8);
    player_.set_menu(options.max_level, options.menu_state);
    player_.set_network_player(options.network_player);
}

// Controllers are closed while their subsystem is still up, and the subsystem is left only if
// start() entered it, since SDL counts the entries.
WindowUi::~WindowUi() {
    for (auto& [id, controller] : pads_) SDL_GameControllerClose(controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowUi::start() {
    // A second call does nothing once started; after a failure started_ stays false, so a later
    // call tries again.
    if (started_) return;
    // SDL reads SDL_GAMECONTROLLERCONFIG itself; our file comes on top.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "cellduel: no gamepads: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
    // A missing mappings file is passed over silently; one that SDL cannot read is reported, and
    // the pads still work.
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
    // Opening a pad that is already open returns the same controller with its reference count
    // raised, so this close only gives back the extra reference.
    if (pads_.count(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    pads_[id] = controller;
    player_.pad_added(id, guid);
}

void WindowUi::pad_removed(int32_t id) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    // The entry is erased last because closing still reads the controller from it.
    player_.pad_removed(id);
    SDL_GameControllerClose(pad->second);
    pads_.erase(pad);
}

bool WindowUi::handle(const SDL_Event& event, bool at_title, bool playing) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12) return false;
        const PhysicalKey key = key_of(scancode);
        // A key without a place in the player layer is dropped, yet still counts as handled.
        if (key)
            player_.key(key, event.type == SDL_KEYDOWN, event.key.repeat != 0, at_title, playing);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For an added pad `which` is a device index, but for a removed one, and for buttons and
        // axes, it is the instance id.
        pad_added(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        pad_removed(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Keeps the cast within PadButton's range.
        if (event.cbutton.button < cellduel::window::kPadButtonCount)
            player_.pad_button(event.cbutton.which, static_cast<PadButton>(event.cbutton.button),
                               event.type == SDL_CONTROLLERBUTTONDOWN, playing);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        player_.pad_axis(event.caxis.which, event.caxis.axis, event.caxis.value);
        return true;
    default:
        return false;
    }
}

} // namespace pc
