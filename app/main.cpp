// cellduel: the executable. Reads the command line, picks the way of
// playing (app/modes.h), plays one game and writes what was asked for.
#include "data_files.h"
#include "demo.h"
#include "demo_modes.h"
#include "demo_runs.h"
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
#include "sources.h"
#include "trace.h"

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

namespace cellduel::app {

std::shared_ptr<const pc::Disk> read_pictures(const std::string& data_dir) {
    auto disk = pc::read_disk(cellduel::picture_files(), data_dir);
    for (const pc::DiskFile& file : disk->files)
        if (!file.found)
            std::fprintf(stderr, "cellduel: %s: %s\n", file.path.c_str(), file.reason.c_str());
    return disk;
}

// The sides the computer plays, for the demo.
void note_players(demo::Recorder& recorder, const bot::Seat sides[2]) {
    for (int side = 0; side < 2; ++side)
        recorder.set_player(side, sides[side].kind == bot::Seat::Kind::cpu ? sides[side].level : 0);
}

int fail(const std::string& what, const std::string& reason, int status) {
    std::fprintf(stderr, "cellduel: %s: %s\n", what.c_str(), reason.c_str());
    return status;
}

Mode mode_of(const Options& options) {
    if (!options.net_verify.empty()) return Mode::net_verify;
    if (options.network()) return Mode::network;
    if (options.headless) return options.play.empty() ? Mode::headless : Mode::check_demo;
    return options.play.empty() ? Mode::window : Mode::watch_demo;
}

} // namespace cellduel::app

