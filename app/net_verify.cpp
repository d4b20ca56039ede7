/*
 * Replays a network game from the inputs in its log and stops at the first frame whose state hash
 * differs from the logged one. The text is read once, line by line: setting lines fill a game
 * configuration, repair lines are collected, and the first frame line builds the game from what
 * was set so far. A time limit or start tick after that is refused, because the start-up has
 * already used them. Every frame line then advances the one replay, so frames must count up from 0
 * without a gap.
 */
#include "net_verify.h"

#include "files.h"
#include "net_game.h"
#include "net_play.h"
#include "session.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace cellduel {
namespace {

constexpr size_t kMaxNetLog = size_t{64} << 20;

std::string at(const std::string& name, int line) {
    return name + ":" + std::to_string(line) + ": ";
}

// A whole word of digits (no sign), at most `max`.
bool number_of(const std::string& word, uint64_t max, uint64_t& value) {
    // Ten digits are enough for 4294967295, the largest `max` asked for here, and cannot overflow
    // 64 bits, so one range test at the end will do. `value` may be changed even when the result
    // is false.
    if (word.empty() || word.size() > 10) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= max;
}

// Two lower-case digits make one byte: "1f" gives 1 * 16 + 15 = 31. Upper-case digits and an odd
// length are refused; empty text gives no bytes and succeeds.
bool unhex(std::string_view text, std::vector<uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

} // namespace

NetVerdict verify_net_log_text(std::string_view text, const std::string& name,
                               std::shared_ptr<const pc::Disk> disk) {
    NetVerdict verdict;
    // Leaves `report` empty, so a failed check prints its error and no result line.
    auto fail = [&](std::string message) {
        verdict.status = 1;
        verdict.error = std::move(message);
        return verdict;
    };
    GameConfig config;
    config.time_limit = 60;
    config.fps = 35;
    config.virtual_clock = true;
    config.disk = std::move(disk);
    std::unique_ptr<NetGame> replay;
    uint32_t checked = 0, compared = 0;
    int number = 0;
    bool header = false;
    // A repair: frames from `differs` up to `frame` differed between the two
    // sides and are not compared; at `frame` the state taken is played on.
    struct Repaired {
        uint32_t differs, frame;
        std::vector<uint8_t> state;
    };
    std::vector<Repaired> repairs;
    for (size_t pos = 0; pos < text.size();) {
        // A last line without a newline ends at the end of the text; `pos` then goes one past it
        // and the loop stops.
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        std::istringstream words(line);
        std::string word;
        // Blank lines are skipped. A first word that no branch below knows, such as "side" or
        // "input-delay", is passed over as well.
        if (!(words >> word) || word == "#") continue;
        std::string value;
        if (word == "cellduel") {
            header = true;
        } else if (word == "time-limit" || word == "start-tick") {
            const bool limit = word == "time-limit";
            uint64_t v = 0;
            std::string extra;
            if (!(words >> value) || (words >> extra) ||
                !number_of(value, limit ? 0x7FFFFFFF : 0xFFFFFFFF, v) || (limit && v < 2))
                return fail(at(name, number) + "bad " + word +
                            (limit ? " (2..2147483647)" : " (0..4294967295)"));
            if (replay) return fail(at(name, number) + word + " after the frames");
            if (limit)
                config.time_limit = static_cast<int32_t>(v);
            else
                config.start_tick = static_cast<uint32_t>(v);
        } else if (word == "repair") {
            Repaired r;
            std::string hex;
            std::vector<uint8_t> packed;
            words >> r.differs >> r.frame >> hex;
            // A repair must be logged before the frames it excuses: with frames 0..9 checked,
            // `checked` is 10, so a repair from frame 9 is refused and one from 10 is taken.
            if (!words || r.frame < r.differs || r.differs < checked ||
                hex.size() > 2 * net::kMaxRepairState || !unhex(hex, packed))
                return fail(at(name, number) + "not a repair line");
            std::optional<std::vector<uint8_t>> state = net::decompress_state(packed, 16u << 20);
            if (!state) return fail(at(name, number) + "the repair's state is not a state");
            r.state = std::move(*state);
            repairs.push_back(std::move(r));
        } else if (word == "frame") {
            if (!header) break;
            if (!replay) {
                // Built only now, so that the settings above are complete. The replay then lives
                // on across all later frame lines.
                Game start;
                start_and_leave_title(start, config, nullptr);
                replay = std::make_unique<NetGame>(start, nullptr, 1);
            }
            uint32_t frame = 0;
            unsigned p1 = 0, p2 = 0;
            std::string hash;
            // The frame number is decimal and both inputs are hexadecimal: "frame 12 10 7f" reads
            // as 12, 16 and 127. The hash is read as a word so that its length of 16 can be
            // checked too.
            words >> frame >> std::hex >> p1 >> p2 >> hash;
            char* stop = nullptr;
            const uint64_t expected = std::strtoull(hash.c_str(), &stop, 16);
            if (!words || frame != checked || p1 > 127 || p2 > 127 || hash.size() != 16 ||
                *stop != '\0')
                return fail(at(name, number) + "not a frame line");
            bool differed = false;
            for (const Repaired& r : repairs) {
                // The repaired state is loaded before this frame's inputs are applied, so this
                // frame's own hash is compared again.
                if (r.frame == frame) {
                    if (!replay->deserialize(r.state, 0))
                        return fail(at(name, number) + "the repair's state is not a state");
                    replay->load(0);
                }
                // The range is half open: a repair from 10 at 14 leaves out frames 10 to 13. Those
                // frames are still played, only their hashes are not compared.
                differed |= frame >= r.differs && frame < r.frame;
            }
            replay->advance(static_cast<uint8_t>(p1), static_cast<uint8_t>(p2), false);
            // The checksum is taken from slot 0, so the state after this frame has to be saved
            // there first.
            replay->save(0);
            const uint64_t got = replay->checksum(0);
            if (!differed && got != expected) {
                char message[160];
                std::snprintf(message, sizeof message,
                              "frame %u: the log says %016" PRIx64
                              ", the offline playback %016" PRIx64,
                              frame, expected, got);
                return fail(at(name, number) + message);
            }
            compared += differed ? 0 : 1;
            ++checked;
        }
    }
    // Reached with no header for an empty text, for one without known lines, and when a frame line
    // came before the header and ended the loop.
    if (!header) return fail(name + ": not a cellduel net log");
    verdict.report = "net-verify: " + std::to_string(checked) +
                     " frames, every hash equal to the offline playback";
    for (const Repaired& r : repairs)
        verdict.report += "; frames " + std::to_string(r.differs) + ".." +
                          std::to_string(r.frame > 0 ? r.frame - 1 : 0) +
                          " differed between the two sides and were repaired with the host's "
                          "state at frame " +
                          std::to_string(r.frame) + ", played on from there";
    if (!repairs.empty()) verdict.report += " (" + std::to_string(compared) + " compared)";
    return verdict;
}

int verify_net_log(const std::string& path, std::shared_ptr<const pc::Disk> disk) {
    std::string text, reason;
    if (!pc::read_file(path, "net log", kMaxNetLog, text, reason)) {
        std::fprintf(stderr, "cellduel: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    const NetVerdict verdict = verify_net_log_text(text, path, std::move(disk));
    if (!verdict.report.empty()) std::printf("%s\n", verdict.report.c_str());
    if (!verdict.error.empty()) std::fprintf(stderr, "cellduel: %s\n", verdict.error.c_str());
    return verdict.status;
}

} // namespace cellduel
