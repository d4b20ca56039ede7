// This machine's side of a network game in a window: the window shows the
// live frames and the title, its key events go to this machine's player.
#pragma once

#include "net_play.h"
#include "window.h"

#include <memory>

namespace cellduel {

class WindowSide : public LocalSide {
  public:
    explicit WindowSide(std::unique_ptr<pc::Window> window)
        : owned_(std::move(window)), window_(*owned_) {}
    bool keys(const Game& shown, int64_t frame, uint8_t key_down[128]) override;
    void hand_off(const Game& game, HandOff point) override;
    void status(const std::string& line) override { window_.set_status(line); }
    // The game as it ended is kept for the result screen; the window stays.
    void close(const Game& last) override;
    // The result screen of the game as it ended here, with this side's player
    // and, for an early end, the frame and why; then the window closes.
    void show_result(const NetGameRecord& record) override;

  private:
    void sync(const Game& shown, pc::SyncPoint point);
    std::unique_ptr<pc::Window> owned_;
    pc::Window& window_;
    std::unique_ptr<Game> last_;
    std::vector<uint8_t> bytes_;
    LocalKeys keys_;
};

} // namespace cellduel