namespace {

using cellduel::app::fail;
using cellduel::app::Play;
using cellduel::app::read_pictures;

// The trace's lines and the count of frames played.
class Trace final : public cellduel::Observer {
  public:
    cellduel::Outputs* outputs = nullptr;
    bool on = false;
    uint64_t frames = 0;
    void frame(const cellduel::Game& game) override {
        frames = game.frame;
        if (on) outputs->trace(cellduel::trace_line(game));
    }
};

bool read_script(const std::string& path, cellduel::Script& script, int& status) {
    int line = 0;
    std::string error;
    if (cellduel::load_script(path, script, line, error)) return true;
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

// Every file the run reads, which no output may replace: the script, the demo
// played, the net log checked, the window's settings and the pictures.
std::vector<cellduel::NamedInput> inputs_of(const cellduel::Options& options) {
    std::vector<cellduel::NamedInput> inputs = {{"--script", options.script},
                                                {"--play", options.play},
                                                {"--net-verify", options.net_verify}};
    const std::string settings = cellduel::app::settings_path(options);
    if (!options.headless && options.net_verify.empty() && !settings.empty())
        inputs.push_back({options.config.empty() ? "the settings file" : "--config", settings});
    for (const std::string& name : cellduel::picture_files())
        inputs.push_back(
            {std::string("the picture ") + name, pc::find_data_file(options.data_dir, name)});
    return inputs;
}

// A state taken from the other machine is in no demo: say so.
void note_repaired(const cellduel::NetGameRecord& record) {
    if (record.played && record.repaired)
        std::fprintf(stderr, "cellduel: a state was repaired during the game: its demo gives "
                             "the game as the inputs alone make it\n");
}

// A network game: headless with the script's keys, or in a window. The
// host's start tick is the script's, or the time of day as a PC's clock has it.
int play_network(const cellduel::Options& options, const cellduel::Script& script) {
    cellduel::NetPlayConfig config;
    config.host = options.host;
    config.port = options.port;
    config.join_host = options.join_host;
    config.input_delay = options.input_delay;
    config.time_limit = options.time_limit;
    config.net_log = options.net_log;
    config.test_flip_frame = options.test_flip_frame;
    config.version = CELLDUEL_VERSION;
    config.disk = read_pictures(options.data_dir);
    pc::catch_stop_signals();
    std::unique_ptr<cellduel::LocalSide> side;
    if (options.headless) {
        config.start_tick = script.start_tick;
        side = std::make_unique<cellduel::ScriptSide>(script);
    } else {
        side = cellduel::app::network_window(options, config.start_tick);
        if (!side) return 1;
    }
    cellduel::NetGameRecord record;
    int status = cellduel::play_network_game(config, *side, &record);
    if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    note_repaired(record);
    std::fflush(stdout);
    side->show_result(record); // a window's result screen
    // Both sides keep the game as a demo of the confirmed inputs: in the window's
    // demo directory (as every window game), and in --record's file.
    if (record.played && (!options.headless || !options.record.empty())) {
        auto last = std::make_unique<cellduel::Game>();
        const auto recorder = cellduel::record_network_game(record, CELLDUEL_VERSION, *last);
        if (options.headless) {
            std::string error;
            if (!cellduel::demo::write_demo_file(options.record, recorder->demo(), error))
                status = fail(options.record, error, 1);
        } else {
            cellduel::run::keep_window_demo(options.record, *last, *recorder, status);
        }
    }
    return cellduel::finish_stdout() ? status : 1;
}

// --play FILE --headless: the demo checked frame by frame.
bool check_demo(Play& play) {
    const auto disk = read_pictures(play.options.data_dir);
    pc::catch_stop_signals();
    play.outputs.begin();
    const cellduel::run::Run run = cellduel::run::check_demo(
        play.options.play, play.options.record, play.demo, disk, *play.game, &play.trace);
    play.seconds = run.seconds;
    play.status = run.status;
    std::printf("%s\n", run.verdict.c_str());
    return true;
}

// Headless: the script on the keyboard (and the computer on its sides), the
// virtual clock.
bool play_headless(Play& play) {
    const cellduel::Options& options = play.options;
    cellduel::GameConfig config;
    config.time_limit = options.time_limit;
    config.start_tick = play.script.start_tick;
    config.fps = play.script.fps.value_or(options.fps);
    config.virtual_clock = true;
    config.disk = read_pictures(options.data_dir);
    pc::catch_stop_signals();
    cellduel::run::ComputerSource computer(options.side);
    cellduel::run::TitleTap tap(cellduel::run::TitleTap::Kind::hold);
    cellduel::run::ScriptSource keyboard(play.script);
    cellduel::demo::Recorder recorder(config, *config.disk, CELLDUEL_VERSION);
    cellduel::app::note_players(recorder, options.side);
    const bool recording = !options.record.empty();
    cellduel::run::Runner runner;
    if (computer.both()) runner.add(tap); // a demo leaves the title by itself
    runner.add(keyboard).add(computer);
    if (recording) runner.add(recorder);
    runner.add(play.trace);
    play.outputs.begin();
    const auto started = std::chrono::steady_clock::now();
    runner.start(*play.game, config);
    runner.play(*play.game);
    play.console += pc::take_console_output(play.game->pc);
    play.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    recorder.finish(*play.game);
    std::string error;
    if (recording && !cellduel::demo::write_demo_file(options.record, recorder.demo(), error))
        play.status = fail(options.record, error, 1);
    return true;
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
        return cellduel::run::write_demo_chart(options.chart_demo, options.chart_out,
                                               options.colour_blind,
                                               read_pictures(options.data_dir));
    cellduel::Script script;
    int status = 0;
    if (!options.script.empty() && !read_script(options.script, script, status)) return status;
    // A side is played by the computer or by the script, not by both.
    for (int side = 0; side < 2; ++side)
        if (options.side[side].kind == cellduel::bot::Seat::Kind::cpu &&
            cellduel::bot::drives_side(script.frames, side)) {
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
    // A demo to play is read and checked whole before anything is played.
    cellduel::demo::Demo demo;
    if (!options.play.empty() && !cellduel::run::load_demo(options.play, demo)) return 2;

    using cellduel::app::Mode;
    const Mode mode = cellduel::app::mode_of(options);
    if (mode == Mode::net_verify)
        return cellduel::verify_net_log(options.net_verify, read_pictures(options.data_dir));
    if (mode == Mode::network) return play_network(options, script);

    Trace trace;
    trace.outputs = &planned;
    trace.on = !options.trace.empty();
    Play game(options, script, demo, planned, trace, command_name(argv[0]));
    bool (*const modes[])(Play&) = {play_headless, check_demo, cellduel::app::play_window,
                                    cellduel::app::watch_demo};
    if (!modes[static_cast<int>(mode)](game)) return game.status;

    std::fputs(game.console.c_str(), stdout);
    // The result ends without a line end; a terminal gets one so the prompt starts afresh.
    if (::isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    trace.on = false;
    status = planned.finish(game.status, game.game->frame_buffer, game.game->pc.dac);
    if (options.timedemo)
        std::fprintf(stderr, "timedemo: %llu frames, %.3f seconds, %.0f frames a second\n",
                     static_cast<unsigned long long>(trace.frames), game.seconds,
                     game.seconds > 0 ? static_cast<double>(trace.frames) / game.seconds : 0.0);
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
