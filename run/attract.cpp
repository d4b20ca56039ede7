#include "attract.h"

#include "runner.h"
#include "sources.h"
#include "window_source.h"

#include <chrono>
#include <memory>

namespace cellduel::run {
namespace {

// Plays a demo of the computer against itself until it ends or a key goes
// down. False when the window was closed meanwhile.
bool play_demo(pc::Window& window, const GameConfig& config) {
    auto demo = std::make_unique<Game>();
    bot::Seat both[2];
    for (bot::Seat& s : both) {
        s.kind = bot::Seat::Kind::cpu;
        s.level = kAttractLevel;
    }
    TitleTap tap(TitleTap::Kind::hold);
    WindowSource keys(window);
    ComputerSource computer(both);
    Runner runner;
    runner.add(tap).add(keys).add(computer).set_clock(keys);
    window.set_attract(true);
    runner.start(*demo, config);
    while (runner.step(*demo) && !keys.pressed()) {
    }
    window.set_attract(false);
    return !window.quit_requested() && !pc::stop_signalled();
}

} // namespace

void run_window_game(pc::Window& window, Game& game, const GameConfig& config, bot::Seat sides[2],
                     const std::vector<Observer*>& observers, std::string& console) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        TitleTap tap(TitleTap::Kind::hold);
        WindowSource keys(window);
        ComputerSource computer(sides);
        const bool demo_only = computer.both();
        Runner runner;
        if (demo_only) runner.add(tap);
        runner.add(keys).add(computer).set_clock(keys);
        for (Observer* o : observers) {
            runner.add(*o);
            o->restart(); // after an attract demo: a new title
        }
        runner.start(game, config);
        auto untouched_since = Clock::now();
        bool attract = false;
        while (game.phase == Phase::title) {
            keys.clear_pressed();
            if (!runner.step(game)) break; // closed at the title
            if (keys.pressed()) untouched_since = Clock::now();
            // The title menu: the computer at player 2 for the game now
            // starting, or the computer playing itself.
            int level = 0;
            const int choice = window.take_title_choice(level);
            if (choice == 1) {
                sides[1].kind = bot::Seat::Kind::cpu;
                sides[1].level = level;
                computer.set_seat(1, sides[1]);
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
            if (!play_demo(window, config)) {
                // Closed during the demo: as at the title. The window's
                // source quits the title at its next poll.
                runner.play(game);
                return;
            }
            continue; // back to the title
        }
        runner.play(game);
        console += pc::take_console_output(game.pc);
        return;
    }
}

} // namespace cellduel::run
