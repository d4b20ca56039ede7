/*
 * Reads who sits at a side from text and names a seat for reports. parse_side knows a person or
 * the computer, while parse_player adds the fixed players and refuses a person. Results are built
 * in a local Seat, so the caller's seat changes only when parsing succeeds.
 */
#include "seat.h"

namespace cellduel::bot {
namespace {

bool parse_level(std::string_view text, int& level) {
    // The length test comes first, so text[0] is not read from an empty text. "6" passes, "7" and
    // "10" do not.
    if (text.size() != 1 || text[0] < '0' + kMinLevel || text[0] > '0' + kMaxLevel) return false;
    level = text[0] - '0';
    return true;
}

} // namespace

bool parse_side(std::string_view text, Seat& seat) {
    Seat parsed;
    if (text == "human") {
        seat = parsed;
        return true;
    }
    parsed.kind = Seat::Kind::cpu;
    if (text == "cpu") {
        // Plain "cpu" keeps the Seat's default level, 3.
        seat = parsed;
        return true;
    }
    // "cpu:5" leaves "5" for parse_level. "cpu:" leaves nothing and fails.
    if (text.substr(0, 4) != "cpu:" || !parse_level(text.substr(4), parsed.level)) return false;
    seat = parsed;
    return true;
}

bool parse_player(std::string_view text, Seat& seat, std::string& error) {
    Seat parsed;
    if (text == "idle") {
        parsed.kind = Seat::Kind::idle;
    } else if (text == "random") {
        parsed.kind = Seat::Kind::random;
    } else if (text == "beginner") {
        parsed.kind = Seat::Kind::beginner;
    } else if (text.substr(0, 7) == "script:" && text.size() > 7) {
        parsed.kind = Seat::Kind::script;
        // Only the name is stored. script_keys stays null until the events are read.
        parsed.script = std::string(text.substr(7));
    } else if (parse_level(text, parsed.level)) {
        parsed.kind = Seat::Kind::cpu;
    } else if (!parse_side(text, parsed) || parsed.kind != Seat::Kind::cpu) {
        // The text is cut to 40 characters to keep the message short.
        error = "unknown player '" + std::string(text.substr(0, 40)) +
                "' (a level 1..6, cpu[:LEVEL], idle, random, beginner or script:FILE)";
        return false;
    }
    seat = parsed;
    return true;
}

std::string player_name(const Seat& seat) {
    switch (seat.kind) {
    case Seat::Kind::human:
        return "human";
    case Seat::Kind::cpu:
        return "level " + std::to_string(seat.level);
    case Seat::Kind::idle:
        return "idle";
    case Seat::Kind::random:
        return "random";
    case Seat::Kind::beginner:
        return "beginner";
    case Seat::Kind::script:
        return "script " + seat.script;
    }
    return "?";
}

} // namespace cellduel::bot
