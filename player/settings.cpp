/*
 * Turns INI text into the player's settings, and writes a commented default text where no file
 * exists yet. load_settings either creates the file or hands its text to parse_settings, which
 * starts from the defaults, splits the text into entries, lays them over the settings one by one
 * and then takes away keys bound more than once. That last step compares the bindings of both
 * players, so it must follow the last entry. Bad input does not stop the reading: it is described
 * in the caller's list of warnings and the reading goes on.
 */
#include "settings.h"

#include "files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace cellduel::window {
namespace {

// Indexed by the value of PadButton, for both directions of the lookup, so the order must match
// the enum: "leftstick" is entry 7, as left_stick is value 7. The names must stay in lower case,
// because the lookup lowers what the user wrote before it compares.
constexpr std::string_view kPadButtonNames[kPadButtonCount] = {"a",
                                                               "b",
                                                               "x",
                                                               "y",
                                                               "back",
                                                               "guide",
                                                               "start",
                                                               "leftstick",
                                                               "rightstick",
                                                               "leftshoulder",
                                                               "rightshoulder",
                                                               "dpup",
                                                               "dpdown",
                                                               "dpleft",
                                                               "dpright",
                                                               "misc1",
                                                               "paddle1",
                                                               "paddle2",
                                                               "paddle3",
                                                               "paddle4",
                                                               "touchpad"};

// The game's own keys, which no binding takes.
constexpr PhysicalKey kEscapeKey = cellduel::kEscape, kSpaceKey = cellduel::kSpace;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which the
// bytes of UTF-8 text can be where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Gives back a view into the caller's text, not a copy, so that text must outlive the result. It
// also takes off the '\r' that a file with CRLF line ends leaves on each line.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// One "name = value" of the file. Section and name are stored in lower case, the value as written
// so that warnings can quote it; the line number serves the warnings too. The strings are copies,
// so an entry does not depend on the text it was read from.
struct Entry {
    std::string section, name, value;
    int line = 0;
};

// The INI text as entries, every line read whole whatever its length: blank
// lines and those starting with ';' or '#' are comments, "[section]" opens a
// section, "name = value" (or "name: value") is an entry, and " ;" starts a
// comment after a value. Names and sections compare without case. Any other
// line is named in `warnings` and skipped; so is an entry given twice in one
// section (the last one given holds).
std::vector<Entry> read_entries(std::string_view text, const std::string& file,
                                std::vector<std::string>& warnings) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // a UTF-8 byte order mark
    std::vector<Entry> entries;
    std::string section;
    int number = 0;
    for (size_t pos = 0; pos < text.size();) {
        // The last line may lack its '\n': find then gives npos, min turns it into the size of the
        // text, and pos ends up past the end, which stops the loop.
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Counted before comments and blank lines are skipped, so that the number agrees with what
        // an editor shows.
        ++number;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const std::string at = file + ":" + std::to_string(number) + ": ";
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string_view::npos) {
                warnings.push_back(at + "neither [section], name = value nor a comment");
                continue;
            }
            // Whatever follows the ']' is ignored. A section may be opened again later; its
            // entries then count as one section, since they are compared by name. Entries ahead of
            // the first section carry an empty section name, which apply() reports as unknown.
            section = lower(trim(line.substr(1, close - 1)));
            continue;
        }
        // The first '=' or ':' splits the line, so later ones belong to the value.
        const size_t equals = line.find_first_of("=:");
        if (equals == std::string_view::npos || trim(line.substr(0, equals)).empty()) {
            warnings.push_back(at + "neither [section], name = value nor a comment");
            continue;
        }
        std::string_view value = line.substr(equals + 1);
        // A ';' begins a comment only after white space: "Q ; mine" gives "Q", while "a;b" stays
        // whole. The value still has the space that followed the '=', so "left = ; none" gives an
        // empty value.
        for (size_t i = 1; i < value.size(); ++i)
            if (value[i] == ';' && std::isspace(static_cast<unsigned char>(value[i - 1]))) {
                value = value.substr(0, i);
                break;
            }
        Entry entry{section, lower(trim(line.substr(0, equals))), std::string(trim(value)), number};
        const auto earlier = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.section == entry.section && e.name == entry.name;
        });
        if (earlier != entries.end()) {
            warnings.push_back(at + "[" + entry.section + "] " + entry.name +
                               " is given twice (line " + std::to_string(earlier->line) +
                               " too); line " + std::to_string(number) + " holds");
            // Erasing the earlier entry and appending the new one leaves one entry for each
            // section and name. The warning has to be built first, as it reads the earlier entry's
            // line number.
            entries.erase(earlier);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Leaves `value` alone when the word is unknown, so the setting it refers to keeps its default and
// the caller only has to warn.
bool parse_bool(std::string_view text, bool& value) {
    const std::string t = lower(trim(text));
    if (t == "yes" || t == "true" || t == "on" || t == "1") {
        value = true;
        return true;
    }
    if (t == "no" || t == "false" || t == "off" || t == "0") {
        value = false;
        return true;
    }
    return false;
}

// The position in the table is the enum value: "start" is found at 6 and becomes PadButton::start.
// An empty name matches no entry and gives nullopt.
std::optional<PadButton> pad_button_from_name(std::string_view name) {
    const std::string n = lower(trim(name));
    for (int i = 0; i < kPadButtonCount; ++i)
        if (kPadButtonNames[i] == n) return static_cast<PadButton>(i);
    return std::nullopt;
}

// The front of a warning about one entry, such as "cellduel.ini:12: [input] step".
std::string where(const std::string& file, const Entry& e) {
    return file + ":" + std::to_string(e.line) + ": [" + e.section + "] " + e.name;
}

// Players count from 0 in the code and from 1 in the file, so player 0 is named "[player1]".
std::string binding_name(int player, Action action) {
    return "[player" + std::to_string(player + 1) + "] " + std::string(action_name(action));
}

// Lays one entry over the settings. Each known section ends in its own return, so reaching the
// last statement means that the section is unknown. For the sections other than the players', a
// value that cannot be used leaves the setting as it was.
void apply(const Entry& e, const std::string& file, Settings& s,
           std::vector<std::string>& warnings) {
    if (e.section == "player1" || e.section == "player2") {
        const int player = e.section == "player1" ? 0 : 1;
        const auto action = action_from_name(e.name);
        if (!action) {
            warnings.push_back(where(file, e) +
                               ": no such action (left, right, up, down, step, use)");
            return;
        }
        // The keys are gathered in a fresh list that replaces the default one, rather than adding
        // to it: "left = Q" takes away both default keys for left.
        std::vector<PhysicalKey> keys;
        std::string_view rest = e.value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view word = trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            // Empty places in the list are passed over without a warning, so "A,,B" and a trailing
            // comma are accepted.
            if (word.empty()) continue;
            const auto key = key_from_name(word);
            if (!key) {
                warnings.push_back(where(file, e) + ": no key is called '" + std::string(word) +
                                   "'");
                continue;
            }
            if (*key == kEscapeKey || *key == kSpaceKey) {
                warnings.push_back(where(file, e) + ": " + std::string(key_name(*key)) +
                                   (*key == kEscapeKey ? " ends the game" : " leaves the title") +
                                   " and serves no player");
                continue;
            }
            keys.push_back(*key);
        }
        // Done even when no word was usable: an empty value, or one of unknown names alone, leaves
        // the action without keys, and drop_doubles() then says so. Keys that two actions share
        // are not looked for here, since a later entry may still change either of them.
        s.keys[player][static_cast<int>(*action)] = keys;
        return;
    }
    if (e.section == "gamepad") {
        // Points at the setting that the name selects, so that the checks and warnings below are
        // written once; null means an unknown name. The input and display sections work the same
        // way.
        PadButton* target = e.name == "step" ? &s.pad_step : e.name == "use" ? &s.pad_use : nullptr;
        if (!target) {
            warnings.push_back(where(file, e) + ": no such setting (step, use)");
            return;
        }
        const auto button = pad_button_from_name(e.value);
        if (!button) {
            warnings.push_back(where(file, e) + ": no button is called '" + e.value + "'");
            return;
        }
        *target = *button;
        return;
    }
    if (e.section == "input") {
        const std::string v = lower(trim(e.value));
        bool* target = e.name == "step"  ? &s.step_per_press
                       : e.name == "use" ? &s.use_per_press
                                         : nullptr;
        if (!target) {
            warnings.push_back(where(file, e) + ": no such setting (step, use)");
        } else if (v == "press" || v == "held") {
            *target = v == "press";
        } else {
            warnings.push_back(where(file, e) + ": '" + e.value + "' is neither press nor held");
        }
        return;
    }
    if (e.section == "display") {
        bool* target = e.name == "calm"           ? &s.calm
                       : e.name == "colour_blind" ? &s.colour_blind
                       : e.name == "cursor_rings" ? &s.cursor_rings
                       : e.name == "tallies"      ? &s.tallies
                                                  : nullptr;
        if (!target) {
            warnings.push_back(where(file, e) +
                               ": no such setting (calm, colour_blind, cursor_rings, tallies)");
        } else if (!parse_bool(e.value, *target)) {
            warnings.push_back(where(file, e) + ": '" + e.value + "' is neither yes nor no");
        }
        return;
    }
    warnings.push_back(file + ":" + std::to_string(e.line) + ": [" + e.section +
                       "]: no such section (player1, player2, gamepad, input, display)");
}

