// cellduel: the executable. Reads the command line, picks the machine (a
// window or headless), plays one game and writes what was asked for.
#include "computer_host.h"
#include "controller.h"
#include "data_files.h"
#include "demo.h"
#include "disk.h"
#include "game.h"
#include "machine.h"
#include "modes.h"
#include "net_demo.h"
#include "net_play.h"
#include "net_verify.h"
#include "options.h"
#include "outputs.h"
#include "picture_files.h"
#include "record.h"
#include "runner.h"
#include "script.h"
#include "trace.h"
#ifdef CELLDUEL_HAVE_WINDOW
#include "attract.h"
#include "net_window.h"
#include "sdl_ui.h"
#include "settings.h"
#include "window.h"
#include "window_host.h"

#include <cstdlib>
#include <filesystem>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

cellduel::Outputs* outputs = nullptr;
bool tracing = false;
uint64_t frames_played = 0;

void on_frame(const cellduel::Game& game) {
    frames_played = game.frame;
    if (tracing) outputs->trace(cellduel::trace_line(game));
}

// The pictures the game opens, read once before it starts; what cannot be
// read is reported here, once, and the game prints "Pcx not found!" for it.
std::shared_ptr<const pc::Disk> read_pictures(const std::string& data_dir) {
    auto disk = pc::read_disk(cellduel::picture_files(), data_dir);
    for (const pc::DiskFile& file : disk->files)
        if (!file.found)
            std::fprintf(stderr, "cellduel: %s: %s\n", file.path.c_str(), file.reason.c_str());
    return disk;
}

// The sides the computer plays, for the demo.
void note_players(cellduel::demo::Recorder& recorder, const cellduel::bot::Seat sides[2]) {
    for (int side = 0; side < 2; ++side)
        recorder.set_player(
            side, sides[side].kind == cellduel::bot::Seat::Kind::cpu ? sides[side].level : 0);
}

#ifdef CELLDUEL_HAVE_WINDOW
// Who plays player 2, as the result screen names it.
std::string opponent_name(const cellduel::bot::Seat& seat) {
    if (seat.kind == cellduel::bot::Seat::Kind::cpu)
        return "computer, level " + std::to_string(seat.level);
    return "a person";
}

// The next choice for player 2: a person, then the computer at each level.
void next_opponent(cellduel::bot::Seat& seat) {
    if (seat.kind != cellduel::bot::Seat::Kind::cpu) {
        seat.kind = cellduel::bot::Seat::Kind::cpu;
        seat.level = cellduel::bot::kMinLevel;
    } else if (seat.level < cellduel::bot::kMaxLevel) {
        ++seat.level;
    } else {
        seat = cellduel::bot::Seat{};
    }
}

// The result screen's view of a game that has ended: its last arena and counts.
void fill_result(const cellduel::Game& game, const cellduel::bot::Seat& opponent,
                 cellduel::window::ResultView& view) {
    cellduel::window::set_final_arena(view, game.frame_buffer, game.pc.dac);
    view.tally[0] = game.tally[1];
    view.tally[1] = game.tally[2];
    view.opponent = opponent_name(opponent);
}
#endif

int fail(const std::string& what, const std::string& reason, int status) {
    std::fprintf(stderr, "cellduel: %s: %s\n", what.c_str(), reason.c_str());
    return status;
}

bool read_script(const std::string& path, pc::Script& script, int& status) {
    int line = 0;
    std::string error;
    if (pc::load_script(path, script, line, error)) return true;
    if (line > 0)
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, error.c_str());
    else
        fail(path, error, 2);
    status = 2;
    return false;
}

// The program's name as a command that works from here: as typed when it has
// a directory in it, else found on the PATH.
std::string command_name(const char* argv0) {
    const std::string name = argv0 ? argv0 : "";
    return name.find('/') == std::string::npos ? "cellduel" : name;
}

#ifdef CELLDUEL_HAVE_WINDOW
// Where the window's settings are read from: --config FILE, else the default file.
std::string settings_path(const cellduel::Options& options) {
    std::string path = options.config;
    if (path.empty())
        path = cellduel::window::default_settings_path(std::getenv("XDG_CONFIG_HOME"),
                                                       std::getenv("HOME"));
    if (path.empty()) {
        const std::string dir = pc::sdl_settings_directory();
        if (!dir.empty()) path = dir + "cellduel.ini";
    }
    return path;
}

