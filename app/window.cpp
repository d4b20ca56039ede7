// The window's ways of playing: a game (with the attract demo, kept as a
// demo, played again from the result screen), a demo watched, and this
// machine's side of a network game.
#include "window.h"
#include "attract.h"
#include "demo_modes.h"
#include "modes.h"
#include "net_window.h"
#include "record.h"
#include "result.h"
#include "runner.h"
#include "sdl_ui.h"
#include "settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace cellduel::app {
namespace {

// The window's settings: --config FILE, else the default file (written on
// the first run). What cannot be used is named on stderr.
pc::UiOptions window_settings(const Options& options) {
    pc::UiOptions ui;
    const std::string path = settings_path(options);
    if (!path.empty()) {
        std::vector<std::string> warnings;
        bool created = false;
        ui.settings = window::load_settings(path, created, warnings);
        for (const std::string& w : warnings) std::fprintf(stderr, "cellduel: %s\n", w.c_str());
        ui.warnings = warnings; // shown once in the window too
        ui.menu_state = (std::filesystem::path(path).parent_path() / "title-menu.txt").string();
        if (created) std::fprintf(stderr, "cellduel: wrote the settings to %s\n", path.c_str());
        ui.pad_mappings =
            (std::filesystem::path(path).parent_path() / "gamecontrollerdb.txt").string();
    }
    ui.max_level = bot::kMaxLevel;
    if (options.calm) ui.settings.calm = true;
    if (options.colour_blind) ui.settings.colour_blind = true;
    return ui;
}

// The window as the command line asks for it, at `fps` pictures a second,
// with or without a status line under the picture; null when none can be
// had, after saying so with `instead`, a command that plays without one.
std::unique_ptr<pc::Window> open_game_window(const Options& options, int fps, bool status_line,
                                             const std::string& instead, int network_player = 0) {
    pc::WindowConfig config;
    config.fps = fps;
    config.status_line = status_line;
    config.scale = options.scale;
    config.fullscreen = options.fullscreen;
    config.aspect = options.aspect;
    config.data_dir = options.data_dir;
    config.ui = window_settings(options);
    config.ui.network_player = network_player;
    std::string error;
    std::unique_ptr<pc::Window> window = pc::open_window(config, error);
    if (!window)
        std::fprintf(stderr, "cellduel: cannot open a window (%s).\nRun %s without one.\n",
                     error.c_str(), instead.c_str());
    return window;
}

// Who plays player 2, as the result screen names it.
std::string opponent_name(const bot::Seat& seat) {
    if (seat.kind == bot::Seat::Kind::cpu) return "computer, level " + std::to_string(seat.level);
    return "a person";
}

// The next choice for player 2: a person, then the computer at each level.
void next_opponent(bot::Seat& seat) {
    if (seat.kind != bot::Seat::Kind::cpu) {
        seat.kind = bot::Seat::Kind::cpu;
        seat.level = bot::kMinLevel;
    } else if (seat.level < bot::kMaxLevel) {
        ++seat.level;
    } else {
        seat = bot::Seat{};
    }
}

// The result screen's view of a game that has ended: its last arena and counts.
void fill_result(const Game& game, const bot::Seat& opponent, window::ResultView& view) {
    window::set_final_arena(view, game.frame_buffer, game.pc.dac);
    view.tally[0] = game.tally[1];
    view.tally[1] = game.tally[2];
    view.opponent = opponent_name(opponent);
}

double seconds_since(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

} // namespace

std::string settings_path(const Options& options) {
    std::string path = options.config;
    if (path.empty())
        path = window::default_settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (path.empty()) {
        const std::string dir = pc::sdl_settings_directory();
        if (!dir.empty()) path = dir + "cellduel.ini";
    }
    return path;
}

bool play_window(Play& play) {
    const Options& options = play.options;
    std::unique_ptr<pc::Window> window = open_game_window(
        options, options.fps, false, "'" + play.program + " --headless' to play a scripted game");
    if (!window) {
        play.status = 1;
        return false;
    }
    GameConfig config;
    config.time_limit = options.time_limit;
    config.virtual_clock = false;
    config.disk = read_pictures(options.data_dir);
    pc::catch_stop_signals();
    play.outputs.begin();
    Game& game = *play.game;
    const auto started = std::chrono::steady_clock::now();
    // Who plays: the result screen may change player 2 for the next game.
    bot::Seat sides[2] = {options.side[0], options.side[1]};
    for (;;) {
        // Every window game is kept as a demo.
        demo::Recorder recorder(config, *config.disk, CELLDUEL_VERSION);
        note_players(recorder, sides);
        window::ResultView result;
        result.chart.fps = options.fps > 0 ? options.fps : 35;
        run::OnFrame cells([&](const Game& g) { result.chart.add(g.tally[1], g.tally[2]); });
        run::run_window_game(*window, game, config, sides, {&recorder, &play.trace, &cells},
                             play.console);
        note_players(recorder, sides); // the title menu may have seated the computer
        recorder.finish(game);
        run::keep_window_demo(options.record, game, recorder, play.status);
        if (game.phase != Phase::result) break;
        // The window shows the result, and stdout has it at once; Space
        // plays again, a new game from its title as a fresh run would
        // (start_game resets the game).
        std::fputs(play.console.c_str(), stdout);
        play.console.clear();
        std::fflush(stdout);
        fill_result(game, sides[1], result);
        const bool again = window->result_screen(game.pc, result, [&] {
            next_opponent(sides[1]);
            return opponent_name(sides[1]);
        });
        if (!again) break;
        if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    }
    window->close(game.pc);
    play.seconds = seconds_since(started);
    return true;
}

bool watch_demo(Play& play) {
    const Options& options = play.options;
    // At the demo's own pace, with a status line: the frame, the time and the speed.
    std::unique_ptr<pc::Window> window =
        open_game_window(options, play.demo.fps, true,
                         "'" + play.program + " --headless --play FILE' to check a demo");
    if (!window) {
        play.status = 1;
        return false;
    }
    const auto disk = read_pictures(options.data_dir);
    pc::catch_stop_signals();
    play.outputs.begin();
    run::SidesGiven given;
    for (int side = 0; side < 2; ++side) {
        given.side[side] = options.side[side];
        given.given[side] = options.side_given[side];
    }
    const run::Run run = run::play_demo_window(options.play, options.record, given, play.demo, disk,
                                               *window, *play.game, &play.trace);
    play.seconds = run.seconds;
    play.status = run.status;
    play.console = run.console;
    return true;
}

std::unique_ptr<LocalSide> network_window(const Options& options, uint32_t& start_tick) {
    // The network game keeps the pace, taking in packets as it waits.
    std::unique_ptr<pc::Window> window = open_game_window(
        options, 0, true, "'cellduel --headless --script FILE' to play scripted keys",
        options.host ? 1 : 2);
    if (!window) return nullptr;
    start_tick = window->tick_count();
    return std::make_unique<WindowSide>(std::move(window));
}

} // namespace cellduel::app
