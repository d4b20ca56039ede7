/*
 * Reads a player's description from text into a PlayerSpec and gives a spec its name for reports.
 * parse_player tries the fixed words first, then a bare level, then whatever parse_side accepts.
 * Both parsers fill a local spec and copy it out on success, so a failed call leaves the caller's
 * spec as it was.
 */
#include "player_spec.h"

namespace cellduel::bot {
namespace {

bool parse_level(std::string_view text, int& level) {
    // Exactly one digit passes, so "03" and an empty text fail, and `level` is then untouched.
    if (text.size() != 1 || text[0] < '0' + kMinLevel || text[0] > '0' + kMaxLevel) return false;
    level = text[0] - '0';
    return true;
}

} // namespace

bool parse_side(std::string_view text, PlayerSpec& spec) {
    PlayerSpec parsed;
    if (text == "human") {
        spec = parsed;
        return true;
    }
    parsed.kind = PlayerSpec::Kind::cpu;
    if (text == "cpu") {
        spec = parsed;
        return true;
    }
    if (text.substr(0, 4) != "cpu:" || !parse_level(text.substr(4), parsed.level)) return false;
    spec = parsed;
    return true;
}

bool parse_player(std::string_view text, PlayerSpec& spec, std::string& error) {
    PlayerSpec parsed;
    if (text == "idle") {
        parsed.kind = PlayerSpec::Kind::idle;
    } else if (text == "random") {
        parsed.kind = PlayerSpec::Kind::random;
    } else if (text.substr(0, 7) == "script:" && text.size() > 7) {
        parsed.kind = PlayerSpec::Kind::script;
        parsed.script = std::string(text.substr(7));
    } else if (parse_level(text, parsed.level)) {
        parsed.kind = PlayerSpec::Kind::cpu;
    } else if (!parse_side(text, parsed) || parsed.kind != PlayerSpec::Kind::cpu) {
        // "human" ends here too: parse_side accepts it, but its kind is not cpu.
        error = "unknown player '" + std::string(text.substr(0, 40)) +
                "' (a level 1..5, cpu[:LEVEL], idle, random or script:FILE)";
        return false;
    }
    spec = parsed;
    return true;
}

std::string player_name(const PlayerSpec& spec) {
    switch (spec.kind) {
    case PlayerSpec::Kind::human:
        return "human";
    case PlayerSpec::Kind::cpu:
        return "level " + std::to_string(spec.level);
    case PlayerSpec::Kind::idle:
        return "idle";
    case PlayerSpec::Kind::random:
        return "random";
    case PlayerSpec::Kind::script:
        return "script " + spec.script;
    }
    // Reached only by a kind outside the enumeration.
    return "?";
}

} // namespace cellduel::bot
