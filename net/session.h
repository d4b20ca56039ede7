// One network game from this machine's side: the greeting (versions and
// pictures compared), the title (both press space), then rollback play with
// the other machine's inputs, a hash of every confirmed frame compared both
// ways, the host's state sent to repair a difference, and the end (the game's
// own, a player leaving, or silence).
//
// The session never reads a clock or a keyboard itself: the runner calls
// poll() and tick() with its own time, once a frame, and gives the local
// player's keys; so the same code runs over ENet in real time and over a
// lossy test link on a test's clock.
#pragma once

#include "protocol.h"
#include "rollback.h"
#include "transport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cellduel::net {

struct SessionConfig {
    bool host = true;                    // the host plays player 1, the joiner player 2
    uint32_t input_delay = 2;            // frames between a local key and its frame
    std::string version;                 // compared with the other side's
    std::vector<uint32_t> picture_crcs;  // compared too
    Welcome game;                        // the host's game (the joiner's comes from the host)
    uint32_t warn_after_ms = 1000;       // the other side silent this long: a warning
    uint32_t give_up_after_ms = 3000;    // and this long: the game ends
    uint32_t connect_timeout_ms = 10000; // joiner: no welcome this long: give up
    uint32_t linger_ms = 2000;           // after the end: keep answering at most this long
};

enum class Phase : uint8_t {
    connecting, // waiting for the other side's greeting
    title,      // both at the title; waiting until both have pressed space
    playing,
    over,  // the game has ended in a confirmed frame; lingering so the other side ends too
    ended, // nothing more to do: the game ended, or the other side left or fell silent
    failed // refused, or no game at all
};

// What a small line on screen shows.
struct SessionStatus {
    uint32_t round_trip_ms = 0;
    uint32_t input_delay = 0;
    uint32_t rollback_depth = 0; // of the last rollback
    uint32_t silent_ms = 0;      // since the other side was last heard
    bool warning = false;        // silent past warn_after_ms
};

class Session {
  public:
    Session(Transport& transport, const SessionConfig& config);

    // Takes in whatever has arrived by `now_ms`, and sends what is due. Does
    // nothing when called from inside the frame that tick() is running.
    void poll(uint64_t now_ms);
    // The local player pressed space at the title.
    void press_ready();
    bool local_ready() const { return ready_sent; }
    bool remote_ready() const { return ready_received; }
    // True once both have pressed space (and, for the side whose press came last,
    // half a round trip more, so both begin together): the runner leaves the
    // title and calls start().
    bool ready_to_start() const {
        return phase_now == Phase::title && ready_sent && ready_received && start_ms &&
               last_poll_ms >= *start_ms;
    }
    // The game both sides play (the joiner's is the host's, once welcomed).
    const Welcome& game() const { return config.game; }

    // Play begins at frame 0 of `game`.
    void start(RollbackGame& game);
    // One frame of the runner: the local player's keys now. Simulates at most
    // one frame live; returns true if it did (false while waiting for the other
    // side or letting it catch up).
    bool tick(uint64_t now_ms, uint8_t local_input);
    // The local player leaves (window closed, Ctrl+C): the other side is told.
    void leave();

    Phase phase() const { return phase_now; }
    // Why the session ended or failed, for the player ("the other player left").
    const std::string& reason() const { return why; }
    SessionStatus status(uint64_t now_ms) const;
    // Repairs and other happenings, one line each, in order; the runner prints
    // and clears them.
    std::vector<std::string>& log() { return events; }

    // The rollback engine, once started (inputs, hashes, statistics).
    const Rollback* rollback() const { return engine.get(); }
    Rollback* rollback() { return engine.get(); }
    uint64_t repairs() const { return repair_count; }
    // Frames found to differ between the two sides (each leads to a repair).
    uint64_t mismatches() const { return mismatch_count; }
    uint64_t slowdowns() const { return slow_count; }
    // Packets that were no message of ours.
    uint64_t bad_packets_seen() const { return bad_packets; }

  private:
    void handle(const Message& message, uint64_t now_ms);
    void on_hello(const Hello& m);
    void on_inputs(const Inputs& m, uint64_t now_ms);
    void on_hashes(const Hashes& m);
    void on_repair(const Repair& m);
    void send(Delivery delivery, const Message& message);
    void send_inputs(uint64_t now_ms);
    void send_hashes();
    void compare_hashes();
    void end(Phase phase, const std::string& reason);

    Transport& transport;
    SessionConfig config;
    Phase phase_now = Phase::connecting;
    std::string why;
    std::vector<std::string> events;
    bool connected = false;
    bool ready_sent = false, ready_received = false;
    bool ready_last_was_ours = false;
    bool peer_finished = false;
    std::optional<uint64_t> started_ms, over_ms;
    // When play may begin: at once for the side whose space came first, half a round
    // trip after its own press for the other (whose ready the first hears that much later).
    std::optional<uint64_t> start_ms;
    uint64_t last_poll_ms = 0;
    uint64_t pressed_ms = 0; // when our space was pressed (the last poll before it)
    uint64_t heard_ms = 0;   // the other side last heard
    uint64_t last_sent_ms = 0;

    std::unique_ptr<Rollback> engine;
    int local = 0;
    uint32_t peer_ack = 0;  // the other side holds our inputs below this
    double advantage = 0.0; // how many frames we run ahead of the other side, smoothed
    uint32_t since_slow = 0;
    uint64_t slow_count = 0;

    uint32_t echo_ms = 0; // the other side's last sent_ms
    uint64_t echo_got_ms = 0;
    double rtt_ms = 0.0;
    bool rtt_known = false;

    uint16_t epoch = 0;          // repairs sent (host) or applied (joiner)
    uint32_t hashes_sent = 0;    // own hashes below this frame have been sent
    uint32_t hashes_checked = 0; // frames below this compared
    std::vector<uint64_t> remote_hashes;
    std::vector<bool> remote_hash_known;
    uint64_t repair_count = 0;
    uint64_t mismatch_count = 0;
    bool awaiting_repair = false; // joiner: a difference seen, the host's state not yet here
    bool transport_open = true;
    bool advancing = false; // inside the live frame of tick()
    uint64_t bad_packets = 0;
};

// zlib, for the repair's state: compressed bytes, and back (nullopt for bad
// bytes or more than `limit` bytes).
std::vector<uint8_t> compress_state(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> decompress_state(std::span<const uint8_t> bytes, size_t limit);

} // namespace cellduel::net
