// cellduel: the executable. Reads the command line, picks the machine (a
// window or headless), plays one game and writes what was asked for.
#include "data_files.h"
#include "frame_buffer.h"
#include "game.h"
#include "headless.h"
#include "options.h"
#include "outputs.h"
#include "pc.h"
#include "script.h"
#include "trace.h"
#ifdef CELLDUEL_HAVE_WINDOW
#include "window.h"
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

cellduel::Outputs* outputs = nullptr;
bool tracing = false;
int32_t frames_played = 0;

void on_frame(int32_t frame, int32_t elapsed) {
    frames_played = frame + 1;
    if (tracing) outputs->trace(cellduel::trace_line(frame, elapsed));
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
        try {
            text.append(buffer, static_cast<size_t>(in.gcount()));
        } catch (const std::bad_alloc&) {
            status = fail(path, "script too large to hold in memory", 2);
            return false;
        }
    }
    if (in.bad()) { // e.g. a directory
        status = fail(path, std::strerror(errno ? errno : EIO), 2);
        return false;
    }
    int line = 0;
    std::string error;
    bool parsed = false;
    try {
        parsed = pc::parse_script(text, script, line, error);
    } catch (const std::bad_alloc&) {
        status = fail(path, "script too large to hold in memory", 2);
        return false;
    }
    if (!parsed) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, error.c_str());
        status = 2;
        return false;
    }
    return true;
}

// The program's name as a command that works from here: as typed when it has
// a directory in it, else found on the PATH.
std::string command_name(const char* argv0) {
    const std::string name = argv0 ? argv0 : "";
    return name.find('/') == std::string::npos ? "cellduel" : name;
}

int play(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    cellduel::Options options;
    std::string error;
    if (!cellduel::parse_options(args, options, error)) {
        std::fprintf(stderr, "cellduel: %s\nTry 'cellduel --help' for more information.\n",
                     error.c_str());
        return 2;
    }
    if (options.help || options.version) {
        if (options.help)
            std::fputs(cellduel::usage_text().c_str(), stdout);
        else
            std::printf("cellduel %s\n", CELLDUEL_VERSION);
        return cellduel::finish_stdout() ? 0 : 1;
    }
    pc::set_data_dir(options.data_dir);

    pc::Script script;
    int status = 0;
    if (!options.script.empty() && !read_script(options.script, script, status)) return status;
    cellduel::Outputs planned;
    if (!planned.plan(options.trace, options.dump, {{"--script", options.script}})) return 2;
    outputs = &planned;

    if (options.headless) {
        pc::start_headless(script, script.fps.value_or(options.fps));
    } else {
#ifdef CELLDUEL_HAVE_WINDOW
        pc::WindowConfig config;
        config.fps = options.fps;
        config.scale = options.scale;
        config.fullscreen = options.fullscreen;
        config.aspect = options.aspect;
        if (!pc::start_window(config, error)) {
            std::fprintf(stderr,
                         "cellduel: cannot open a window (%s).\n"
                         "Run '%s --headless' to play a scripted game without one.\n",
                         error.c_str(), command_name(argv[0]).c_str());
            return 1;
        }
#else
        std::fprintf(stderr, "cellduel: built without a window; run '%s --headless'\n",
                     command_name(argv[0]).c_str());
        return 1;
#endif
    }
    pc::catch_interrupt_signal();
    planned.begin();
    tracing = !options.trace.empty();
    cellduel::set_frame_observer(on_frame);

    const auto started = std::chrono::steady_clock::now();
    status = cellduel::run_game(options.time_limit);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The result ends without a line end; a terminal gets one so the prompt starts afresh.
    if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    tracing = false;
    status = planned.finish(status, cellduel::frame_buffer, pc::dac_memory());
    if (options.timedemo)
        std::fprintf(stderr, "timedemo: %d frames, %.3f seconds, %.0f frames a second\n",
                     frames_played, seconds, seconds > 0 ? frames_played / seconds : 0.0);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    cellduel::guard_standard_streams();
    try {
        return play(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("cellduel: out of memory\n", stderr);
        return 1;
    }
}
