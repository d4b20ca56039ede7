// The window's two modes: a live game (always recorded), and a demo played
// back with its controls (pause, step, speed, seek, take over).
#include "modes.h"

#include "demo.h"
#include "machine.h"
#include "play.h"
#include "record.h"
#include "window.h"
#include "window_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>

#ifndef CELLDUEL_VERSION
#define CELLDUEL_VERSION "unknown"
#endif

namespace cellduel {

namespace {

using Clock = std::chrono::steady_clock;

// P (scan code 25) pauses a demo as Space does (when the window leaves it to us).
constexpr uint8_t kPauseKey = 25;

// Plays on live from wherever `game` is, recorded by `recorder`.
void play_live(Game& game, pc::Window& window, demo::Recorder& recorder, uint32_t clock_offset,
               const FrameObserver& on_frame) {
    // The host keeps a pointer to the recorder, which therefore has to outlive this call; it shows
    // each key byte to it before the game gets the byte. Recording the frames is left to the loop
    // below.
    WindowHost host(window);
    host.observe(&recorder);
    host.set_clock_offset(clock_offset);
    for (;;) {
        const uint64_t frame = game.frame;
        const bool going = step_game(game, host);
        // A step can return without moving the frame count, and such a step is neither recorded
        // nor reported. The test stands before the break so that a frame completed by the last
        // step still counts.
        if (game.frame != frame) {
            recorder.frame(game);
            on_frame(game);
        }
        if (!going) break;
    }
}

// The playback keys, from the keyboard bytes the window hands over, in the
// order they were pressed.
struct Controls {
    enum class Action { pause, step, speed, back, on, home, end, take_over, stop };
    struct Press {
        Action action;
        // An index into kSpeeds, not a multiple; read for Action::speed alone and 0 for the
        // others.
        int speed;
    };
    std::deque<Press> presses;

    void feed(const std::vector<uint8_t>& bytes) {
        for (uint8_t byte : bytes) {
            if (byte == 0xE0) continue; // an extended key's prefix: its code follows
            // A release is the press code with the top bit set: Space is 57 down and 185 up.
            // Without this each key would have to be told apart from its own release below.
            if (byte & 0x80) continue;  // releases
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
                // Codes 2..6 become indexes 0..4, the five entries of kSpeeds: key 4 arrives as 5
                // and picks index 3, which is 8x.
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
            case 1: // Esc
                presses.push_back({Action::stop, 0});
                break;
            default:
                break;
            }
        }
    }
};

// Shows the demo's game in the window and hands the playback keys over.
class PlaybackHost final : public demo::DemoHost {
  public:
    PlaybackHost(const demo::Demo& demo, pc::Window& window, Controls& controls)
        : DemoHost(demo), window_(window), controls_(controls) {}
    void hand_off(Game& game, HandOff point) override {
        // The title's polls sync as idle at 1x only; above that they fall through to frame_start,
        // like the points not named here.
        sync(game, point == HandOff::title_poll && !fast ? pc::SyncPoint::idle
                   : point == HandOff::present_begin     ? pc::SyncPoint::present_begin
                   : point == HandOff::present_end       ? pc::SyncPoint::present_end
                                                         : pc::SyncPoint::frame_start);
        // The demo's own hand-off comes after the window's. The bytes typed in the window have
        // gone to the controls by then and are not passed on to the game.
        DemoHost::hand_off(game, point);
    }
    void sync(const Game& game, pc::SyncPoint point) {
        // Emptied first, so that feed sees this sync's bytes and no key is taken twice.
        bytes_.clear();
        window_.sync(game.pc, point, bytes_);
        controls_.feed(bytes_);
        // Quitting goes through the same queue as the keys, behind those already waiting. It is
        // queued again at each sync while it holds, which does no harm as the loop ends at the
        // first stop it reads.
        if (window_.quit_requested() || pc::stop_signalled())
            controls_.presses.push_back({Controls::Action::stop, 0});
    }
    bool fast = false; // above 1x: the title's polls do not wait

  private:
    pc::Window& window_;
    Controls& controls_;
    std::vector<uint8_t> bytes_;
};

// Minutes, seconds and tenths, rounded down. Frame 2200 at 35 a second is 628 tenths, so "1:02.8".
// A rate of zero or less counts as 35, which also avoids dividing by zero.
std::string clock_text(uint64_t frame, int fps) {
    const uint64_t tenths = frame * 10 / static_cast<uint64_t>(fps > 0 ? fps : 35);
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu",
                  static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60),
                  static_cast<unsigned long long>(tenths % 10));
    return text;
}

} // namespace

