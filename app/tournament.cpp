// cellduel-tournament: headless games between two players, and how they came out.
//
//     cellduel-tournament [--games N] [--limit SECONDS] [--threads N] [--data-dir DIR] A B
//
// A and B are players: a level 1..6 (or cpu[:LEVEL]), idle, random, beginner or
// script:FILE. Game i starts at tick i; A plays player 1 in the even games
// and player 2 in the odd ones. Equal final tallies are a draw.
#include "match.h"

#include "disk.h"
#include "picture_files.h"
#include "script.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Prints the reason above the help text and returns 2, so a caller can end main with it directly;
// --help ignores that value and returns 0.
int usage(const std::string& error) {
    std::fprintf(
        stderr,
        "cellduel-tournament: %s\n"
        "Usage: cellduel-tournament [--games N] [--limit SECONDS] [--threads N] "
        "[--data-dir DIR] A B\n"
        "  A, B   a level 1..6 (or cpu, cpu:LEVEL), idle, random, beginner or script:FILE\n"
        "  --games N       games to play, 1..100000 (default 400)\n"
        "  --limit SECONDS each game's time limit, 2..3600 (default 20)\n"
        "  --threads N     games played at once, 1..256 (default: every core)\n"
        "  --data-dir DIR  where the pictures are\n",
        error.c_str());
    return 2;
}

// Takes digits only, so a sign or a space is refused. Nine digits at most keep the number at or
// below 999999999, which fits even a 32-bit long, so stol cannot overflow. A number out of range
// is still stored in value: use it only after true.
bool parse_count(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stol(text);
    return value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may return 0 when the number is unknown; max then gives one thread.
    long games = 400, limit = 20, threads = std::max(1u, std::thread::hardware_concurrency());
    std::string data_dir;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so that the loop does not read
        // the number as a player. With nothing left it returns false and leaves i alone.
        auto value = [&](long low, long high, long& target) {
            if (i + 1 >= argc) return false;
            return parse_count(argv[++i], low, high, target);
        };
        if (arg == "--games") {
            if (!value(1, 100000, games)) return usage("--games takes a number 1..100000");
        } else if (arg == "--limit") {
            if (!value(2, 3600, limit)) return usage("--limit takes a number 2..3600");
        } else if (arg == "--threads") {
            if (!value(1, 256, threads)) return usage("--threads takes a number 1..256");
        } else if (arg == "--data-dir") {
            if (i + 1 >= argc) return usage("--data-dir needs a directory");
            data_dir = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            usage("plays games between two players");
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and goes on to the player names.
            return usage("unknown option " + arg);
        } else {
            names.push_back(arg);
        }
    }
    // Counted once all arguments are read, so options may stand before, between or after the two
    // players.
    if (names.size() != 2) return usage("needs two players");

    cellduel::bot::Seat players[2];
    std::string error;
    for (int i = 0; i < 2; ++i)
        if (!cellduel::bot::parse_player(names[static_cast<size_t>(i)], players[i], error))
            return usage(error);

    cellduel::bot::MatchConfig config;
    config.time_limit = static_cast<int32_t>(limit);
    config.disk = pc::read_disk(cellduel::picture_files(), data_dir);
    // A file that was not found is reported with its reason, but does not stop the run.
    for (const pc::DiskFile& f : config.disk->files)
        if (!f.found)
            std::fprintf(stderr, "cellduel-tournament: %s: %s\n", f.path.c_str(), f.reason.c_str());

    // Each script seat plays its own script.
    for (cellduel::bot::Seat& p : players) {
        if (p.kind != cellduel::bot::Seat::Kind::script) continue;
        cellduel::Script script;
        int line = 0;
        if (!cellduel::load_script(p.script, script, line, error)) {
            // A line number above 0 gives the FILE:LINE: form; when it is still 0, the message
            // names the program and the file instead.
            if (line > 0)
                std::fprintf(stderr, "%s:%d: %s\n", p.script.c_str(), line, error.c_str());
            else
                std::fprintf(stderr, "cellduel-tournament: %s: %s\n", p.script.c_str(),
                             error.c_str());
            return 2;
        }
        // Only the frame events are kept: the script's title bytes are dropped here. The local
        // script ends with this pass, so its events are moved into storage that the seat shares.
        p.script_keys = std::make_shared<cellduel::FrameEvents>(std::move(script.frames));
    }

    // Started after the pictures and scripts are loaded, so the seconds printed cover the games
    // alone.
    const auto started = std::chrono::steady_clock::now();
    // The casts lose nothing: parse_count has held games to 100000 and threads to 256.
    const cellduel::bot::MatchTally tally = cellduel::bot::play_tournament(
        players[0], players[1], static_cast<int>(games), static_cast<int>(threads), config);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fputs(cellduel::bot::describe(tally, cellduel::bot::player_name(players[0]),
                                       cellduel::bot::player_name(players[1]))
                   .c_str(),
               stdout);
    std::printf("  %ld-second games, %ld threads, %.1f seconds\n", limit, threads, seconds);
    return 0;
}
