// Scripts for the headless machine: keyboard events frame by frame.
//
//     start-tick N      tick count when the machine starts; 0..4294967295
//     fps N             frames a second of the virtual clock; 1..1000
//     title down KEY    delivered in order while the title waits
//     title up KEY
//     at F down KEY     the key goes down before frame F begins
//     at F up KEY
//     at F byte N       one raw keyboard byte 0..255
//
// One statement a line, '#' starts a comment, numbers decimal or 0x hex.
// KEY is a scan code 1..127 or a name (esc w enter ctrl a s d x space up left kp5 right down).
#pragma once

#include "bindings.h"
#include "frame_event.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellduel {

struct Script {
    uint32_t start_tick = 0;
    std::optional<int> fps; // unset: the command line's, else 35
    // Delivered while the title waits; by default space is tapped.
    std::vector<uint8_t> title{kSpace, static_cast<uint8_t>(kSpace | 0x80)};
    bool has_title_lines = false;
    FrameEvents frames; // in order of frames
};

// Parses a script. On a malformed statement returns false and sets `line` and
// `error` (what is wrong).
bool parse_script(std::string_view text, Script& script, int& line, std::string& error);

// Reads the script file `path` and parses it. False with `error` and `line`:
// the line that is wrong, or 0 when the file itself cannot be used (missing,
// no regular file, larger than 64 MiB, too large to hold in memory).
bool load_script(const std::string& path, Script& script, int& line, std::string& error);

// Reads a number: decimal or 0x hex, nothing else, at most `max`.
bool parse_number(std::string_view text, uint64_t max, uint64_t& value);

// The script's name of scan code `code` ("left", "esc", ...), or null.
const char* key_name(uint8_t code);
// A key as scripts write it, a name or a scan code 1..127; false (with
// `error`) for anything else.
bool parse_key(std::string_view word, uint8_t& code, std::string& error);
// A word for an error message, quoted and shortened to printable characters.
std::string quoted(std::string_view word);
// The words of a line, split at spaces and tabs.
std::vector<std::string_view> split_words(std::string_view line);

// Reads the line of `text` that starts at `pos` (which moves past it; `line`
// counts it) into `words`, without its comment and a CR at its end. False,
// with `error` set, for a line with a control character other than a tab.
bool read_line(std::string_view text, size_t& pos, int& line, std::vector<std::string_view>& words,
               std::string& error);

} // namespace cellduel
