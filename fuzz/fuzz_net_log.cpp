// The net-log reader of --net-verify. An input whose first byte is odd is the
// log's text as it stands; one whose first byte is even makes a log: a time
// limit (2..5) and a start tick (0..7) from the next two bytes (the games as
// they leave the title are kept for each), one frame of both players'
// inputs from each pair of bytes after them (at most kMostFrames), the hashes
// from playing those frames, and, when the third byte names one of the
// frames, that frame's hash changed. A made log must check (or be named at
// the frame that was changed); any text is refused or checked with a message
// in printable words.
#include "data_files.h"
#include "fuzz_input.h"
#include "net_game.h"
#include "net_play.h"
#include "net_verify.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

using namespace cellduel;

constexpr size_t kMostFrames = 16;

std::shared_ptr<const pc::Disk> g_pictures;
std::unique_ptr<Game> g_starts[4][8]; // the game as it leaves the title, by limit and start tick

void check_text(const std::string& text) {
    FUZZ_CHECK(text.size() < 400);
    for (char c : text) FUZZ_CHECK(c >= 32 && c < 127);
}

std::string made_log(const uint8_t* data, size_t size, int& changed) {
    GameConfig config;
    config.time_limit = 2 + data[1] % 4;
    config.start_tick = data[2] % 8;
    config.fps = 35;
    config.disk = g_pictures;
    std::unique_ptr<Game>& start = g_starts[data[1] % 4][data[2] % 8];
    if (!start) {
        start = std::make_unique<Game>();
        start_and_leave_title(*start, config, nullptr);
    }
    NetGame game(*start, nullptr, 1);
    std::string text = "cellduel net log 1\nside host\ntime-limit " +
                       std::to_string(config.time_limit) + "\nstart-tick " +
                       std::to_string(config.start_tick) + "\ninput-delay 2\n";
    const size_t frames = std::min((size - 3) / 2, kMostFrames);
    changed = data[3 % size] < frames ? data[3 % size] : -1;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t p1 = data[3 + 2 * f] & 0x7F, p2 = data[4 + 2 * f] & 0x7F;
        game.advance(p1, p2, false);
        game.save(0);
        uint64_t hash = game.checksum(0);
        if (static_cast<int>(f) == changed) hash ^= 1;
        char line[64];
        std::snprintf(line, sizeof line, "frame %zu %02x %02x %016" PRIx64 "\n", f, p1, p2, hash);
        text += line;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pictures = pc::read_disk({"vasktitl.pcx", "vask2.pcx"}, CELLDUEL_FUZZ_DATA_DIR);
    for (const pc::DiskFile& file : g_pictures->files) FUZZ_CHECK(file.found);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
        const NetVerdict verdict = verify_net_log_text(text, "f.log", g_pictures);
        FUZZ_CHECK(verdict.status == 0 || verdict.status == 1);
        FUZZ_CHECK((verdict.status == 0) == verdict.error.empty());
        check_text(verdict.report);
        check_text(verdict.error);
        return 0;
    }
    if (size < 3) return 0;
    int changed = -1;
    const std::string log = made_log(data, size, changed);
    const NetVerdict verdict = verify_net_log_text(log, "f.log", g_pictures);
    if (changed < 0) {
        FUZZ_CHECK(verdict.status == 0);
    } else {
        FUZZ_CHECK(verdict.status == 1);
        FUZZ_CHECK(verdict.error.find(": frame " + std::to_string(changed) + ": ") !=
                   std::string::npos);
    }
    return 0;
}
