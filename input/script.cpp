/*
 * Turns script text into settings, title bytes and frame events, stopping at the first error.
 * load_script reads the file and hands its text to parse_script, which takes one line at a time
 * from read_line and gives the words to parse_line; parse_event, parse_key and parse_number decode
 * the operands. A failure travels back as false with a message in `error`, while `line` holds the
 * count read_line has reached, so the caller can point at the place.
 */
#include "script.h"

#include "bindings.h"
#include "files.h"

#include <array>
#include <new>

namespace cellduel {
namespace {

struct KeyName {
    std::string_view name;
    uint8_t code;
};

// The key names, from the bindings (player 1's, player 2's, then the game's own).
constexpr std::array<KeyName, 14> kKeyNames{{{"left", kPlayerKeys[0].left},
                                             {"right", kPlayerKeys[0].right},
                                             {"up", kPlayerKeys[0].up},
                                             {"down", kPlayerKeys[0].down},
                                             {"kp5", kPlayerKeys[0].step},
                                             {"enter", kPlayerKeys[0].use},
                                             {"a", kPlayerKeys[1].left},
                                             {"d", kPlayerKeys[1].right},
                                             {"w", kPlayerKeys[1].up},
                                             {"x", kPlayerKeys[1].down},
                                             {"s", kPlayerKeys[1].step},
                                             {"ctrl", kPlayerKeys[1].use},
                                             {"esc", kEscape},
                                             {"space", kSpace}}};

} // namespace

// The words are views into `line`, not copies, so the text behind them must outlive the result.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave `start` at its end with nothing after it; the test
        // keeps that from becoming an empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Shortens a word for an error message, so a binary file gives a readable line.
std::string quoted(std::string_view word) {
    // At most 24 bytes are kept, and each one outside printable ASCII becomes '?'. Bytes from 128
    // up fail the test whether char is signed or not.
    std::string out = "'";
    for (char c : word.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
    if (word.size() > 24) out += "...";
    return out + "'";
}

// Returning data() as a C string works because each name in the table views a whole string
// literal, which ends in a null character.
const char* key_name(uint8_t code) {
    for (const KeyName& key : kKeyNames)
        if (key.code == code) return key.name.data();
    return nullptr;
}

// Names are tried before numbers, so "enter", "28" and "0x1C" all give 28. `code` is written only
// on success.
bool parse_key(std::string_view word, uint8_t& code, std::string& error) {
    for (const KeyName& key : kKeyNames)
        if (key.name == word) {
            code = key.code;
            return true;
        }
    uint64_t value = 0;
    if (!parse_number(word, 127, value) || value < 1) {
        error = "unknown key " + quoted(word) + " (a scan code 1..127 or a key name)";
        return false;
    }
    code = static_cast<uint8_t>(value);
    return true;
}

namespace {

// "down KEY", "up KEY" (and, when `raw_allowed`, "byte N") into one byte.
bool parse_event(const std::vector<std::string_view>& words, size_t first, bool raw_allowed,
                 uint8_t& byte, std::string& error) {
    // `first` is the index of the event's verb: 1 after "title", 2 after "at F". Exactly two words
    // must stand from there on, the verb and its operand.
    if (words.size() <= first) {
        error = raw_allowed ? "expected 'down KEY', 'up KEY' or 'byte N'"
                            : "expected 'down KEY' or 'up KEY'";
        return false;
    }
    std::string_view what = words[first];
    bool known = what == "down" || what == "up" || (raw_allowed && what == "byte");
    if (!known) {
        error = "unknown event " + quoted(what) +
                (raw_allowed ? " (down, up or byte)" : " (down or up)");
        return false;
    }
    if (words.size() == first + 1) {
        error = what == "byte"   ? "'byte' needs a byte"
                : what == "down" ? "'down' needs a key"
                                 : "'up' needs a key";
        return false;
    }
    if (words.size() > first + 2) {
        error = "unexpected " + quoted(words[first + 2]) + " at the end of the line";
        return false;
    }
    if (what == "byte") {
        uint64_t value = 0;
        if (!parse_number(words[first + 1], 255, value)) {
            error = "bad byte " + quoted(words[first + 1]) + " (0..255)";
            return false;
        }
        byte = static_cast<uint8_t>(value);
        return true;
    }
    uint8_t code = 0;
    if (!parse_key(words[first + 1], code, error)) return false;
    // A release is the make code with bit 7 set: space is 57 going down and 185 coming up.
    // parse_key gives at most 127, so the sum fits a byte.
    byte = what == "down" ? code : static_cast<uint8_t>(code + 128);
    return true;
}

// Needs at least one word, which parse_script ensures by skipping empty lines. A repeated
// start-tick or fps replaces the earlier value, while title and at lines add up.
bool parse_line(const std::vector<std::string_view>& words, Script& script, std::string& error) {
    std::string_view statement = words[0];
    if (statement == "start-tick" || statement == "fps") {
        bool fps = statement == "fps";
        if (words.size() != 2) {
            error = quoted(statement) + " needs exactly one number";
            return false;
        }
        uint64_t value = 0;
        // parse_number checks only the upper limit, so the zero that fps cannot take is refused
        // separately; start-tick accepts it.
        if (!parse_number(words[1], fps ? 1000 : 0xFFFFFFFFu, value) || (fps && value < 1)) {
            error = (fps ? "bad fps " : "bad start-tick ") + quoted(words[1]) +
                    (fps ? " (1..1000)" : " (0..4294967295)");
            return false;
        }
        if (fps)
            script.fps = static_cast<int>(value);
        else
            script.start_tick = static_cast<uint32_t>(value);
        return true;
    }
    if (statement == "title") {
        uint8_t byte = 0;
        if (!parse_event(words, 1, false, byte, error)) return false;
        // The first title line throws away the default space tap and later ones append. The flag
        // is needed because the default makes the list non-empty from the start.
        if (!script.has_title_lines) script.title.clear();
        script.title.push_back(byte);
        script.has_title_lines = true;
        return true;
    }
    if (statement == "at") {
        uint64_t frame = 0;
        if (words.size() < 2 || !parse_number(words[1], 0xFFFFFFFFu, frame)) {
            error = words.size() < 2 ? "'at' needs a frame number"
                                     : "bad frame " + quoted(words[1]) + " (0..4294967295)";
            return false;
        }
        // Equal frames are accepted and keep the order of their lines, so several keys can change
        // in one frame. Only a step back is refused, which keeps the list sorted: 5, 5, 9 passes,
        // but 5, 4 does not.
        if (!script.frames.empty() && frame < script.frames.back().frame) {
            error = "frame " + std::to_string(frame) + " comes after frame " +
                    std::to_string(script.frames.back().frame) + " (at lines go in frame order)";
            return false;
        }
        uint8_t byte = 0;
        if (!parse_event(words, 2, true, byte, error)) return false;
        script.frames.push_back({frame, byte});
        return true;
    }
    error = "unknown statement " + quoted(statement);
    return false;
}

} // namespace

bool parse_number(std::string_view text, uint64_t max, uint64_t& value) {
    int base = 10;
    // A bare "0x" is too short for this test, stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Without this, empty text would pass as 0.
    if (text.empty()) return false;
    uint64_t result = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        result = result * base + digit;
        // Testing after each digit stops a long number early. With the limits used here, at most
        // 0xFFFFFFFF, the next multiplication cannot overflow 64 bits. `value` stays untouched on
        // failure.
        if (result > max) return false;
    }
    value = result;
    return true;
}

bool read_line(std::string_view text, size_t& pos, int& line, std::vector<std::string_view>& words,
               std::string& error) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(pos, end - pos);
    // A last line without a newline puts `pos` one past the size, which still ends the loop in
    // parse_script. Position and count move before the checks, so a refused line is already
    // counted.
    pos = end + 1;
    ++line;
    if (size_t hash = content.find('#'); hash != std::string_view::npos)
        content = content.substr(0, hash);
    // The CR of a CRLF ending has to go before the control character test, which would refuse it.
    // Comment text was cut off above and is therefore not tested at all.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    // The cast keeps bytes from 128 up from looking negative where char is signed, so they pass.
    for (char c : content)
        if (static_cast<unsigned char>(c) < 32 && c != '\t') {
            error = "not a line of text (control character " +
                    std::to_string(static_cast<unsigned char>(c)) + ")";
            return false;
        }
    words = split_words(content);
    return true;
}

