// The window's two modes: a live game (always recorded), and a demo played
// back with its controls (pause, step, speed, seek, take over).
#include "demo_modes.h"

#include "result.h"
#include "sources.h"

#include "demo.h"
#include "demo_runs.h"
#include "machine.h"
#include "play.h"
#include "record.h"
#include "runner.h"
#include "window.h"
#include "window_source.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>

#ifndef CELLDUEL_VERSION
#define CELLDUEL_VERSION "unknown"
#endif

namespace cellduel::run {

namespace {

using Clock = std::chrono::steady_clock;

// P (scan code 25) pauses a demo as Space does (when the window leaves it to us).
constexpr uint8_t kPauseKey = 25;

// Plays on live from wherever `game` is, recorded by `recorder`.
void play_live(Game& game, pc::Window& window, demo::Recorder& recorder, uint32_t clock_offset,
               const bot::Seat sides[2], Observer& trace) {
    TitleTap tap(TitleTap::Kind::hold);
    WindowSource keys(window);
    keys.set_clock_offset(clock_offset);
    ComputerSource computer(sides);
    Runner runner;
    if (computer.both()) runner.add(tap); // a demo leaves the title by itself
    runner.add(keys).add(computer).set_clock(keys).add(recorder).add(trace);
    runner.play(game);
}

// The playback keys, from the keyboard bytes the window hands over, in the
// order they were pressed.
struct Controls {
    enum class Action { pause, step, speed, back, on, home, end, take_over, chart, stop };
    struct Press {
        Action action;
        int speed;
    };
    std::deque<Press> presses;

    void feed(const std::vector<uint8_t>& bytes) {
        for (uint8_t byte : bytes) {
            if (byte & 0x80) continue; // releases and the 0xE0 prefix
            switch (byte) {
            case 57: // Space
            case kPauseKey:
                presses.push_back({Action::pause, 0});
                break;
            case 52: // "."
                presses.push_back({Action::step, 0});
                break;
            case 2: // 1..5
            case 3:
            case 4:
            case 5:
            case 6:
                presses.push_back({Action::speed, byte - 2});
                break;
            case 0x4B: // Left
                presses.push_back({Action::back, 0});
                break;
            case 0x4D: // Right
                presses.push_back({Action::on, 0});
                break;
            case 0x47: // Home
                presses.push_back({Action::home, 0});
                break;
            case 0x4F: // End
                presses.push_back({Action::end, 0});
                break;
            case 20: // T
                presses.push_back({Action::take_over, 0});
                break;
            case 46: // C
                presses.push_back({Action::chart, 0});
                break;
            case 1: // Esc
                presses.push_back({Action::stop, 0});
                break;
            default:
                break;
            }
        }
    }
};

// Shows the demo's game in the window and hands the playback keys over; the
// game's own bytes are the demo's (the runner's next source).
class PlaybackWindow final : public Source {
  public:
    PlaybackWindow(pc::Window& window, Controls& controls) : window_(window), controls_(controls) {}
    void hand_off(const Game& game, HandOff point, Seam&) override {
        sync(game, sync_point(point, !fast));
    }
    void sync(const Game& game, pc::SyncPoint point) {
        window_.set_view(view_of(game)); // rings and counts, as in live play
        bytes_.clear();
        window_.sync(game.pc, point, bytes_);
        controls_.feed(bytes_);
        if (window_.quit_requested() || pc::stop_signalled())
            controls_.presses.push_back({Controls::Action::stop, 0});
    }
    bool fast = false; // above 1x: the title's polls do not wait

  private:
    pc::Window& window_;
    Controls& controls_;
    std::vector<uint8_t> bytes_;
};

std::string clock_text(uint64_t frame, int fps) {
    const uint64_t tenths = frame * 10 / static_cast<uint64_t>(fps > 0 ? fps : 35);
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu",
                  static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60),
                  static_cast<unsigned long long>(tenths % 10));
    return text;
}

// The chart of the demo's game, its first `frames` frames (all: -1), and its
// last arena, played silently.
window::ResultView demo_result(const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk,
                               int64_t frames = -1) {
    window::ResultView view;
    view.chart.fps = demo.fps > 0 ? demo.fps : 35;
    auto game = std::make_unique<Game>();
    OnFrame cells([&](const Game& g) {
        if (frames < 0 || static_cast<int64_t>(view.chart.frames()) < frames)
            view.chart.add(g.tally[1], g.tally[2]);
    });
    verify_demo(demo, disk, *game, {&cells});
    window::set_final_arena(view, game->frame_buffer, game->pc.dac);
    view.tally[0] = game->tally[1];
    view.tally[1] = game->tally[2];
    view.next_game = false;
    return view;
}

// Who plays each side once the demo is taken over: what --p1 and --p2 say,
// else the computer where it played the side in the demo, else a person.
void sides_after_take_over(const SidesGiven& given, const demo::Demo& demo, bot::Seat sides[2]) {
    for (int side = 0; side < 2; ++side) {
        sides[side] = bot::Seat{};
        if (given.given[side])
            sides[side] = given.side[side];
        else if (!demo.players[side].empty())
            bot::parse_side(demo.players[side], sides[side]);
    }
}

} // namespace

