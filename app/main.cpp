// cellduel: the executable. Reads the command line, picks the machine (a
// window or headless), plays one game and writes what was asked for.
#include "game.h"
#include "modes.h"
#include "options.h"
#include "script.h"
#include "trace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::FILE* trace_file = nullptr;
uint64_t frames_played = 0;

void on_frame(const cellduel::Game& game) {
    frames_played = game.frame;
    if (trace_file) {
        const std::string line = cellduel::trace_line(game);
        std::fputs(line.c_str(), trace_file);
        std::fputc('\n', trace_file);
    }
}

int fail(const std::string& what, const std::string& reason, int status) {
    std::fprintf(stderr, "cellduel: %s: %s\n", what.c_str(), reason.c_str());
    return status;
}

bool read_script(const std::string& path, pc::Script& script, int& status) {
    constexpr std::streamoff kMaxScript = 64 << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        status = fail(path, std::strerror(errno), 2);
        return false;
    }
    std::string text;
    char buffer[65536];
    std::streamoff total = 0;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        total += in.gcount();
        if (total > kMaxScript) {
            status = fail(path, "script larger than 64 MiB", 2);
            return false;
        }
        text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) { // e.g. a directory
        status = fail(path, std::strerror(errno ? errno : EIO), 2);
        return false;
    }
    int line = 0;
    std::string error;
    if (!pc::parse_script(text, script, line, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, error.c_str());
        status = 2;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    cellduel::Options options;
    std::string error;
    if (!cellduel::parse_options(args, options, error)) {
        std::fprintf(stderr, "cellduel: %s\nTry 'cellduel --help' for more information.\n",
                     error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(cellduel::usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("cellduel %s\n", CELLDUEL_VERSION);
        return 0;
    }
    pc::Script script;
    int status = 0;
    if (!options.script.empty() && !read_script(options.script, script, status)) return status;
    if (!options.dump.empty() && !cellduel::check_writable(options.dump, error))
        return fail(options.dump, error, 2);
    if (!options.trace.empty()) {
        trace_file = std::fopen(options.trace.c_str(), "w");
        if (!trace_file) return fail(options.trace, std::strerror(errno), 2);
    }

    auto game = std::make_unique<cellduel::Game>();
    cellduel::Run run;
    if (options.headless && !options.play.empty()) {
        run = cellduel::check_demo(options, *game, on_frame);
    } else if (options.headless) {
        run = cellduel::run_headless(options, script, *game, on_frame);
    } else {
#ifdef CELLDUEL_HAVE_WINDOW
        run = options.play.empty() ? cellduel::run_window(options, *game, on_frame)
                                   : cellduel::play_demo_window(options, *game, on_frame);
#else
        std::fprintf(stderr, "cellduel: built without a window; run with --headless\n");
        return 1;
#endif
    }
    if (run.status == 2 ||
        (run.status == 1 && frames_played == 0 && run.console.empty() && run.verdict.empty())) {
        if (trace_file) std::fclose(trace_file);
        return run.status; // nothing was played
    }
    status = run.status;
    const double seconds = run.seconds;
    const std::string& console = run.console;
    if (!run.verdict.empty()) std::printf("%s\n", run.verdict.c_str());
    std::fputs(console.c_str(), stdout);

    // The result ends without a line end; a terminal gets one so the prompt starts afresh.
    if (!console.empty() && ::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    std::fflush(stdout);

    if (trace_file && (std::ferror(trace_file) | std::fclose(trace_file)) != 0)
        status = fail(options.trace, std::strerror(errno ? errno : EIO), 1);
    if (!options.dump.empty() && status == 0 && !cellduel::write_dump(*game, options.dump, error))
        status = fail(options.dump, error, 1);
    if (options.timedemo)
        std::fprintf(stderr, "timedemo: %llu frames, %.3f seconds, %.0f frames a second\n",
                     static_cast<unsigned long long>(frames_played), seconds,
                     seconds > 0 ? static_cast<double>(frames_played) / seconds : 0.0);
    return status;
}
