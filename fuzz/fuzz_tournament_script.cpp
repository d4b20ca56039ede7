// The tournament's script loading: any bytes as the file of a script:FILE
// player, read by the one reader and parsed (load_script must agree with
// parse_script on the same text), then played by that seat in a short game on
// either side against an idle one: the bytes the game receives are the
// script's own, in order, moved onto the side the seat plays.
#include "data_files.h"
#include "fuzz_input.h"
#include "match.h"
#include "script.h"

#include <memory>

namespace {

using namespace cellduel;

std::shared_ptr<const pc::Disk> g_pictures;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pictures = pc::read_disk({"vasktitl.pcx", "vask2.pcx"}, CELLDUEL_FUZZ_DATA_DIR);
    for (const pc::DiskFile& file : g_pictures->files) FUZZ_CHECK(file.found);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const cellduel_fuzz::ScratchFile file("tournament-script");
    file.write(data, size);
    Script loaded, parsed;
    int line = -1, parsed_line = -1;
    std::string error, parsed_error;
    const bool ok = load_script(file.path(), loaded, line, error);
    const bool parses = parse_script(std::string_view(reinterpret_cast<const char*>(data), size),
                                     parsed, parsed_line, parsed_error);
    FUZZ_CHECK(ok == parses);
    if (!ok) {
        FUZZ_CHECK(line == parsed_line && error == parsed_error);
        return 0;
    }
    FUZZ_CHECK(loaded.frames.size() == parsed.frames.size());

    bot::Seat seat, idle;
    seat.kind = bot::Seat::Kind::script;
    auto keys = std::make_shared<FrameEvents>(loaded.frames);
    seat.script_keys = keys;
    idle.kind = bot::Seat::Kind::idle;
    bot::MatchConfig config;
    config.time_limit = 2;
    config.fps = 2; // a few frames
    config.disk = g_pictures;
    for (int side = 0; side < 2; ++side) {
        const bot::GameRecord r = side == 0 ? bot::play_match_game(seat, idle, 0, config, true)
                                            : bot::play_match_game(idle, seat, 0, config, true);
        FUZZ_CHECK(r.bytes.size() <= keys->size());
        for (size_t i = 0; i < r.bytes.size(); ++i)
            FUZZ_CHECK(r.bytes[i].byte == bot::byte_for_side((*keys)[i].byte, side));
    }
    return 0;
}
