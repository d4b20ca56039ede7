// One network game from this machine's side: the greeting (versions and
// pictures compared), the title (both press space), then rollback play with
// the other machine's inputs, a hash of every confirmed frame compared both
// ways, the host's state sent to repair a difference, and the end (the game's
// own, a player leaving, or silence).
//
// The session never reads a clock or a keyboard itself: the runner calls
// poll() and tick() with its own time, once a frame, and gives the local
// player's keys; so the same code runs over UDP in real time and over a
// lossy test link on a test's clock.
#pragma once

#include "protocol.h"
#include "rollback.h"
#include "transport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cellduel::net {

struct SessionConfig {
    bool host = true;                    // the host plays player 1, the joiner player 2
    uint32_t input_delay = 2;            // frames between a local key and its frame
    bool adaptive_delay = false;         // choose the input delay from the round trip at the start
    std::string version;                 // compared with the other side's
    std::vector<uint32_t> picture_crcs;  // compared too
    Welcome game;                        // the host's game (the joiner's comes from the host)
    uint32_t warn_after_ms = 1000;       // the other side silent this long: a warning
    uint32_t give_up_after_ms = 3000;    // and this long: the game ends
    uint32_t connect_timeout_ms = 10000; // joiner: no welcome this long: give up
    uint32_t hello_every_ms = 100;       // joiner: the greeting repeated this often until welcomed
    uint32_t greeting_timeout_ms = 3000; // host: a connection with no greeting this long is dropped
    uint32_t end_wait_ms = 4000;         // after ending: wait this long for the other side's word
    uint32_t leave_wait_ms = 1500;       // ... or this long when our player left
    uint32_t linger_ms = 1000;           // the end agreed: answer at most this long more
};

enum class Phase : uint8_t {
    connecting, // waiting for the other side's greeting
    title,      // both at the title; waiting until both have pressed space
    playing,
    ending, // this side ends the game and has said at which frame; waiting for the other's word
    over,   // both sides have said where they end (the later frame counts); answering a little more
    ended,  // nothing more to do: the game ended, or the other side left or fell silent
    failed  // refused, or no game at all
};

// What a small line on screen shows.
struct SessionStatus {
    uint32_t round_trip_ms = 0;
    uint32_t input_delay = 0;
    uint32_t rollback_depth = 0; // of the last rollback
    uint32_t silent_ms = 0;      // since the other side was last heard
    bool warning = false;        // silent past warn_after_ms
    bool ending = false;         // waiting for the other side to agree on the last frame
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
    // True once both have pressed space and the other side has heard of our
    // press: the runner leaves the title and calls start(). A lost packet only
    // puts it off by the next one (every 25 ms), and the two sides begin about
    // half a round trip apart, which the rollback absorbs.
    bool ready_to_start() const {
        return phase_now == Phase::title && ready_sent && ready_received && ready_heard;
    }
    // The game both sides play (the joiner's is the host's, once welcomed).
    const Welcome& game() const { return config.game; }

    // Play begins at frame 0 of `game`.
    void start(RollbackGame& game);
    // One frame of the runner: the local player's keys now. Simulates at most
    // one frame live; returns true if it did (false while waiting for the other
    // side or letting it catch up).
    bool tick(uint64_t now_ms, uint8_t local_input);
    // The local player leaves (window closed, Ctrl+C): the other side is told,
    // and both end at the same frame if it answers within leave_wait_ms.
    void leave(uint64_t now_ms);

    Phase phase() const { return phase_now; }
    // Why the session ended or failed, for the player ("the other player left");
    // empty for a game that ended by its own rules.
    const std::string& reason() const { return why; }
    // Once ended after play: the frame the game ends at (the game stands there),
    // and whether the other side may have ended elsewhere (it never answered).
    uint32_t end_frame() const { return final_frame; }
    bool provisional() const { return unsure; }
    SessionStatus status(uint64_t now_ms) const;
    // Repairs and other happenings, one line each, in order; the runner prints
    // and clears them.
    std::vector<std::string>& log() { return events; }

