// A headless timing command for the generation: each set of passes this
// build and CPU run, and the plain kernel, on the benchmark's three arenas,
// side by side in one run (the machine may be busy: the best of many runs of
// each is what counts, and every set runs in turns with the others).
//
//     cellduel_generation_timing [ROUNDS]
//
// prints one line an arena: microseconds a generation, and how many times the
// plain kernel's time each set takes. Built natively and for WebAssembly
// (run with node), so the two can be compared on one machine.
#include "arenas.h"
#include "baseline.h"

#include "arena.h"
#include "arena_rows.h"
#include "frame_buffer.h"
#include "game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace cellduel;
using arena_rows::Rows;

double now_us() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 100;
    if (argc > 1) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || n < 1 || n > 1000000) {
            std::fprintf(stderr, "cellduel_generation_timing: ROUNDS is 1..1000000, not \"%s\"\n",
                         argv[1]);
            return 2;
        }
        rounds = static_cast<int>(n);
    }
    auto game = std::make_unique<Game>();
    SilentHost host;
    create_frame_buffer(*game);
    std::vector<Rows> paths;
    for (Rows rows : arena_rows::kAllRows)
        if (arena_rows::rows_supported(rows)) paths.push_back(rows);
    const char* names[] = {"empty", "mid-game", "dense"};
    for (int a = 0; a < 3; ++a) {
        std::vector<uint8_t> start(kFrameBufferBytes);
        bench::make_arena(start.data(), static_cast<bench::Arena>(a), 1);
        double plain = 1e30;
        std::vector<double> best(paths.size(), 1e30);
        uint16_t tallies[4];
        // Turns of 20 generations of each set, the plain kernel a few.
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k <= paths.size(); ++k)
                for (int i = 0; i < (k == 0 ? 2 : 20); ++i) {
                    std::copy(start.begin(), start.end(), game->frame_buffer);
                    const double begin = now_us();
                    if (k == 0)
                        baseline::step_generation(*game, host, tallies);
                    else
                        arena_rows::step_generation_with(*game, host, paths[k - 1]);
                    const double took = now_us() - begin;
                    double& into = k == 0 ? plain : best[k - 1];
                    into = std::min(into, took);
                }
        std::printf("%-9s plain %6.1f us", names[a], plain);
        for (size_t k = 0; k < paths.size(); ++k)
            std::printf(", %s %6.2f us (%4.1f x)", arena_rows::rows_name(paths[k]), best[k],
                        plain / best[k]);
        std::printf("\n");
    }
    return 0;
}
