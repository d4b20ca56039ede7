// cellduel: the executable. Reads the command line, picks the machine (a
// window or headless), plays one game and writes what was asked for.
#include "computer_host.h"
#include "controller.h"
#include "disk.h"
#include "game.h"
#include "machine.h"
#include "options.h"
#include "runner.h"
#include "script.h"
#include "trace.h"
#ifdef CELLDUEL_HAVE_WINDOW
#include "attract.h"
#include "window.h"
#endif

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

// The pictures the game opens, read once before it starts; what cannot be
// read is reported here, once, and the game prints "Pcx not found!" for it.
std::shared_ptr<const pc::Disk> read_pictures(const std::string& data_dir) {
    auto disk = pc::read_disk({"vasktitl.pcx", "vask2.pcx"}, data_dir);
    for (const pc::DiskFile& file : disk->files)
        if (!file.found)
            std::fprintf(stderr, "cellduel: %s: %s\n", file.path.c_str(), file.reason.c_str());
    return disk;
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
    // A side is played by the computer or by the script, not by both.
    cellduel::bot::KeyEvents script_keys;
    for (const pc::FrameEvent& e : script.frames) script_keys.emplace_back(e.frame, e.byte);
    for (int side = 0; side < 2; ++side)
        if (options.side[side].kind == cellduel::bot::Seat::Kind::cpu &&
            cellduel::bot::drives_side(script_keys, side)) {
            std::fprintf(stderr,
                         "cellduel: --p%d cpu: the script %s presses player %d's keys; a side "
                         "is the computer's or the script's\n"
                         "Try 'cellduel --help' for more information.\n",
                         side + 1, options.script.c_str(), side + 1);
            return 2;
        }
    if (!options.dump.empty() && !cellduel::check_writable(options.dump, error))
        return fail(options.dump, error, 2);
    if (!options.trace.empty()) {
        trace_file = std::fopen(options.trace.c_str(), "w");
        if (!trace_file) return fail(options.trace, std::strerror(errno), 2);
    }

    cellduel::GameConfig config;
    config.time_limit = options.time_limit;
    auto game = std::make_unique<cellduel::Game>();
    std::string console;
    double seconds = 0;
    if (options.headless) {
        config.start_tick = script.start_tick;
        config.fps = script.fps.value_or(options.fps);
        config.virtual_clock = true;
        config.disk = read_pictures(options.data_dir);
        pc::catch_stop_signals();
        cellduel::ScriptHost keyboard(script);
        cellduel::ComputerHost host(keyboard, options.side);
        const auto started = std::chrono::steady_clock::now();
        cellduel::run_game(*game, config, host, on_frame, console);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    } else {
#ifdef CELLDUEL_HAVE_WINDOW
        pc::WindowConfig window_config;
        window_config.fps = options.fps;
        window_config.scale = options.scale;
        window_config.fullscreen = options.fullscreen;
        window_config.aspect = options.aspect;
        window_config.data_dir = options.data_dir;
        std::unique_ptr<pc::Window> window = pc::open_window(window_config, error);
        if (!window) {
            std::fprintf(stderr,
                         "cellduel: cannot open a window (%s).\n"
                         "Run 'cellduel --headless' to play a scripted game without one.\n",
                         error.c_str());
            return 1;
        }
        config.virtual_clock = false;
        config.disk = read_pictures(options.data_dir);
        pc::catch_stop_signals();
        const auto started = std::chrono::steady_clock::now();
        cellduel::run_window_game(*window, *game, config, options.side, on_frame, console);
        window->close(game->pc);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
#else
        std::fprintf(stderr, "cellduel: built without a window; run with --headless\n");
        return 1;
#endif
    }
    std::fputs(console.c_str(), stdout);

    // The result ends without a line end; a terminal gets one so the prompt starts afresh.
    if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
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