// A key serves one action: the first binding (player 1 before player 2, in the
// order left, right, up, down, step, use) keeps it.
void drop_doubles(const std::string& file, Settings& s, std::vector<std::string>& warnings) {
    // The binding that holds a key; player -1 means that the key is still free.
    struct Owner {
        int player = -1;
        Action action{};
    };
    // Indexed directly by key code, so each code in the settings must be below 2 * kExtended.
    Owner owner[2 * kExtended] = {};
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a) {
            std::vector<PhysicalKey> kept;
            for (PhysicalKey key : s.keys[p][a]) {
                Owner& o = owner[key];
                const auto action = static_cast<Action>(a);
                // This also catches a key listed twice for the same action, as in "left = Q, Q":
                // the second is dropped, and the warning names that action on both sides.
                if (o.player >= 0) {
                    warnings.push_back(file + ": " + std::string(key_name(key)) +
                                       " is bound twice, to " + binding_name(o.player, o.action) +
                                       " and to " + binding_name(p, action) + "; " +
                                       binding_name(p, action) + " goes without it");
                    continue;
                }
                o = {p, action};
                kept.push_back(key);
            }
            s.keys[p][a] = kept;
            if (kept.empty())
                warnings.push_back(file + ": " + binding_name(p, static_cast<Action>(a)) +
                                   " has no key");
        }
}

