// A network game from start to end (`--host`, `--join`), and the offline
// check of its log (`--net-verify`).
#pragma once

#include "disk.h"
#include "net_game.h"
#include "script.h"
#include "seam.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cellduel {

// This machine's player and screen: where its keys come from and what shows
// the game (a window, or a script and nothing).
struct NetGameRecord;

class LocalSide : public Observer {
  public:
    // Brings the key table up to date while `shown` is on the screen: `frame`
    // is the frame about to be run live, or -1 at the title. Returns false once
    // the player has closed the window (or the process was told to stop).
    virtual bool keys(const Game& shown, int64_t frame, uint8_t key_down[128]) = 0;
    // The small line outside the game picture.
    virtual void status(const std::string& line) { (void)line; }
    // The game is over; `last` is what the screen shows.
    virtual void close(const Game& last) { (void)last; }
    // After the game (its result printed): a window shows its result screen
    // until the player leaves it; nothing else shows anything.
    virtual void show_result(const NetGameRecord& record) { (void)record; }
};

// This machine's keyboard bytes (from the player layer) kept as a key table,
// as the game's handler keeps its own; a key that went down and up between
// two looks counts as held once, so a short press still reaches the input.
class LocalKeys {
  public:
    void feed(const std::vector<uint8_t>& bytes);
    // The table as the next frame's input reads it (input_from_keys).
    void look(uint8_t key_down[128]);

  private:
    uint8_t held_[128] = {};   // keys down now
    uint8_t tapped_[128] = {}; // keys that went down since the last look
};

// The keys of a script, by frame; nothing shown.
class ScriptSide : public LocalSide {
  public:
    explicit ScriptSide(const cellduel::Script& s) : script(s) {}
    bool keys(const Game& shown, int64_t frame, uint8_t key_down[128]) override;

  private:
    const cellduel::Script& script;
    size_t next_event = 0;
    bool title_done = false;
};

struct NetPlayConfig {
    bool host = false;     // waits for the other player (else joins `join_host`)
    uint16_t port = 24640; // the host's UDP port
    std::string join_host; // the host to join
    int input_delay =
        -1; // frames between a key and its effect, 0..8; -1: chosen from the round trip
    int32_t time_limit = 60;      // the host's
    std::string net_log;          // every confirmed frame's inputs and hash, if named
    int64_t test_flip_frame = -1; // test only: flip a state bit after this frame
    std::string version;
    std::shared_ptr<const pc::Disk> disk;
    uint32_t start_tick = 0; // the host's
};

// The game as it leaves the title, both machines alike: start-up, then space
// delivered at the first title poll. `view` (if any) sees the hand-offs.
void start_and_leave_title(Game& game, const GameConfig& config, Observer* view);

// What a network game leaves behind for its demo: how it was set up and both
// players' confirmed inputs, frame by frame.
struct NetGameRecord {
    GameConfig config;
    std::vector<uint8_t> inputs[2]; // each player's input of every confirmed frame
    bool ended_early = false;       // the other side left or fell silent: a quit ends it
    bool repaired = false;          // a state came from the host: the inputs alone do not give it
    bool played = false;            // play began
    bool host = true;               // this side played player 1
    uint32_t end_frame = 0;         // the frame the game ended at (an early end)
    std::string reason;             // why it ended early, for the player (empty: its own end)
    bool provisional = false;       // the other side never agreed on the end frame
};

// The result screen's lines after a network game: which player this side
// played, and where and why an early end came (short, for the screen).
std::vector<std::string> network_result_notes(const NetGameRecord& record);

// Plays one network game as the options say. Returns the exit status: 0 after
// a game (also one the other side left), 1 when no game could be played or
// its net log could not be written.
// `record` (if any) receives what the demo needs.
int play_network_game(const NetPlayConfig& config, LocalSide& local,
                      NetGameRecord* record = nullptr);

} // namespace cellduel
