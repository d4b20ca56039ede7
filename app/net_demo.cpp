#include "net_demo.h"

#include "bindings.h"
#include "machine.h"
#include "runner.h"

namespace cellduel {
namespace {

// Delivers what each machine delivered: space at the first title poll, each
// frame's key bytes at its start (and a quit there, when the game was cut
// short), each shown to the recorder first.
class ReplayHost : public Host {
  public:
    ReplayHost(const NetGameRecord& r, demo::Recorder& rec) : record(r), recorder(rec) {}
    void hand_off(Game& game, HandOff point) override {
        if (point == HandOff::title_poll && !space_given) {
            space_given = true;
            deliver_observed(game, kSpace, &recorder);
        }
        if (point != HandOff::frame_start) return;
        const uint64_t frame = game.frame;
        if (frame < record.inputs[0].size()) {
            for (uint8_t byte :
                 key_bytes_for(game, record.inputs[0][frame], record.inputs[1][frame]))
                deliver_observed(game, byte, &recorder);
        } else {
            quit_observed(game, &recorder); // the other side was gone from here on
        }
    }
    uint32_t read_clock(const Game&) override { return 0; } // the clock is virtual

  private:
    const NetGameRecord& record;
    demo::Recorder& recorder;
    bool space_given = false;
};

} // namespace

std::unique_ptr<demo::Recorder>
record_network_game(const NetGameRecord& record, const std::string& version, Game& last,
                    const std::function<void(const Game&)>& on_frame) {
    auto recorder = std::make_unique<demo::Recorder>(record.config, *record.config.disk, version);
    ReplayHost host(record, *recorder);
    start_game(last, record.config, host);
    // Bounded: the confirmed frames, and a few more for a quit to end the game.
    const uint64_t most = record.inputs[0].size() + 4;
    for (int polls = 0; polls < 4 && last.phase == Phase::title; ++polls) step_game(last, host);
    while (last.phase == Phase::play && last.frame < most) {
        const uint64_t frame = last.frame;
        const bool going = step_game(last, host);
        if (last.frame != frame) {
            recorder->frame(last);
            if (on_frame) on_frame(last);
        }
        if (!going) break;
    }
    // As a runner leaves a game: its result text taken, then the final hash.
    (void)pc::take_console_output(last.pc);
    recorder->finish(last);
    return recorder;
}

} // namespace cellduel