// Joins the names in the form that apply() splits again: commas between keys, and an empty string
// for no keys.
std::string key_list(const std::vector<PhysicalKey>& keys) {
    std::string out;
    for (PhysicalKey key : keys) {
        if (!out.empty()) out += ", ";
        out += key_name(key);
    }
    return out;
}

} // namespace

// Indexes the table without a check, so the value must be one of the enum's own.
std::string_view pad_button_name(PadButton button) {
    return kPadButtonNames[static_cast<int>(button)];
}

// No key occurs twice here, and that must stay so: load_settings() returns these settings directly
// in several cases, without passing them through drop_doubles().
Settings default_settings() {
    constexpr PhysicalKey kLeft = 0x14B, kRight = 0x14D, kUp = 0x148, kDown = 0x150;
    constexpr PhysicalKey kKeypadEnter = 0x11C, kRightCtrl = 0x11D, kSlash = 0x35;
    Settings s;
    // The second index is the action, in the order left, right, up, down, step, use. The codes
    // from 0x100 up are keys apart from those without it: 0x14B and 0x4B are two keys, both bound
    // to left.
    s.keys[0][0] = {kLeft, 0x4B};
    s.keys[0][1] = {kRight, 0x4D};
    s.keys[0][2] = {kUp, 0x48};
    s.keys[0][3] = {kDown, 0x50};
    s.keys[0][4] = {0x4C, kSlash};
    s.keys[0][5] = {0x1C, kKeypadEnter};
    s.keys[1][0] = {0x1E};
    s.keys[1][1] = {0x20};
    s.keys[1][2] = {0x11};
    s.keys[1][3] = {0x2D};
    s.keys[1][4] = {0x1F};
    s.keys[1][5] = {0x1D, kRightCtrl};
    return s;
}