    // The rollback engine, once started (inputs, hashes, statistics).
    const Rollback* rollback() const { return engine.get(); }
    Rollback* rollback() { return engine.get(); }
    uint64_t repairs() const { return repair_count; }
    // Each repair sent (host) or taken (joiner): the first frame found to differ,
    // the frame whose state was sent, and that state (compressed).
    struct RepairRecord {
        uint32_t differs = 0;
        uint32_t frame = 0;
        std::vector<uint8_t> state;
    };
    const std::vector<RepairRecord>& repair_records() const { return repair_log; }
    // Frames found to differ between the two sides (each leads to a repair).
    uint64_t mismatches() const { return mismatch_count; }
    uint64_t slowdowns() const { return slow_count; }
    // Frames whose hashes both sides have compared.
    uint32_t hashes_compared() const { return hashes_checked; }
    // Packets that were no message of ours.
    uint64_t bad_packets_seen() const { return bad_packets; }

  private:
    void handle(uint32_t peer, const Message& message, uint64_t now_ms);
    void on_hello(uint32_t peer, const Hello& m, uint64_t now_ms);
    void on_inputs(const Inputs& m, uint64_t now_ms);
    void on_hashes(const Hashes& m);
    void on_repair(const Repair& m);
    void on_bye(const Bye& m, uint64_t now_ms);
    void send(Delivery delivery, const Message& message);
    void send_inputs(uint64_t now_ms);
    void send_hashes();
    void send_bye(uint64_t now_ms);
    void compare_hashes();
    void take_rtt_sample(uint32_t sample);
    // This side ends the game: says at which frame, and waits for the other's word.
    void begin_end(ByeReason reason, const std::string& text, uint64_t now_ms, uint32_t wait_ms);
    // Moves an ending on: agreed, answered, or given up on.
    void settle_end(uint64_t now_ms);
    void finish_end(bool heard_out);
    void end(Phase phase, const std::string& reason);
    void say(std::string line);

    Transport& transport;
    SessionConfig config;
    Phase phase_now = Phase::connecting;
    std::string why;
    std::vector<std::string> events;
    uint32_t partner =
        0; // the other side's peer id, once it has greeted (host) or connected (joiner)
    std::vector<std::pair<uint32_t, uint64_t>> candidates; // host: connected, not yet greeted
    uint64_t hello_sent_ms = 0;
    bool ready_sent = false, ready_received = false, ready_heard = false;
    std::optional<uint64_t> started_ms;
    uint64_t last_poll_ms = 0;
    uint64_t heard_ms = 0; // the other side last heard
    uint64_t last_sent_ms = 0;

    std::unique_ptr<Rollback> engine;
    int local = 0;
    uint32_t peer_ack = 0;  // the other side holds our inputs below this
    double advantage = 0.0; // how many frames we run ahead of the other side, smoothed
    uint32_t since_slow = 0;
    uint64_t slow_count = 0;

    uint32_t echo_ms = 0; // the other side's newest sent_ms
    uint64_t echo_got_ms = 0;
    uint32_t last_echo_sampled = 0;    // each echo gives one sample, however often it comes
    std::vector<uint32_t> rtt_samples; // the newest few, oldest overwritten first
    size_t rtt_next = 0;
    double rtt_ms = 0.0; // their median
    bool rtt_known = false;

    uint16_t epoch = 0;                  // repairs sent (host) or applied (joiner)
    uint32_t peer_hash_ack = 0;          // the other side holds our hashes below this
    uint32_t hashes_checked = 0;         // frames below this compared
    std::vector<uint64_t> remote_hashes; // the other side's, every frame below its size
    uint32_t repaired_from = 0;          // joiner: the frame of the last repair taken
    uint64_t repair_count = 0;
    uint64_t mismatch_count = 0;
    uint64_t refused_repairs = 0;
    std::vector<RepairRecord> repair_log;
    bool awaiting_repair = false; // joiner: a difference seen, the host's state not yet here

    // The end, agreed between the two sides.
    ByeReason bye_reason = ByeReason::finished;
    uint32_t my_end = 0, their_end = 0, final_frame = 0;
    bool have_their_bye = false, they_have_ours = false;
    bool unsure = false;
    uint64_t end_deadline = 0, over_since = 0, last_bye_ms = 0;

    bool transport_open = true;
    bool advancing = false; // inside the live frame of tick()
    uint64_t bad_packets = 0;
};

// zlib, for the repair's state: compressed bytes, and back (nullopt for bad
// bytes or more than `limit` bytes).
std::vector<uint8_t> compress_state(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> decompress_state(std::span<const uint8_t> bytes, size_t limit);

} // namespace cellduel::net