Run play_demo_window(const std::string& path, const std::string& record, const SidesGiven& given,
                     const demo::Demo& demo, std::shared_ptr<const pc::Disk> disk,
                     pc::Window& window_ref, Game& game, Observer* trace) {
    Run run;
    pc::Window* const window = &window_ref;
    const int fps = demo.fps;
    pc::catch_stop_signals();
    const Timeline timeline(demo, disk);

    Controls controls;
    PlaybackWindow host(*window, controls);
    demo::DemoSource events(demo);
    Runner runner;
    runner.add(host).add(events).set_clock(events);
    timeline.start(game, events);
    static constexpr int kSpeeds[] = {1, 2, 4, 8, 0};
    int speed = 0;
    bool paused = false;
    uint64_t traced = 0; // the next frame for the trace: only frames played in order
    const auto started = Clock::now();
    const std::string name = path.substr(path.rfind('/') + 1);
    Clock::time_point status_shown{};
    bool stop = false;
    const int64_t seek_step = 5 * static_cast<int64_t>(fps > 0 ? fps : 35); // 5 seconds
    auto seek = [&](int64_t to) {
        const uint64_t target =
            std::min<uint64_t>(to < 0 ? 0 : static_cast<uint64_t>(to), timeline.frames());
        demo::DemoSource silent(demo);
        timeline.seek(target, game, silent);
        events.seek(silent.position());
    };
    for (;;) {
        bool step = false, take_over = false;
        while (!controls.presses.empty() && !stop && !take_over) {
            const Controls::Press press = controls.presses.front();
            controls.presses.pop_front();
            switch (press.action) {
            case Controls::Action::pause:
                paused = !paused;
                break;
            case Controls::Action::step:
                paused = true;
                step = true;
                break;
            case Controls::Action::speed:
                speed = press.speed;
                window->set_fps(kSpeeds[speed] == 0 ? 0 : fps * kSpeeds[speed]);
                host.fast = speed > 0;
                break;
            case Controls::Action::back:
                seek(static_cast<int64_t>(game.frame) - seek_step);
                break;
            case Controls::Action::on:
                seek(static_cast<int64_t>(game.frame) + seek_step);
                break;
            case Controls::Action::home:
                seek(0);
                break;
            case Controls::Action::end:
                seek(static_cast<int64_t>(timeline.frames()));
                break;
            case Controls::Action::take_over:
                take_over = true;
                break;
            case Controls::Action::chart: {
                window::ResultView view = demo_result(demo, disk);
                view.leave = "back to the demo";
                window->show_result(game.pc, view);
                break;
            }
            case Controls::Action::stop:
                stop = true;
                break;
            }
            if (step) break; // one frame, then the next key
        }
        if (stop) break;
        const bool over = game.phase == Phase::result || game.phase == Phase::closed;
        if (take_over && !over) {
            const Stamp cut =
                game.phase == Phase::title ? stamp_of(game) : Stamp{false, game.frame, 0};
            demo::Recorder recorder(demo, cut);
            bot::Seat sides[2];
            sides_after_take_over(given, demo, sides);
            for (int side = 0; side < 2; ++side)
                recorder.set_player(
                    side, sides[side].kind == bot::Seat::Kind::cpu ? sides[side].level : 0);
            // The chart: the demo's frames up to the cut, then the game played on.
            window::ResultView view = demo_result(
                demo, disk, game.phase == Phase::title ? 0 : static_cast<int64_t>(game.frame));
            window->set_status("");
            window->set_fps(fps);
            OnFrame in_order([&](const Game& g) {
                view.chart.add(g.tally[1], g.tally[2]);
                if (g.frame - 1 == traced) {
                    if (trace) trace->frame(g);
                    ++traced;
                }
            });
            play_live(game, *window, recorder, events.last_tick() - window->tick_count(), sides,
                      in_order);
            run.console = pc::take_console_output(game.pc);
            if (game.phase == Phase::result) {
                // The game played on ends as a live one does: its result screen.
                std::fputs(run.console.c_str(), stdout);
                run.console.clear();
                std::fflush(stdout);
                window::set_final_arena(view, game.frame_buffer, game.pc.dac);
                view.tally[0] = game.tally[1];
                view.tally[1] = game.tally[2];
                window->result_screen(game.pc, view, [] { return std::string(); });
            }
            window->close(game.pc);
            recorder.finish(game);
            keep_window_demo(record, game, recorder, run.status);
            run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
            return run;
        }
        std::string status = "demo " + name + "  frame " + std::to_string(game.frame) + "  " +
                             clock_text(game.frame, fps) + "  " +
                             (kSpeeds[speed] ? std::to_string(kSpeeds[speed]) + "x" : "flat out");
        if (over)
            status += "  end (C: the chart)";
        else if (paused)
            status += "  paused";
        // Drawn again when it says something new, but the frame count no more
        // than ten times a second (at 8x or flat out it changes every picture).
        const bool settled = over || paused || step;
        if (settled || Clock::now() - status_shown > std::chrono::milliseconds(100)) {
            window->set_status(status);
            status_shown = Clock::now();
        }
        if (over || (paused && !step)) {
            if (controls.presses.empty())
                host.sync(game, pc::SyncPoint::idle); // waits a little for keys
            continue;
        }
        const uint64_t frame = game.frame;
        runner.step(game);
        if (game.frame != frame && frame == traced) {
            if (trace) trace->frame(game);
            ++traced;
        }
    }
    window->close(game.pc);
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.console = pc::take_console_output(game.pc);
    return run;
}

} // namespace cellduel::run