// The key bindings and pad buttons are taken from default_settings(), but the values under [input]
// and [display] are fixed text. A changed default in Settings needs the same change here, or the
// first run, which uses the defaults directly, would differ from the second, which reads this
// text.
std::string default_settings_text() {
    const Settings s = default_settings();
    std::string t = "# cellduel settings, written on the first run. cellduel never rewrites this\n"
                    "# file: edit it as you like. What it cannot use is named on standard error\n"
                    "# when the game starts, and skipped.\n"
                    "#\n"
                    "# Keys are named by their place on a PC keyboard, whatever the layout says:\n"
                    "# A..Z, 0..9, Left, Right, Up, Down (the grey arrows), Keypad0..Keypad9,\n"
                    "# KeypadEnter, KeypadPlus, KeypadMinus, Return, Space, Tab, Backspace,\n"
                    "# LeftCtrl, RightCtrl, LeftShift, RightShift, LeftAlt, RightAlt, Insert,\n"
                    "# Delete, Home, End, PageUp, PageDown, Comma, Period, Slash, Semicolon,\n"
                    "# Apostrophe, LeftBracket, RightBracket, Backslash, Minus, Equals, Grave.\n"
                    "# An action may have several keys, separated by commas; a key serves one\n"
                    "# action only. Escape (it ends the game) and Space (it leaves the title)\n"
                    "# serve no player. F1..F12 belong to the window; so do P and Pause (they\n"
                    "# pause) unless P is bound here.\n";
    // One section for each player, with its heading counted from 1 as apply() expects, and one
    // line for each action.
    for (int p = 0; p < kPlayerCount; ++p) {
        t += "\n[player" + std::to_string(p + 1) + "]\n";
        for (int a = 0; a < kActionCount; ++a)
            t += std::string(action_name(static_cast<Action>(a))) + " = " + key_list(s.keys[p][a]) +
                 "\n";
    }
    t += "\n[gamepad]\n"
         "# The first pad to press a button plays player 1, the next player 2. The\n"
         "# d-pad and the left stick move; Start pauses. Buttons by SDL's names: a, b,\n"
         "# x, y, back, start, leftshoulder, rightshoulder, leftstick, rightstick. Pads\n"
         "# SDL does not know: add their mappings to gamecontrollerdb.txt beside this\n"
         "# file.\n"
         "step = " +
         std::string(pad_button_name(s.pad_step)) +
         "\nuse = " + std::string(pad_button_name(s.pad_use)) +
         "\n"
         "\n[input]\n"
         "# step = press: a press of a step key or button steps the tool once.\n"
         "# step = held: the tool steps in every frame while the key is held, as the\n"
         "# original had it (at 35 frames a second a short press steps it 3 or 4 times).\n"
         "step = press\n"
         "# use = press: a press of a use key or button lays one trail, one mine or\n"
         "# the poison; the fire extinguisher sprays while the key is held.\n"
         "# use = held: every tool is used in every frame while the key is held, as\n"
         "# the original had it (a short press lays two or three mines).\n"
         "use = press\n"
         "\n[display]\n"
         "# calm = yes shows the players' cells at a steady brightness instead of the\n"
         "# pulsing, which flashes over the whole arena (also --calm, and F4 in the game).\n"
         "calm = no\n"
         "# colour_blind = yes shows the players in blue and orange (also --colour-blind).\n"
         "colour_blind = no\n"
         "# A ring around each cursor (F2 toggles it) and each player's cell count (F3).\n"
         "cursor_rings = yes\n"
         "tallies = yes\n";
    return t;
}

Settings parse_settings(std::string_view text, const std::string& file,
                        std::vector<std::string>& warnings) {
    Settings s = default_settings();
    // One NUL byte anywhere rejects the whole text, before any entry is read. UTF-16 files usually
    // end here, because their plain letters carry zero bytes.
    if (text.find('\0') != std::string_view::npos) {
        warnings.push_back(file + ": not a text file; the defaults stand");
        return s;
    }
    for (const Entry& e : read_entries(text, file, warnings)) apply(e, file, s, warnings);
    drop_doubles(file, s, warnings);
    return s;
}

// Null and empty arguments both count as unset. XDG_CONFIG_HOME is used only if it is an absolute
// path: "conf" is passed over and HOME decides, while "/home/me/conf" gives
// "/home/me/conf/cellduel/cellduel.ini".
std::string default_settings_path(const char* xdg_config_home, const char* home) {
    if (xdg_config_home && *xdg_config_home == '/')
        return std::string(xdg_config_home) + "/cellduel/cellduel.ini";
    if (home && *home) return std::string(home) + "/.config/cellduel/cellduel.ini";
    return {};
}

Settings load_settings(const std::string& path, bool& created, std::vector<std::string>& warnings) {
    // Set at once, so that the caller finds false after every path but a complete first write.
    created = false;
    std::error_code ec;
    // symlink_status looks at a link itself and not at its target, so a link that points nowhere
    // counts as existing: nothing is written through it, and the reading below reports the
    // trouble.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // An error here is not looked at, because the fopen that follows fails too if the
        // directory is missing, and its warning covers both.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // "x": never replaces a file that appeared meanwhile.
        std::FILE* out = std::fopen(path.c_str(), "wx");
        if (!out) {
            warnings.push_back(path + ": cannot be written: " + std::strerror(errno));
            return default_settings();
        }
        const std::string text = default_settings_text();
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        // fclose stands first so that the file is closed even after a short write; the other way
        // round, || would skip it. Its result counts because buffered text may reach the disk only
        // then, and a full disk shows up at that moment.
        if ((std::fclose(out) != 0 || !written)) {
            warnings.push_back(path + ": cannot be written: " + std::strerror(errno ? errno : EIO));
            // Half a file must not stay behind: the next run would find it, read it as the user's
            // own and never write the full text.
            std::remove(path.c_str());
            return default_settings();
        }
        created = true;
        return default_settings();
    }
    std::string text, reason;
    // An existing file that cannot be read is left as it is, and the game starts with the defaults
    // and a warning.
    if (!pc::read_file(path, "settings file", size_t{1} << 20, text, reason)) {
        warnings.push_back(path + ": " + reason + "; the defaults stand");
        return default_settings();
    }
    return parse_settings(text, path, warnings);
}

} // namespace cellduel::window
