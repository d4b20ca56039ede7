// A network game from start to end (`--host`, `--join`), and the offline
// check of its log (`--net-verify`).
#pragma once

#include "disk.h"
#include "net_game.h"
#include "options.h"
#include "script.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cellduel {

// This machine's player and screen: where its keys come from and what shows
// the game (a window, or a script and nothing).
class LocalSide : public LiveView {
  public:
    // Brings the key table up to date while `shown` is on the screen: `frame`
    // is the frame about to be run live, or -1 at the title. Returns false once
    // the player has closed the window (or the process was told to stop).
    virtual bool keys(const Game& shown, int64_t frame, uint8_t key_down[128]) = 0;
    // The small line outside the game picture.
    virtual void status(const std::string& line) { (void)line; }
    // The game is over; `last` is what the screen shows.
    virtual void close(const Game& last) { (void)last; }
};

// The keys of a script, by frame; nothing shown.
class ScriptSide : public LocalSide {
  public:
    explicit ScriptSide(const pc::Script& s) : script(s) {}
    bool keys(const Game& shown, int64_t frame, uint8_t key_down[128]) override;
    void hand_off(const Game&, HandOff) override {}

  private:
    const pc::Script& script;
    size_t next_event = 0;
    bool title_done = false;
};

struct NetPlayConfig {
    std::string version;
    std::shared_ptr<const pc::Disk> disk;
    uint32_t start_tick = 0; // the host's
};

// The game as it leaves the title, both machines alike: start-up, then space
// delivered at the first title poll. `view` (if any) sees the hand-offs.
void start_and_leave_title(Game& game, const GameConfig& config, LiveView* view);

// What a network game leaves behind for its demo: how it was set up and both
// players' confirmed inputs, frame by frame.
struct NetGameRecord {
    GameConfig config;
    std::vector<uint8_t> inputs[2]; // each player's input of every confirmed frame
    bool ended_early = false;       // the other side left or fell silent: a quit ends it
    bool repaired = false;          // a state came from the host: the inputs alone do not give it
    bool played = false;            // play began
};

// Plays one network game as the options say. Returns the exit status: 0 after
// a game (also one the other side left), 1 when no game could be played or
// its net log could not be written.
// `record` (if any) receives what the demo needs.
int play_network_game(const Options& options, const NetPlayConfig& config, LocalSide& local,
                      NetGameRecord* record = nullptr);

} // namespace cellduel
