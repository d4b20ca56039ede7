#include "attract.h"

#include "computer_host.h"
#include "window_host.h"

#include <chrono>
#include <memory>

namespace cellduel {
namespace {

// The window's keyboard, noting whether a key went down.
class WatchedWindow final : public WindowHost {
  public:
    using WindowHost::WindowHost;
    bool pressed = false;

  protected:
    void deliver(Game& game, uint8_t byte) override {
        if (byte < 0x80) pressed = true;
        WindowHost::deliver(game, byte);
    }
};

// Plays a demo of the computer against itself until it ends or a key goes
// down. False when the window was closed meanwhile.
bool play_demo(pc::Window& window, const GameConfig& config) {
    auto demo = std::make_unique<Game>();
    WatchedWindow keys(window);
    bot::Seat both[2];
    for (bot::Seat& s : both) {
        s.kind = bot::Seat::Kind::cpu;
        s.level = kAttractLevel;
    }
    ComputerHost host(keys, both);
    window.set_attract(true);
    start_game(*demo, config, host);
    while (step_game(*demo, host) && !keys.pressed) {
    }
    window.set_attract(false);
    return !window.quit_requested() && !pc::stop_signalled();
}

} // namespace

void run_window_game(pc::Window& window, Game& game, const GameConfig& config, bot::Seat sides[2],
                     const FrameObserver& on_frame, std::string& console, InputObserver* observer) {
    using Clock = std::chrono::steady_clock;
    const bool demo_only =
        sides[0].kind == bot::Seat::Kind::cpu && sides[1].kind == bot::Seat::Kind::cpu;
    for (;;) {
        WatchedWindow keys(window);
        ComputerHost host(keys, sides);
        keys.observe(observer);
        host.observe(observer);
        if (observer) observer->restart(); // after an attract demo: a new title
        start_game(game, config, host);
        auto untouched_since = Clock::now();
        bool attract = false;
        while (game.phase == Phase::title) {
            keys.pressed = false;
            if (!step_game(game, host)) break; // closed at the title
            if (keys.pressed) untouched_since = Clock::now();
            // The title menu: the computer at player 2 for the game now
            // starting, or the computer playing itself.
            int level = 0;
            const int choice = window.take_title_choice(level);
            if (choice == 1) {
                sides[1].kind = bot::Seat::Kind::cpu;
                sides[1].level = level;
                host.set_seat(1, sides[1]);
            } else if (choice == 2) {
                attract = true;
                break;
            }
            if (!demo_only && game.phase == Phase::title &&
                Clock::now() - untouched_since > std::chrono::seconds(kAttractSeconds)) {
                attract = true;
                break;
            }
        }
        if (attract) {
            if (!play_demo(window, config)) { // closed during the demo: as at the title
                game.phase = Phase::closed;
                return;
            }
            continue; // back to the title
        }
        while (game.phase == Phase::play) {
            const uint64_t frame = game.frame;
            const bool going = step_game(game, host);
            if (game.frame != frame && on_frame) on_frame(game);
            if (!going) break;
        }
        console += pc::take_console_output(game.pc);
        return;
    }
}

} // namespace cellduel