bool parse_script(std::string_view text, Script& script, int& line, std::string& error) {
    // Starting from the defaults drops anything the caller's script held. After a failure it holds
    // the statements parsed before the error.
    script = Script{};
    line = 0;
    int last_title_line = 0;
    bool presses_space = false;
    size_t pos = 0;
    std::vector<std::string_view> words;
    while (pos < text.size()) {
        if (!read_line(text, pos, line, words, error)) return false;
        if (words.empty()) continue;
        if (!parse_line(words, script, error)) return false;
        if (words[0] == "title") {
            last_title_line = line;
            // Only the press counts; the release of space is 185. The list cannot be empty here,
            // since parse_line has just added a byte.
            if (script.title.back() == 57) presses_space = true;
        }
    }
    // A script without title lines keeps the default tap and needs no check. Otherwise the error
    // names the last title line, not the last line of the file.
    if (script.has_title_lines && !presses_space) {
        line = last_title_line;
        error = "the title lines never press space (add 'title down space')";
        return false;
    }
    return true;
}

bool load_script(const std::string& path, Script& script, int& line, std::string& error) {
    constexpr size_t kMaxScript = size_t{64} << 20;
    std::string text;
    line = 0;
    if (!pc::read_file(path, "script", kMaxScript, text, error)) return false;
    // The lists grow with the script, so memory can run out after the text itself was read. That
    // becomes an ordinary failure with `line` at 0, because no single line is to blame.
    try {
        if (parse_script(text, script, line, error)) return true;
    } catch (const std::bad_alloc&) {
        line = 0;
        error = "script too large to hold in memory";
    }
    return false;
}

} // namespace cellduel
