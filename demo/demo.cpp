/*
 * Turns a demo's text into a Demo and back, and compares a demo with a game's state and pictures.
 * For reading, parse_demo splits the text into lines of words and passes each to one Parser, which
 * goes from the format line through the header, then events and checks, to the end line, filling
 * the caller's Demo on the way. The number of checks read so far is the frame being read, and the
 * order of events and checks is tested against it. For writing, format_demo merges the separate
 * lists of ticks, events and checks into that same order, so what it prints must keep to the
 * Parser's rules.
 */
#include "demo.h"

#include "bindings.h"
#include "script.h"

#include <cinttypes>
#include <cstdio>

namespace cellduel::demo {
namespace {

using cellduel::parse_number;

// A title wait polls a few dozen times a second, at most some hundreds while
// keys are pressed: this many polls is days at the title, and no demo's.
constexpr uint64_t kMostTitleHandOffs = (1u << 24) - 1;
using cellduel::quoted;

// Padded with zeros to 16 digits, because the Parser takes a state hash of exactly that length;
// with the terminator that is 17 of the 20 bytes.
std::string hex64(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

std::string hex32(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08" PRIx32, value);
    return text;
}

// Takes exactly `digits` lower-case hex digits: a shorter word, a longer one or an upper-case
// letter fails. After a bad digit `value` holds only the digits before it, so use it only when
// this returns true.
bool parse_hex(std::string_view text, size_t digits, uint64_t& value) {
    if (text.size() != digits) return false;
    value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        // Each digit is below 16 and fills the four bits just freed: "1f" gives 1, then 1 << 4 |
        // 15 = 31. Sixteen digits fill the 64 bits exactly.
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

// The inverse of Parser::stamp. A title stamp has no frame to print; frame 17 with hand-off 0
// becomes "at 17.0".
std::string stamp_text(const Stamp& stamp) {
    if (stamp.title) return "title " + std::to_string(stamp.hand_off);
    return "at " + std::to_string(stamp.frame) + "." + std::to_string(stamp.hand_off);
}

// The top bit of a key byte tells a release from a press, and the low seven bits are the key's
// code. A code of 0 or one without a name is written as the whole byte, top bit included, so that
// it reads back unchanged: 0x80 becomes "byte 128".
std::string key_text(uint8_t byte) {
    const char* name = cellduel::key_name(static_cast<uint8_t>(byte & 0x7F));
    if (!name || (byte & 0x7F) == 0) return "byte " + std::to_string(byte);
    return std::string(byte & 0x80 ? "up " : "down ") + name;
}

// The part of a check line after "check F": the hash, then each part's low 32 bits.
std::string check_text(const Check& check) {
    // The parts go out in index order with their names, and Parser::check expects the same names
    // at the same places. Changing the order or a name makes older demos unreadable.
    std::string text = hex64(check.hash);
    for (size_t i = 0; i < kStateParts; ++i)
        text.append(" ").append(state_part_name(i)).append("=").append(hex32(check.parts[i]));
    return text;
}

// Holds what must be remembered between lines. The first failure ends the parse, since parse_demo
// stops at it, so no method has to restore the state after an error.
class Parser {
  public:
    Parser(Demo& demo, std::string& error) : demo_(demo), error_(error) {}

    // Takes the words of one line, at least one, and picks the method by the first. Until the
    // format line has been accepted no other statement is looked at.
    bool line(const std::vector<std::string_view>& words) {
        const std::string_view what = words[0];
        if (!started_) {
            if (what != "cellduel-demo")
                return fail("not a cellduel demo (its first line is not 'cellduel-demo N')");
            uint64_t format = 0;
            // The bound of 1 << 30 keeps the later cast to int in range.
            if (words.size() != 2 || !parse_number(words[1], 1u << 30, format))
                return fail("'cellduel-demo' needs the format's version");
            if (format > static_cast<uint64_t>(kFormatVersion))
                return fail("demo format " + std::to_string(format) +
                            " is newer than this cellduel reads (" +
                            std::to_string(kFormatVersion) + ")");
            if (format < 1) return fail("demo format 0 does not exist");
            demo_.format = static_cast<int>(format);
            started_ = true;
            return true;
        }
        if (ended_) return fail("nothing may follow the 'end' line");
        // A text or number statement given twice is accepted, and the later value replaces the
        // earlier one.
        if (what == "game-version") return header_text(words, demo_.game_version, seen_version_);
        if (what == "picture") return picture(words);
        if (what == "start-tick")
            return header_number(words, 0xFFFFFFFFu, 0, seen_start_,
                                 [&](uint64_t v) { demo_.start_tick = static_cast<uint32_t>(v); });
        // 0 is let through here because it is valid with a real clock; the clock line may come
        // later, so header_done tests the two together.
        if (what == "fps")
            return header_number(words, 1000, 0, seen_fps_,
                                 [&](uint64_t v) { demo_.fps = static_cast<int>(v); });
        if (what == "limit")
            return header_number(words, 0x7FFFFFFF, 2, seen_limit_,
                                 [&](uint64_t v) { demo_.time_limit = static_cast<int32_t>(v); });
        if (what == "clock") {
            if (events_started_) return fail("'clock' belongs to the header, before the events");
            if (words.size() != 2 || (words[1] != "real" && words[1] != "virtual"))
                return fail("'clock' is 'real' or 'virtual'");
            demo_.virtual_clock = words[1] == "virtual";
            seen_clock_ = true;
            return true;
        }
        if (what == "player") {
            if (events_started_) return fail("'player' belongs to the header, before the events");
            // The length is tested before the fifth character is read. The level is one digit from
            // 1 to 9, so "cpu:3" passes while "cpu:0" and "cpu:12" do not.
            if (words.size() != 3 || (words[1] != "1" && words[1] != "2") || words[2].size() != 5 ||
                words[2].substr(0, 4) != "cpu:" || words[2][4] < '1' || words[2][4] > '9')
                return fail("'player' is 'player 1 cpu:LEVEL' or 'player 2 cpu:LEVEL'");
            demo_.players[words[1][0] - '1'] = std::string(words[2]);
            return true;
        }
        if (what == "title" || what == "at") return event(words);
        if (what == "check") return check(words);
        if (what == "end") return end(words);
        return fail("unknown statement " + quoted(what));
    }

    // After the last line.
    bool finish(int& line, int last_line) {
        // Without a space press or a quit at the title, playback would wait there for good. The
        // fault is put at the last title line, or at the end line when there is no title line.
        if (ended_ && !leaves_title_) {
            line = last_title_line_ > 0 ? last_title_line_ : end_line_;
            return fail("the title lines never press space (the game could never leave its "
                        "title)");
        }
        if (!started_) {
            line = 1;
            return fail("not a cellduel demo (empty)");
        }
        if (!ended_) {
            line = last_line;
            return fail("the demo stops before its 'end' line (cut off?)");
        }
        return true;
    }

  private:
    // Returns false so that a caller can set the message and give up in one statement.
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // Called by each event, check and end line; the first of them closes the header. The picture
    // and player lines are optional, so their absence is not reported.
    bool header_done() {
        if (events_started_) return true;
        if (!seen_version_ || !seen_start_ || !seen_fps_ || !seen_limit_ || !seen_clock_)
            return fail("the header is incomplete (game-version, start-tick, fps, limit and clock "
                        "come before the events)");
        if (demo_.virtual_clock && demo_.fps == 0)
            return fail("a demo of the virtual clock needs fps 1..1000");
        events_started_ = true;
        return true;
    }

    bool header_text(const std::vector<std::string_view>& words, std::string& out, bool& seen) {
        if (events_started_)
            return fail(quoted(words[0]) + " belongs to the header, before the events");
        if (words.size() != 2) return fail(quoted(words[0]) + " needs one word");
        out = std::string(words[1]);
        seen = true;
        return true;
    }

    // `set` runs only once the value is known to lie in min..max. The casts in the callers'
    // lambdas rely on that, so `max` must fit the field it is stored in.
    template <typename Set>
    bool header_number(const std::vector<std::string_view>& words, uint64_t max, uint64_t min,
                       bool& seen, Set set) {
        if (events_started_)
            return fail(quoted(words[0]) + " belongs to the header, before the events");
        uint64_t value = 0;
        if (words.size() != 2 || !parse_number(words[1], max, value) || value < min)
            return fail("bad " + quoted(words[0]) + " (" + std::to_string(min) + ".." +
                        std::to_string(max) + ")");
        set(value);
        seen = true;
        return true;
    }

    bool picture(const std::vector<std::string_view>& words) {
        if (events_started_) return fail("'picture' belongs to the header, before the events");
        if (words.size() != 3) return fail("'picture' needs a name and a CRC-32 (or 'missing')");
        PictureCheck check;
        check.name = std::string(words[1]);
        uint64_t crc = 0;
        if (words[2] == "missing") {
            check.found = false;
        } else if (parse_hex(words[2], 8, crc)) {
            check.found = true;
            check.crc = static_cast<uint32_t>(crc);
        } else {
            return fail("bad CRC-32 " + quoted(words[2]) + " (8 hex digits, or 'missing')");
        }
        demo_.pictures.push_back(check);
        return true;
    }

    // Reads "title H" or "at F.H" into `stamp`, which is written only on success. "at 17.0" splits
    // at the dot into frame 17 and hand-off 0.
    bool stamp(const std::vector<std::string_view>& words, Stamp& stamp) {
        if (words.size() < 2) return fail(quoted(words[0]) + " needs a stamp");
        uint64_t value = 0;
        if (words[0] == "title") {
            if (!parse_number(words[1], 0xFFFFFFFFu, value))
                return fail("bad hand-off " + quoted(words[1]));
            if (value > kMostTitleHandOffs)
                return fail("title hand-off " + quoted(words[1]) +
                            " is more than a title wait ever reaches (0.." +
                            std::to_string(kMostTitleHandOffs) + ")");
            stamp = {true, 0, static_cast<uint32_t>(value)};
            return true;
        }
        const std::string_view text = words[1];
        const size_t dot = text.find('.');
        uint64_t hand_off = 0;
        // Frames stop at half the 64-bit range, so adding 1 to one cannot wrap around to 0.
        if (dot == std::string_view::npos ||
            !parse_number(text.substr(0, dot), UINT64_MAX >> 1, value) ||
            !parse_number(text.substr(dot + 1), 0xFFFFFFFFu, hand_off))
            return fail("bad stamp " + quoted(text) + " (FRAME.HAND-OFF)");
        stamp = {false, value, static_cast<uint32_t>(hand_off)};
        return true;
    }

    bool event(const std::vector<std::string_view>& words) {
        if (!header_done()) return false;
        Stamp at;
        if (!stamp(words, at)) return false;
        // An equal stamp passes, since several keys, or a tick and a key, may share one hand-off.
        if (at < last_) return fail("this line comes before the one above it (stamps go in order)");
        // The count of checks is the frame now open. After checks 0, 1 and 2 it is 3: "at 4.0"
        // comes too early because check 3 has not been read, and "at 2.1" comes too late.
        if (!at.title && at.frame > demo_.checks.size())
            return fail("an event of frame " + std::to_string(at.frame) +
                        " before the check of frame " + std::to_string(demo_.checks.size()));
        if (!at.title && at.frame < demo_.checks.size())
            return fail("an event of frame " + std::to_string(at.frame) + " after its check line");
        last_ = at;
        if (words.size() < 3)
            return fail("expected 'down KEY', 'up KEY', 'byte N', 'tick N' or 'quit'");
        const std::string_view what = words[2];
        // A quit line ends after its third word; the other events carry one value more.
        const size_t want = what == "quit" ? 3 : 4;
        if (words.size() != want) {
            if (words.size() > want)
                return fail("unexpected " + quoted(words[want]) + " at the end of the line");
            return fail(quoted(what) + " needs a value");
        }
        if (at.title) last_title_line_ = line_;
        if (what == "quit") {
            if (at.title) leaves_title_ = true;
            demo_.events.push_back({at, EventKind::quit, 0});
            return true;
        }
        uint64_t value = 0;
        // Ticks are kept in a list of their own, because playback consumes them at clock reads and
        // the events at hand-offs.
        if (what == "tick") {
            if (demo_.virtual_clock) return fail("a tick value in a demo of the virtual clock");
            if (!parse_number(words[3], 0xFFFFFFFFu, value))
                return fail("bad tick " + quoted(words[3]));
            demo_.ticks.push_back({at, static_cast<uint32_t>(value)});
            return true;
        }
        uint8_t byte = 0;
        if (what == "byte") {
            if (!parse_number(words[3], 255, value))
                return fail("bad byte " + quoted(words[3]) + " (0..255)");
            byte = static_cast<uint8_t>(value);
        } else if (what == "down" || what == "up") {
            uint8_t code = 0;
            if (!cellduel::parse_key(words[3], code, error_)) return false;
            // A release is the key's code plus 128, so code 30 becomes 158; key_text undoes this
            // through the top bit.
            byte = what == "down" ? code : static_cast<uint8_t>(code + 128);
        } else {
            return fail("unknown event " + quoted(what) + " (down, up, byte, tick or quit)");
        }
        // The whole byte is compared, so a release of space does not count, while a "byte N" line
        // with the same value as the press does.
        if (at.title && byte == kSpace) leaves_title_ = true;
        demo_.events.push_back({at, EventKind::key, byte});
        return true;
    }

    bool check(const std::vector<std::string_view>& words) {
        if (!header_done()) return false;
        uint64_t frame = 0;
        if (words.size() < 2 || !parse_number(words[1], UINT64_MAX >> 1, frame))
            return fail("'check' needs a frame number");
        // The list index serves as the frame number, so a skipped, repeated or swapped check is
        // refused here.
        if (frame != demo_.checks.size())
            return fail("the check of frame " + std::to_string(frame) + " where frame " +
                        std::to_string(demo_.checks.size()) + "'s belongs");
        // The three words before the parts are "check", the frame number and the hash.
        if (words.size() != 3 + kStateParts)
            return fail("a check line holds the hash and its " + std::to_string(kStateParts) +
                        " parts");
        uint64_t whole = 0;
        if (!parse_hex(words[2], 16, whole)) return fail("bad state hash " + quoted(words[2]));
        Check hashes;
        hashes.hash = whole;
        for (size_t i = 0; i < kStateParts; ++i) {
            const std::string prefix = std::string(state_part_name(i)) + "=";
            const std::string_view word = words[3 + i];
            uint64_t part = 0;
            // The prefix test must stay first: it proves the word is at least that long, and the
            // second substr would throw on a start beyond the word's end.
            if (word.substr(0, prefix.size()) != prefix ||
                !parse_hex(word.substr(prefix.size()), 8, part))
                return fail("expected " + prefix + "HHHHHHHH, not " + quoted(word));
            hashes.parts[i] = static_cast<uint32_t>(part);
        }
        demo_.checks.push_back(hashes);
        // The frame is closed, so the next stamp may be no lower than the start of the following
        // one: after check 4 that is 5.0.
        last_ = {false, frame + 1, 0};
        return true;
    }

    bool end(const std::vector<std::string_view>& words) {
        if (!header_done()) return false;
        uint64_t frames = 0, hash = 0;
        if (words.size() != 3 || !parse_number(words[1], UINT64_MAX >> 1, frames) ||
            !parse_hex(words[2], 16, hash))
            return fail("'end' needs the frames played and the final state hash");
        // Frames count from 0, so a demo whose last check is 17 must say 18 here.
        if (frames != demo_.checks.size())
            return fail("'end' says " + std::to_string(frames) + " frames, the checks " +
                        std::to_string(demo_.checks.size()));
        demo_.frames = frames;
        demo_.final_hash = hash;
        ended_ = true;
        end_line_ = line_;
        return true;
    }

    // Both references belong to the caller and must outlive the Parser. The demo is filled line by
    // line, so after a failure it holds whatever came before the fault.
    Demo& demo_;
    std::string& error_;
    // These only ever turn true, in the order started_, events_started_, ended_, and mark how far
    // into the demo the Parser is.
    bool started_ = false, ended_ = false, events_started_ = false;
    bool seen_version_ = false, seen_start_ = false, seen_fps_ = false, seen_limit_ = false,
         seen_clock_ = false;
    // The lowest stamp the next event may have; it starts at the title's first hand-off.
    Stamp last_{true, 0, 0};
    bool leaves_title_ = false; // a space pressed (or a quit) at the title
    int last_title_line_ = 0, end_line_ = 0;

  public:
    // Must be set before each call of line(), which copies it into last_title_line_ and end_line_
    // for the messages of finish.
    int line_ = 0; // the line being read
};

} // namespace

// Clears `demo` first, so nothing of an earlier parse survives. When a line fails, `line` still
// names it; only finish may point it elsewhere.
bool parse_demo(std::string_view text, Demo& demo, int& line, std::string& error) {
    demo = Demo{};
    Parser parser(demo, error);
    line = 0;
    int last_line = 0;
    size_t pos = 0;
    std::vector<std::string_view> words;
    while (pos < text.size()) {
        if (!cellduel::read_line(text, pos, line, words, error)) return false;
        // A line without words leaves last_line alone, so a cut-off demo is reported at its last
        // statement, not at blank lines after it.
        if (words.empty()) continue;
        last_line = line;
        parser.line_ = line;
        if (!parser.line(words)) return false;
    }
    return parser.finish(line, last_line);
}

// Expects the events and ticks each sorted by stamp, with checks[f] belonging to frame f. It
// checks none of this, and a list out of order gives text that parse_demo refuses.
std::string format_demo(const Demo& demo) {
    std::string out;
    out +=
        "# A cellduel demo: play it with 'cellduel --play FILE' (add --headless to verify it).\n";
    out += "cellduel-demo " + std::to_string(demo.format) + "\n";
    out += "game-version " + demo.game_version + "\n";
    for (const PictureCheck& p : demo.pictures)
        out += "picture " + p.name + " " + (p.found ? hex32(p.crc) : std::string("missing")) + "\n";
    out += "start-tick " + std::to_string(demo.start_tick) + "\n";
    out += "fps " + std::to_string(demo.fps) + "\n";
    out += "limit " + std::to_string(demo.time_limit) + "\n";
    out += std::string("clock ") + (demo.virtual_clock ? "virtual" : "real") + "\n";
    for (int side = 0; side < 2; ++side)
        if (!demo.players[side].empty())
            out += "player " + std::to_string(side + 1) + " " + demo.players[side] + "\n";
    // Cursors into the events and the ticks; they only move forward, so each entry is written at
    // most once.
    size_t e = 0, t = 0;
    // Ticks before events at the same stamp: a clock read comes before the
    // hand-off that shares its stamp.
    auto emit_until = [&](const Stamp& before) {
        for (;;) {
            const bool tick = t < demo.ticks.size() && demo.ticks[t].stamp < before;
            const bool event = e < demo.events.size() && demo.events[e].stamp < before;
            if (!tick && !event) break;
            if (tick && (!event || !(demo.events[e].stamp < demo.ticks[t].stamp))) {
                out += stamp_text(demo.ticks[t].stamp) + " tick " +
                       std::to_string(demo.ticks[t].value) + "\n";
                ++t;
            } else {
                const Event& ev = demo.events[e++];
                out += stamp_text(ev.stamp) + " " +
                       (ev.kind == EventKind::quit ? "quit" : key_text(ev.byte)) + "\n";
            }
        }
    };
    for (size_t f = 0; f < demo.checks.size(); ++f) {
        // The bound is the start of the next frame, so what is stamped in frame f goes out ahead
        // of its check. For f = 0 the bound is 1.0, which also lets the title lines out.
        emit_until({false, f + 1, 0});
        out += "check " + std::to_string(f) + " " + check_text(demo.checks[f]) + "\n";
    }
    // The highest stamp there is, used as the bound, lets out what follows the last check, such as
    // a quit in a frame that was never completed.
    emit_until({false, UINT64_MAX, UINT32_MAX});
    out += "end " + std::to_string(demo.frames) + " " + hex64(demo.final_hash) + "\n";
    return out;
}

Check check_of(const Game& game) {
    const StateHashes hashes = state_hashes(game);
    Check check;
    check.hash = hashes.whole();
    // The cast keeps the low half: 0x1122334455667788 is stored as 0x55667788.
    for (size_t i = 0; i < kStateParts; ++i) check.parts[i] = static_cast<uint32_t>(hashes.part[i]);
    return check;
}

std::string check_difference(const Check& a, const Check& b) {
    for (size_t i = 0; i < kStateParts; ++i)
        if (a.parts[i] != b.parts[i]) return state_part_name(i);
    // The parts can agree in their low 32 bits while the whole hashes differ; then no part can be
    // named and the answer is "state".
    return a.hash == b.hash ? "" : "state";
}

GameConfig config_of(const Demo& demo) {
    GameConfig config;
    config.time_limit = demo.time_limit;
    config.start_tick = demo.start_tick;
    config.fps = demo.fps > 0 ? demo.fps : 35; // 0: a window paced flat out, on a real clock
    config.virtual_clock = demo.virtual_clock;
    return config;
}

std::string picture_difference(const Demo& demo, const pc::Disk& disk) {
    for (const PictureCheck& p : demo.pictures) {
        const pc::DiskFile* file = disk.find(p.name);
        // A picture the disk does not list counts the same as one listed but not found. The CRCs
        // are compared only when both sides have the picture, and pictures the demo does not
        // mention are not looked at.
        const bool found = file && file->found;
        if (found != p.found || (found && file->crc != p.crc)) return p.name;
    }
    return "";
}

} // namespace cellduel::demo