// The window's settings: --config FILE, else the default file (written on
// the first run). What cannot be used is named on stderr.
pc::UiOptions window_settings(const cellduel::Options& options) {
    pc::UiOptions ui;
    const std::string path = settings_path(options);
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

// The window as the command line asks for it, at `fps` pictures a second, with
// or without a status line under the picture.
pc::WindowConfig window_config_of(const cellduel::Options& options, int fps, bool status_line) {
    pc::WindowConfig config;
    config.fps = fps;
    config.status_line = status_line;
    config.scale = options.scale;
    config.fullscreen = options.fullscreen;
    config.aspect = options.aspect;
    config.data_dir = options.data_dir;
    config.ui = window_settings(options);
    return config;
}
#endif
// Every file the run reads, which no output may replace: the script, the demo
// played, the net log checked, the window's settings and the pictures.
std::vector<cellduel::NamedInput> inputs_of(const cellduel::Options& options) {
    std::vector<cellduel::NamedInput> inputs = {{"--script", options.script},
                                                {"--play", options.play},
                                                {"--net-verify", options.net_verify}};
#ifdef CELLDUEL_HAVE_WINDOW
    if (!options.headless && options.net_verify.empty())
        inputs.push_back(
            {options.config.empty() ? "the settings file" : "--config", settings_path(options)});
#endif
    for (const std::string& name : cellduel::picture_files())
        inputs.push_back(
            {std::string("the picture ") + name, pc::find_data_file(options.data_dir, name)});
    return inputs;
}

// A network game: headless with the script's keys, or in a window. The
// host's start tick is the script's, or the time of day as a PC's clock has it.
int play_network(const cellduel::Options& options, const pc::Script& script) {
    cellduel::NetPlayConfig config;
    config.version = CELLDUEL_VERSION;
    config.disk = read_pictures(options.data_dir);
    pc::catch_stop_signals();
    int status = 0;
    cellduel::NetGameRecord record;
    if (options.headless) {
        config.start_tick = script.start_tick;
        cellduel::ScriptSide side(script);
        status = cellduel::play_network_game(options, config, side, &record);
    } else {
#ifdef CELLDUEL_HAVE_WINDOW
        // The network game keeps the pace, taking in packets as it waits.
        pc::WindowConfig window_config = window_config_of(options, 0, true);
        std::string error;
        std::unique_ptr<pc::Window> window = pc::open_window(window_config, error);
        if (!window) {
            std::fprintf(stderr,
                         "cellduel: cannot open a window (%s).\n"
                         "Run 'cellduel --headless --script FILE' to play scripted keys without "
                         "one.\n",
                         error.c_str());
            return 1;
        }
        config.start_tick = window->tick_count();
        cellduel::WindowSide side(*window);
        status = cellduel::play_network_game(options, config, side, &record);
#else
        std::fprintf(stderr, "cellduel: built without a window; run with --headless\n");
        return 1;
#endif
    }
    if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    // Both sides keep the game as a demo of the confirmed inputs: in the window's
    // demo directory (as every window game), and in --record's file.
    if (record.played && record.repaired)
        std::fprintf(stderr, "cellduel: a state was repaired during the game: its demo gives "
                             "the game as the inputs alone make it\n");
    if (record.played && (!options.headless || !options.record.empty())) {
        auto last = std::make_unique<cellduel::Game>();
        const auto recorder = cellduel::record_network_game(record, CELLDUEL_VERSION, *last);
        if (options.headless) {
            std::string error;
            if (!cellduel::demo::write_demo_file(options.record, recorder->demo(), error))
                status = fail(options.record, error, 1);
        } else {
            cellduel::keep_window_demo(options, *last, *recorder, status);
        }
    }
    return cellduel::finish_stdout() ? status : 1;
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
    if (!options.chart_demo.empty())
        return cellduel::write_demo_chart(options, read_pictures(options.data_dir));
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
    cellduel::Outputs planned;
    if (!planned.plan({options.trace, options.dump, options.record, options.net_log},
                      inputs_of(options)))
        return 2;
    outputs = &planned;
    // A demo to play is read and checked whole before anything is played.
    cellduel::demo::Demo demo;
    if (!options.play.empty() && !cellduel::load_demo(options.play, demo)) return 2;

    if (!options.net_verify.empty())
        return cellduel::verify_net_log(options.net_verify, read_pictures(options.data_dir));
    if (options.network()) return play_network(options, script);

    cellduel::GameConfig config;
    config.time_limit = options.time_limit;
    auto game = std::make_unique<cellduel::Game>();
    std::string console;
    double seconds = 0;
    if (options.headless && !options.play.empty()) {
        const auto disk = read_pictures(options.data_dir);
        pc::catch_stop_signals();
        planned.begin();
        tracing = !options.trace.empty();
        const cellduel::Run run = cellduel::check_demo(options, demo, disk, *game, on_frame);
        seconds = run.seconds;
        status = run.status;
        std::printf("%s\n", run.verdict.c_str());
    } else if (options.headless) {
        config.start_tick = script.start_tick;
        config.fps = script.fps.value_or(options.fps);
        config.virtual_clock = true;
        config.disk = read_pictures(options.data_dir);
        pc::catch_stop_signals();
        cellduel::ScriptHost keyboard(script);
        cellduel::ComputerHost host(keyboard, options.side);
        cellduel::demo::Recorder recorder(config, *config.disk, CELLDUEL_VERSION);
        note_players(recorder, options.side);
        const bool recording = !options.record.empty();
        if (recording) {
            keyboard.observe(&recorder);
            host.observe(&recorder);
        }
        planned.begin();
        tracing = !options.trace.empty();
        const auto started = std::chrono::steady_clock::now();
        cellduel::run_game(
            *game, config, host,
            [&](const cellduel::Game& g) {
                if (recording) recorder.frame(g);
                on_frame(g);
            },
            console);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        recorder.finish(*game);
        if (recording && !cellduel::demo::write_demo_file(options.record, recorder.demo(), error))
            status = fail(options.record, error, 1);
    } else if (!options.play.empty()) {
#ifdef CELLDUEL_HAVE_WINDOW
        // At the demo's own pace, with a status line: the frame, the time and the speed.
        pc::WindowConfig window_config = window_config_of(options, demo.fps, true);
        std::unique_ptr<pc::Window> window = pc::open_window(window_config, error);
        if (!window) {
            std::fprintf(stderr,
                         "cellduel: cannot open a window (%s).\n"
                         "Run '%s --headless --play FILE' to check a demo without one.\n",
                         error.c_str(), command_name(argv[0]).c_str());
            return 1;
        }
        const auto disk = read_pictures(options.data_dir);
        pc::catch_stop_signals();
        planned.begin();
        tracing = !options.trace.empty();
        const cellduel::Run run =
            cellduel::play_demo_window(options, demo, disk, *window, *game, on_frame);
        seconds = run.seconds;
        status = run.status;
        console = run.console;
#else
        std::fprintf(stderr, "cellduel: built without a window; run with --headless\n");
        return 1;
#endif
    } else {
#ifdef CELLDUEL_HAVE_WINDOW
        pc::WindowConfig window_config = window_config_of(options, options.fps, false);
        std::unique_ptr<pc::Window> window = pc::open_window(window_config, error);
        if (!window) {
            std::fprintf(stderr,
                         "cellduel: cannot open a window (%s).\n"
                         "Run '%s --headless' to play a scripted game without one.\n",
                         error.c_str(), command_name(argv[0]).c_str());
            return 1;
        }
        config.virtual_clock = false;
        config.disk = read_pictures(options.data_dir);
        pc::catch_stop_signals();
        planned.begin();
        tracing = !options.trace.empty();
        const auto started = std::chrono::steady_clock::now();
        // Who plays: the result screen may change player 2 for the next game.
        cellduel::bot::Seat sides[2] = {options.side[0], options.side[1]};
        for (;;) {
            // Every window game is kept as a demo.
            cellduel::demo::Recorder recorder(config, *config.disk, CELLDUEL_VERSION);
            note_players(recorder, sides);
            cellduel::window::ResultView result;
            result.chart.fps = options.fps > 0 ? options.fps : 35;
            cellduel::run_window_game(
                *window, *game, config, sides,
                [&](const cellduel::Game& g) {
                    recorder.frame(g);
                    on_frame(g);
                    result.chart.add(g.tally[1], g.tally[2]);
                },
                console, &recorder);
            recorder.finish(*game);
            cellduel::keep_window_demo(options, *game, recorder, status);
            if (game->phase != cellduel::Phase::result) break;
            // The window shows the result, and stdout has it at once; Space
            // plays again, a new game from its title as a fresh run would
            // (start_game resets the game).
            std::fputs(console.c_str(), stdout);
            console.clear();
            std::fflush(stdout);
            fill_result(*game, sides[1], result);
            const bool again = window->result_screen(game->pc, result, [&] {
                next_opponent(sides[1]);
                return opponent_name(sides[1]);
            });
            if (!again) break;
            if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
        }
        window->close(game->pc);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
#else
        std::fprintf(stderr, "cellduel: built without a window; run '%s --headless'\n",
                     command_name(argv[0]).c_str());
        return 1;
#endif
    }
    std::fputs(console.c_str(), stdout);

    // The result ends without a line end; a terminal gets one so the prompt starts afresh.
    if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    tracing = false;
    status = planned.finish(status, game->frame_buffer, game->pc.dac);
    if (options.timedemo)
        std::fprintf(stderr, "timedemo: %llu frames, %.3f seconds, %.0f frames a second\n",
                     static_cast<unsigned long long>(frames_played), seconds,
                     seconds > 0 ? static_cast<double>(frames_played) / seconds : 0.0);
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
