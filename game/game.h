// The game as a value: everything a running game is made of, and the calls
// that run it. A runner (window, headless, demo playback, ...) owns a Game,
// starts it, steps it one title poll or one frame at a time, and is handed
// control at fixed points of each step, where it delivers key bytes through
// the one input seam, deliver_key_byte.
//
// Copy a Game to snapshot it (`Game copy = game;`); `==` compares state;
// state_hash, save_state and restore_state give what rollback, demos and
// bots need. Two games never share anything but the read-only disk.
#pragma once

#include "keyboard.h"
#include "players.h"
#include "random.h"
#include "tools.h"
#include "video.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cellduel {

// start-up .. title wait (title), main loop (play), shut-down done (result);
// a title closed by the player ends with no game and no result (closed).
enum class Phase : uint8_t { title, play, result, closed };

struct Game : Video {
    Keyboard keyboard;
    Player players[3]{}; // players[0] is player 1
    Walker walker{0, 160, 100, 1};
    uint16_t tally[4]{};            // cells the last generation assigned, by player 1..3
    PaletteEntry game_palette[6]{}; // colours 1..5 (entry 0 unused)
    Random random;

    // main's own values.
    Phase phase = Phase::title;
    int32_t time_limit = 60; // whole seconds
    uint32_t start_tick = 0; // tick count when play began
    uint32_t last_tick = 0;  // tick count read in the last frame
    uint64_t ticks = 0;      // ticks since the start tick, summed frame by frame
    int64_t elapsed = 0;     // whole seconds since the start tick
    uint64_t frame = 0;      // frames of the main loop begun and finished so far
    uint32_t hand_off = 0;   // hand-offs so far in this frame (at the title: since start)
    bool quit = false;       // request_quit: ends play as Escape does

    friend bool operator==(const Game&, const Game&) = default;
};

// The points where a game hands control to its runner, in the order of the
// rules: the start of each frame (before its stop test), both sides of every
// present (the title's, the preparation's, each frame's and each of a
// detonation's eight), and each poll of the title wait.
enum class HandOff : uint8_t { frame_start, present_begin, present_end, title_poll };

// Where in a game a hand-off (or a clock read) happens: during play the
// frame and the hand-offs done so far in it; at the title the hand-offs done
// since start-up. A recorder writes it beside each key byte; playback
// delivers the byte at the same stamp, so the game is the same.
struct Stamp {
    bool title = true;
    uint64_t frame = 0;
    uint32_t hand_off = 0;
    friend auto operator<=>(const Stamp& a, const Stamp& b) {
        if (a.title != b.title)
            return a.title ? std::strong_ordering::less : std::strong_ordering::greater;
        if (a.frame != b.frame) return a.frame <=> b.frame;
        return a.hand_off <=> b.hand_off;
    }
    friend bool operator==(const Stamp&, const Stamp&) = default;
};
Stamp stamp_of(const Game& game);

// What a game hands control to. A runner implements it.
class Host {
  public:
    virtual ~Host() = default;
    // Key bytes that arrive at this point are delivered here, with
    // deliver_key_byte(). The stamp of this hand-off is (game.frame,
    // game.hand_off) during play, game.hand_off at the title.
    virtual void hand_off(Game& game, HandOff point) = 0;
    // The BIOS tick count when the clock is real (a window); never called
    // with a virtual clock.
    virtual uint32_t read_clock(const Game& game) = 0;
};

// A host that does nothing: a silent re-simulation, which only counts presents.
class SilentHost final : public Host {
  public:
    void hand_off(Game&, HandOff) override {}
    uint32_t read_clock(const Game&) override { return 0; }
};

struct GameConfig {
    int32_t time_limit = 60; // see time_limit_from_argument
    uint32_t start_tick = 0; // the virtual clock's tick count at power-on
    int fps = 35;            // pictures a second of the virtual clock, 1..1000
    bool virtual_clock = true;
    std::shared_ptr<const pc::Disk> disk; // the pictures
};

// Start-up, in the rules' order, up to the title wait: seeds the generator,
// sets mode 0x13, installs the keyboard handler, creates the frame buffer and
// presents the title picture.
void start_game(Game& game, const GameConfig& config, Host& host);
// One step. At the title: one pass of the wait (the test of the space bar, and
// while it is up one poll); the pass that finds it down runs the preparation
// steps and begins play. In play: one frame of the main loop, its steps in
// their order; the frame that stops runs the shut-down. False once the game
// is over (result or closed).
bool step_game(Game& game, Host& host);
// The one input seam: one keyboard byte, latched at port 0x60, vector 9 raised.
void deliver_key_byte(Game& game, uint8_t byte);
// The window closed or a stop signal came: ends play as Escape does (at its
// next stop test), and ends the title wait with no game.
void request_quit(Game& game);

// present_frame as the game calls it: a hand-off on either side of the copy,
// where a window shows the picture and key bytes may arrive.
void present_frame(Game& game, Host& host);

// The tick count as the game reads it: the virtual clock, or the host's real one.
uint32_t bios_tick_count(const Game& game, Host& host);

// The winner of the last generation: the highest tally, ties to the lower number.
int winner(const Game& game);

// A 64-bit hash of the whole state, the same for equal states on every
// machine (no pointers, no padding; the disk is not hashed).
uint64_t state_hash(const Game& game);
// The same by parts, so that a difference can be named: the machine's ports,
// vectors, cursor, text and clock; screen memory; the DAC; the frame buffer
// (and palette buffer); the key table; players and walker; tallies; the game
// palette; the random generator; main's own values.
enum class StatePart : uint8_t {
    machine,
    screen,
    dac,
    fb,
    keys,
    players,
    tally,
    palette,
    random,
    main
};
inline constexpr size_t kStateParts = 10;
struct StateHashes {
    uint64_t part[kStateParts];
    uint64_t whole() const; // state_hash
};
StateHashes state_hashes(const Game& game);
// The same with the vector code (where the CPU has it) or without: the sums
// are the same either way, which the tests check.
StateHashes state_hashes_with(const Game& game, bool vector);
// "machine", "screen", ... by StatePart index.
const char* state_part_name(size_t part);
// The whole state as bytes (everything but the disk and the sprite table).
std::vector<uint8_t> save_state(const Game& game);
// Restores a save_state; refuses truncated, corrupt or foreign bytes (false,
// the game unchanged). The game keeps its disk.
bool restore_state(Game& game, std::span<const uint8_t> bytes);

// The time limit from the first positional argument, as atol reads it
// (leading spaces and tabs, a sign, digits) but saturating at 32 bits;
// missing or below 2 gives 60.
int32_t time_limit_from_argument(const char* argument);

// Whole seconds in `ticks` BIOS ticks (18.2 a second, truncated).
int64_t elapsed_seconds(uint64_t ticks);

} // namespace cellduel
