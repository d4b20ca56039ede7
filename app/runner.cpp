/*
 * Steps a game to its end on a host and feeds it scripted keys and quits. run_game repeats
 * step_game, while ScriptHost answers hand-offs by passing the bytes then due through
 * deliver_observed, which tells the observer before the game.
 */
#include "runner.h"

#include "machine.h"

namespace cellduel {

void run_game(Game& game, const GameConfig& config, Host& host, const FrameObserver& on_frame,
              std::string& console) {
    start_game(game, config, host);
    for (;;) {
        const uint64_t frame = game.frame;
        const bool going = step_game(game, host);
        // A step that leaves the frame number alone is not reported. Testing before the break lets
        // a frame played by the last step count too.
        if (game.frame != frame && on_frame) on_frame(game);
        if (!going) break;
    }
    console += pc::take_console_output(game.pc);
}

void deliver_observed(Game& game, uint8_t byte, InputObserver* observer) {
    if (observer) observer->key(game, byte);
    deliver_key_byte(game, byte);
}

void quit_observed(Game& game, InputObserver* observer) {
    if (game.quit) return; // asked once is enough
    if (observer) observer->quit(game);
    request_quit(game);
}

void ScriptHost::hand_off(Game& game, HandOff point) {
    if (pc::stop_signalled()) quit_observed(game, observer_);
    switch (point) {
    case HandOff::title_poll:
        if (next_title_ < script_->title.size())
            deliver_observed(game, script_->title[next_title_++], observer_);
        else
            quit_observed(game, observer_);
        break;
    case HandOff::frame_start:
        while (next_title_ < script_->title.size())
            deliver_observed(game, script_->title[next_title_++], observer_);
        // Stops at the first later event, so events must be in rising order: with 3, 3 and 5,
        // frame 3 takes two.
        while (next_event_ < script_->frames.size() &&
               script_->frames[next_event_].frame <= game.frame)
            deliver_observed(game, script_->frames[next_event_++].byte, observer_);
        break;
    case HandOff::present_begin:
    case HandOff::present_end:
        break;
    }
}

} // namespace cellduel