// Each turn of the main loop takes the waiting keys, refreshes the status and then plays one step
// or idles. It returns on a stop, or after a take-over once the live game has ended; reaching the
// demo's end does not leave it.
Run play_demo_window(const Options& options, const demo::Demo& demo,
                     std::shared_ptr<const pc::Disk> disk, pc::Window& window_ref, Game& game,
                     const FrameObserver& on_frame) {
    Run run;
    pc::Window* const window = &window_ref;
    const int fps = demo.fps;
    pc::catch_stop_signals();
    const demo::Timeline timeline(demo, disk);

    Controls controls;
    PlaybackHost host(demo, *window, controls);
    timeline.start(game, host);
    static constexpr int kSpeeds[] = {1, 2, 4, 8, 0};
    int speed = 0;
    bool paused = false;
    uint64_t traced = 0; // the next frame for the trace: only frames played in order
    const auto started = Clock::now();
    // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string name = options.play.substr(options.play.rfind('/') + 1);
    Clock::time_point status_shown{};
    bool stop = false;
    const int64_t seek_step = 5 * static_cast<int64_t>(fps > 0 ? fps : 35); // 5 seconds
    // Clamps the target to the demo: from frame 100 at 35 a second, Left asks for -75 and gets 0.
    // The silent host has no window, so nothing is shown and no keys are read on the way. Its
    // position must then be handed to the window's host, or playback would go on with input from
    // the place it left.
    auto seek = [&](int64_t to) {
        const uint64_t target =
            std::min<uint64_t>(to < 0 ? 0 : static_cast<uint64_t>(to), timeline.frames());
        demo::DemoHost silent(demo);
        timeline.seek(target, game, silent);
        host.seek(silent.position());
    };
    for (;;) {
        bool step = false, take_over = false;
        // A step, a take-over or a stop ends the reading early; keys behind a step wait for the
        // next turn, so two quick steps play two separate steps.
        while (!controls.presses.empty() && !stop && !take_over) {
            const Controls::Press press = controls.presses.front();
            controls.presses.pop_front();
            switch (press.action) {
            case Controls::Action::pause:
                paused = !paused;
                break;
            case Controls::Action::step:
                // Stepping during normal play also pauses it, so playback halts after this step.
                paused = true;
                step = true;
                break;
            case Controls::Action::speed:
                speed = press.speed;
                // Key 3 at 35 frames a second asks for 4 * 35 = 140; the last entry passes 0,
                // shown as flat out.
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
            case Controls::Action::stop:
                stop = true;
                break;
            }
            if (step) break; // one frame, then the next key
        }
        if (stop) break;
        // A finished game cannot be taken over, but the loop keeps serving keys, so Home or Left
        // can still seek back into the demo.
        const bool over = game.phase == Phase::result || game.phase == Phase::closed;
        if (take_over && !over) {
            const Stamp cut =
                game.phase == Phase::title ? stamp_of(game) : Stamp{false, game.frame, 0};
            demo::Recorder recorder(demo, cut);
            window->set_status("");
            // Live play runs at the demo's normal rate, whatever speed the playback had.
            window->set_fps(fps);
            // The offset makes the live clock go on from the demo's last tick: with last tick 5000
            // and the window at 1200 it is 3800, and 1200 + 3800 reads 5000. If the window is
            // ahead, the unsigned difference wraps and the sum still comes out right.
            play_live(game, *window, recorder, host.last_tick() - window->tick_count(),
                      [&](const Game& g) {
                          // The count has already moved on here, so the frame just played is one
                          // less. After a seek past untraced frames the two differ, and the live
                          // frames are not reported either.
                          if (g.frame - 1 == traced) {
                              on_frame(g);
                              ++traced;
                          }
                      });
            window->close(game.pc);
            run.console = pc::take_console_output(game.pc);
            // The recording has to be finished before it is kept.
            recorder.finish(game);
            keep_window_demo(options, game, recorder, run.status);
            run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
            return run;
        }
        std::string status = "demo " + name + "  frame " + std::to_string(game.frame) + "  " +
                             clock_text(game.frame, fps) + "  " +
                             (kSpeeds[speed] ? std::to_string(kSpeeds[speed]) + "x" : "flat out");
        if (over)
            status += "  end";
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
            // Keys can remain when a take-over or step was read at the end of the game; they are
            // handled at once instead of waiting.
            if (controls.presses.empty())
                host.sync(game, pc::SyncPoint::idle); // waits a little for keys
            continue;
        }
        const uint64_t frame = game.frame;
        // The result is not needed: the next turn sees the end from the game's phase.
        step_game(game, host);
        // Keeps the trace gapless and free of repeats. With traced at 200, a seek back to 25
        // replays 25 to 199 unreported and resumes at 200; after a seek ahead nothing is reported
        // until playback returns to 200.
        if (game.frame != frame && frame == traced) {
            on_frame(game);
            ++traced;
        }
    }
    window->close(game.pc);
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.console = pc::take_console_output(game.pc);
    return run;
}

} // namespace cellduel
