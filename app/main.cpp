// cellduel: the executable. Reads the command line, picks the machine (a
// window or headless), plays one game and writes what was asked for.
#include "data_files.h"
#include "game.h"
#include "headless.h"
#include "options.h"
#include "pc.h"
#include "script.h"
#include "trace.h"
#ifdef CELLDUEL_HAVE_WINDOW
#include "arena.h"
#include "players.h"
#include "settings.h"
#include "window.h"

#include <cstdlib>
#include <filesystem>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::FILE* trace_file = nullptr;
int32_t frames_played = 0;

void on_frame(int32_t frame, int32_t elapsed) {
    frames_played = frame + 1;
    if (trace_file) {
        const std::string line = cellduel::trace_line(frame, elapsed);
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

#ifdef CELLDUEL_HAVE_WINDOW
// What the window's overlays show of the game: the cursors and the tallies.
pc::GameView game_view() {
    pc::GameView v;
    v.playing = true;
    for (int i = 0; i < 2; ++i) {
        v.cursor_x[i] = cellduel::players[i].x;
        v.cursor_y[i] = cellduel::players[i].y;
        v.tally[i] = cellduel::tally[i + 1];
    }
    return v;
}

// The window's settings: --config FILE, else the default file (written on
// the first run). What cannot be used is named on stderr.
pc::UiOptions window_settings(const cellduel::Options& options) {
    pc::UiOptions ui;
    std::string path = options.config;
    if (path.empty())
        path = cellduel::window::default_settings_path(std::getenv("XDG_CONFIG_HOME"),
                                                       std::getenv("HOME"));
    if (path.empty()) {
        const std::string dir = pc::sdl_settings_directory();
        if (!dir.empty()) path = dir + "cellduel.ini";
    }
    if (!path.empty()) {
        std::vector<std::string> warnings;
        bool created = false;
        ui.settings = cellduel::window::load_settings(path, created, warnings);
        for (const std::string& w : warnings) std::fprintf(stderr, "cellduel: %s\n", w.c_str());
        if (created) std::fprintf(stderr, "cellduel: wrote the settings to %s\n", path.c_str());
        ui.pad_mappings =
            (std::filesystem::path(path).parent_path() / "gamecontrollerdb.txt").string();
    }
    if (options.calm) ui.settings.calm = true;
    if (options.colour_blind) ui.settings.colour_blind = true;
    return ui;
}
#endif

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
    pc::set_data_dir(options.data_dir);

    pc::Script script;
    int status = 0;
    if (!options.script.empty() && !read_script(options.script, script, status)) return status;
    if (!options.dump.empty() && !cellduel::check_writable(options.dump, error))
        return fail(options.dump, error, 2);
    if (!options.trace.empty()) {
        trace_file = std::fopen(options.trace.c_str(), "w");
        if (!trace_file) return fail(options.trace, std::strerror(errno), 2);
    }

    if (options.headless) {
        pc::start_headless(script, script.fps.value_or(options.fps));
    } else {
#ifdef CELLDUEL_HAVE_WINDOW
        pc::WindowConfig config;
        config.fps = options.fps;
        config.scale = options.scale;
        config.fullscreen = options.fullscreen;
        config.aspect = options.aspect;
        config.ui = window_settings(options);
        config.view = game_view;
        if (!pc::start_window(config, error)) {
            std::fprintf(stderr,
                         "cellduel: cannot open a window (%s).\n"
                         "Run 'cellduel --headless' to play a scripted game without one.\n",
                         error.c_str());
            return 1;
        }
#else
        std::fprintf(stderr, "cellduel: built without a window; run with --headless\n");
        return 1;
#endif
    }
    pc::catch_interrupt_signal();
    cellduel::set_frame_observer(on_frame);

    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        status = cellduel::run_game(options.time_limit);
        // The result ends without a line end; a terminal gets one so the prompt
        // (or the next game's result) starts afresh.
        if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
        std::fflush(stdout);
#ifdef CELLDUEL_HAVE_WINDOW
        // The window shows the result; Space plays again as a fresh run would.
        if (!options.headless && status == 0 && pc::window_result_screen()) continue;
#endif
        break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (trace_file && (std::ferror(trace_file) | std::fclose(trace_file)) != 0)
        status = fail(options.trace, std::strerror(errno ? errno : EIO), 1);
    if (!options.dump.empty() && status == 0 && !cellduel::write_dump(options.dump, error))
        status = fail(options.dump, error, 1);
    if (options.timedemo)
        std::fprintf(stderr, "timedemo: %d frames, %.3f seconds, %.0f frames a second\n",
                     frames_played, seconds, seconds > 0 ? frames_played / seconds : 0.0);
    return status;
}
