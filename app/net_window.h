// This machine's side of a network game in a window: the window shows the
// live frames and the title, its key events go to this machine's player.
#pragma once

#include "net_play.h"
#include "window.h"

namespace cellduel {

class WindowSide : public LocalSide {
  public:
    explicit WindowSide(pc::Window& window) : window_(window) {}
    bool keys(const Game& shown, int64_t frame, uint8_t key_down[128]) override;
    void hand_off(const Game& game, HandOff point) override;
    void status(const std::string& line) override { window_.set_status(line); }
    // The game as it ended is kept for the result screen; the window stays.
    void close(const Game& last) override;
    // The last game, once the network game is over (null before).
    const Game* last_game() const { return last_.get(); }

  private:
    void sync(const pc::Machine& machine, pc::SyncPoint point);
    pc::Window& window_;
    std::unique_ptr<Game> last_;
    std::vector<uint8_t> bytes_;
    uint8_t held_[128] = {};   // keys down now
    uint8_t tapped_[128] = {}; // keys that went down since keys() last looked
};

} // namespace cellduel
