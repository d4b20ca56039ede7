/*
 * Each start or step wraps the game in a short-lived Driver and passes it to start_game or
 * step_game, which call back into it. The Driver holds only two references, so whatever lasts
 * between steps lives in the Runner or the Game. Sources, observers and the clock are kept as
 * plain pointers and must outlive their use here.
 */
#include "runner.h"

namespace cellduel::run {

// What the game hands control to while the runner steps it: the sources'
// bytes through the seam, the observers told first.
class Runner::Driver final : public Host, public Seam {
  public:
    Driver(const Runner& runner, Game& game) : runner_(runner), game_(game) {}

    void hand_off(Game& game, HandOff point) override {
        // All sources prepare before one sends, so a decision made there cannot depend on another
        // source's bytes from this hand-off.
        for (Source* s : runner_.sources_) s->prepare(game, point);
        for (Source* s : runner_.sources_) s->hand_off(game, point, *this);
        for (Observer* o : runner_.observers_) o->hand_off(game, point);
    }

    uint32_t read_clock(const Game& game) override {
        const uint32_t value = runner_.clock_ ? runner_.clock_->read_clock(game) : 0;
        for (Observer* o : runner_.observers_) o->tick(game, value);
        return value;
    }

    void key(uint8_t byte) override {
        for (Observer* o : runner_.observers_) o->key(game_, byte);
        deliver_key_byte(game_, byte);
    }

    void quit() override {
        if (game_.quit) return; // asked once is enough
        for (Observer* o : runner_.observers_) o->quit(game_);
        request_quit(game_);
    }

  private:
    const Runner& runner_;
    Game& game_;
};

Runner& Runner::add(Source& source) {
    sources_.push_back(&source);
    return *this;
}

Runner& Runner::add(Observer& observer) {
    observers_.push_back(&observer);
    return *this;
}

Runner& Runner::set_clock(Clock& clock) {
    clock_ = &clock;
    return *this;
}

void Runner::start(Game& game, const GameConfig& config) {
    Driver driver(*this, game);
    start_game(game, config, driver);
}

bool Runner::step(Game& game) {
    Driver driver(*this, game);
    const uint64_t frame = game.frame;
    const bool going = step_game(game, driver);
    // A step may leave the frame counter where it was, and then no frame is reported; a last frame
    // is still reported before false is returned.
    if (game.frame != frame)
        for (Observer* o : observers_) o->frame(game);
    return going;
}

void Runner::play(Game& game) {
    while (step(game)) {
    }
}

} // namespace cellduel::run
