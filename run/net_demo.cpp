#include "net_demo.h"

#include "machine.h"
#include "runner.h"
#include "sources.h"

namespace cellduel {
namespace {

// What each machine delivered after the title: each frame's key bytes at its
// start (and a quit there, when the game was cut short).
class ReplaySource final : public Source {
  public:
    explicit ReplaySource(const NetGameRecord& r) : record(r) {}
    void hand_off(const Game& game, HandOff point, Seam& seam) override {
        if (point != HandOff::frame_start) return;
        const uint64_t frame = game.frame;
        if (frame < record.inputs[0].size()) {
            for (uint8_t byte :
                 key_bytes_for(game, record.inputs[0][frame], record.inputs[1][frame]))
                seam.key(byte);
        } else {
            seam.quit(); // the other side was gone from here on
        }
    }

  private:
    const NetGameRecord& record;
};

} // namespace

std::unique_ptr<demo::Recorder>
record_network_game(const NetGameRecord& record, const std::string& version, Game& last,
                    const std::function<void(const Game&)>& on_frame) {
    auto recorder = std::make_unique<demo::Recorder>(record.config, *record.config.disk, version);
    run::TitleTap space(run::TitleTap::Kind::hold); // as both machines left the title
    ReplaySource inputs(record);
    run::Runner runner;
    run::OnFrame seen(on_frame);
    runner.add(space).add(inputs).add(*recorder).add(seen);
    runner.start(last, record.config);
    // Bounded: the confirmed frames, and a few more for a quit to end the game.
    const uint64_t most = record.inputs[0].size() + 4;
    for (int polls = 0; polls < 4 && last.phase == Phase::title; ++polls) runner.step(last);
    while (last.phase == Phase::play && last.frame < most && runner.step(last)) {
    }
    // As a runner leaves a game: its result text taken, then the final hash.
    (void)pc::take_console_output(last.pc);
    recorder->finish(last);
    return recorder;
}

} // namespace cellduel
