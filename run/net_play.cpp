#include "net_play.h"

#include "bindings.h"
#include "files.h"
#include "keyboard.h"
#include "picture_files.h"
#include "runner.h"
#include "session.h"
#include "sources.h"
#include "test_report.h"
#include "udp_transport.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace cellduel {
namespace {

constexpr double kFrameMs = 1000.0 / 35.0;

std::vector<uint32_t> picture_crcs(const pc::Disk& disk) {
    std::vector<uint32_t> crcs;
    for (const std::string& name : picture_files()) {
        const pc::DiskFile* file = disk.find(name);
        crcs.push_back(file && file->found ? file->crc : 0);
    }
    return crcs;
}

GameConfig game_config(const net::Welcome& w, std::shared_ptr<const pc::Disk> disk) {
    GameConfig c;
    c.time_limit = w.time_limit;
    c.start_tick = w.start_tick;
    c.fps = w.fps;
    c.virtual_clock = true;
    c.disk = std::move(disk);
    return c;
}

// Quits at the first hand-off.
class QuitSource final : public Source {
  public:
    void hand_off(const Game&, HandOff, Seam& seam) override { seam.quit(); }
};

// Plays a game to its result without showing anything (the result so far, when
// the other side is gone).
void finish_silently(Game& game) {
    QuitSource quit;
    run::Runner runner;
    runner.add(quit);
    for (int frames = 0; frames < 4 && runner.step(game); ++frames) {
    }
}

// The pace of a network game: each picture in its own slot of 1/35 s, shown by
// the view at the hand-off after its present (as a window shows it), and a
// frame's time for a frame that shows none (waiting for the other side). The
// waits between frames poll the session, so packets are taken in as they come;
// those inside a frame (a detonation's discs) do not: taking in an input there
// could roll back the very game that is in the middle of its frame.
class PacedView : public Observer {
  public:
    PacedView(Observer& v, std::function<void()> p, std::function<double()> c)
        : view(v), poll(std::move(p)), clock(std::move(c)), deadline(clock()) {}
    void hand_off(const Game& game, HandOff point) override {
        if (point == HandOff::present_begin || point == HandOff::frame_start) settle(false);
        view.hand_off(game, point);
        if (point == HandOff::present_end) pending = true;
    }
    // Before the next frame: the last picture's slot, or a frame's time when none was shown.
    void between_frames() {
        if (!settle(true)) wait_slot(true);
    }

  private:
    bool settle(bool may_poll) {
        if (!pending) return false;
        pending = false;
        wait_slot(may_poll);
        return true;
    }
    void wait_slot(bool may_poll) {
        deadline += kFrameMs;
        if (clock() > deadline + 250) deadline = clock(); // far behind: start afresh
        while (clock() < deadline) {
            if (may_poll) poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    Observer& view;
    std::function<void()> poll;
    std::function<double()> clock;
    double deadline;
    bool pending = false;
};

// Which player this side plays, as both machines show it.
const char* player_name(bool host) {
    return host ? "player 1 (green)" : "player 2 (red)";
}

// The line under the picture: who this side plays, then how the link is; a
// warning of silence comes first, so that a narrow line never cuts it.
std::string status_line(bool host, const net::SessionStatus& s) {
    char line[160];
    if (s.ending) {
        std::snprintf(line, sizeof line, "you: %s   the game is over: agreeing on its last frame",
                      player_name(host));
    } else if (s.warning) {
        std::snprintf(line, sizeof line, "no word from the other player for %.1f s   you: %s",
                      s.silent_ms / 1000.0, player_name(host));
    } else {
        std::snprintf(line, sizeof line, "you: %s   round trip %u ms   delay %u   rollback %u",
                      player_name(host), s.round_trip_ms, s.input_delay, s.rollback_depth);
    }
    return line;
}

std::string hex(std::span<const uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// The net log: the game's set-up, then every confirmed frame's inputs and
// hash; a repair is written before the frame found to differ, with the frame
// whose state was taken and that state, so the check can take it too. Written
// whole through a temporary file (an earlier log is replaced only by a complete
// one). False after saying why on stderr.
bool write_log(const std::string& path, const NetPlayConfig& options, const net::Welcome& w,
               uint32_t input_delay, const net::Rollback& r,
               const std::vector<std::string>& happenings,
               const std::vector<net::Session::RepairRecord>& repairs) {
    std::string text = "cellduel net log 1\nside " + std::string(options.host ? "host" : "joiner") +
                       "\ntime-limit " + std::to_string(w.time_limit) + "\nstart-tick " +
                       std::to_string(w.start_tick) + "\ninput-delay " +
                       std::to_string(input_delay) + "\n";
    for (const std::string& line : happenings) text += "# " + line + "\n";
    const std::vector<uint64_t>& hashes = r.hashes();
    size_t next_repair = 0;
    for (uint32_t frame = 0; frame < hashes.size(); ++frame) {
        for (; next_repair < repairs.size() && repairs[next_repair].differs <= frame; ++next_repair)
            text += "repair " + std::to_string(repairs[next_repair].differs) + " " +
                    std::to_string(repairs[next_repair].frame) + " " +
                    hex(repairs[next_repair].state) + "\n";
        char line[64];
        std::snprintf(line, sizeof line, "frame %u %02x %02x %016" PRIx64 "\n", frame,
                      r.input(0, frame), r.input(1, frame), hashes[frame]);
        text += line;
    }
    std::string error;
    if (pc::replace_file(path, text, error)) return true;
    std::fprintf(stderr, "cellduel: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

uint64_t ms_since(std::chrono::steady_clock::time_point start) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

} // namespace

std::vector<std::string> network_result_notes(const NetGameRecord& record) {
    std::vector<std::string> notes;
    notes.push_back(std::string("You played ") + player_name(record.host) + "." +
                    (record.provisional ? " Provisional." : ""));
    if (record.reason.empty()) return notes;
    // The reasons, as short as a screen line wants them.
    struct Short {
        const char* reason;
        const char* text;
    };
    static const Short kShort[] = {
        {"you left", "you left"},
        {"the other player left", "the other player left"},
        {"the other player has been silent for 3 seconds", "the other fell silent"},
        {"the other player heard nothing from this side for 3 seconds", "this side fell silent"},
        {"the connection to the other player was lost", "the link was lost"},
    };
    std::string why = "it stopped";
    for (const Short& s : kShort)
        if (record.reason == s.reason) why = s.text;
    notes.push_back("Ended at " + std::to_string(record.end_frame) + ": " + why);
    return notes;
}

void start_and_leave_title(Game& game, const GameConfig& config, Observer* view) {
    // At the poll that leaves the title both machines deliver space, so both leave it alike.
    run::TitleTap tap(run::TitleTap::Kind::hold);
    run::Runner runner;
    runner.add(tap);
    if (view) runner.add(*view);
    runner.start(game, config);
    for (int polls = 0; polls < 4 && game.phase == Phase::title; ++polls) runner.step(game);
}

void LocalKeys::feed(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) { // the 0xE0 prefix names no key of either player
        apply_key_byte(held_, byte);
        if (byte < 128) tapped_[byte] = 1;
    }
}

void LocalKeys::look(uint8_t key_down[128]) {
    for (int i = 0; i < 128; ++i) key_down[i] = held_[i] | tapped_[i];
    std::memset(tapped_, 0, sizeof tapped_);
}

bool ScriptSide::keys(const Game&, int64_t frame, uint8_t key_down[128]) {
    auto apply = [&](uint8_t byte) { apply_key_byte(key_down, byte); };
    if (frame < 0) {
        // The title lines, at once: a press of space is held until play begins.
        if (!title_done)
            for (uint8_t byte : script.title)
                if (byte != kSpace + 128) apply(byte);
        title_done = true;
        return !pc::stop_signalled();
    }
    if (title_done) key_down[kSpace] = 0, title_done = false;
    while (next_event < script.frames.size() &&
           script.frames[next_event].frame <= static_cast<uint64_t>(frame))
        apply(script.frames[next_event++].byte);
    return !pc::stop_signalled();
}

int play_network_game(const NetPlayConfig& config, LocalSide& local, NetGameRecord* record) {
    const NetPlayConfig& options = config;
    std::string error;
    std::unique_ptr<net::Transport> transport =
        options.host ? net::udp_listen(options.port, error)
                     : net::udp_connect(options.join_host, options.port, error);
    if (!transport) {
        std::fprintf(stderr, "cellduel: %s\n", error.c_str());
        return 1;
    }
    if (options.host)
        std::fprintf(stderr, "cellduel: waiting for an opponent on UDP port %u\n", options.port);
    else
        std::fprintf(stderr, "cellduel: joining %s (UDP port %u)\n", options.join_host.c_str(),
                     options.port);

    net::SessionConfig sc;
    sc.host = options.host;
    sc.input_delay = options.input_delay < 0 ? 2 : static_cast<uint32_t>(options.input_delay);
    sc.adaptive_delay = options.input_delay < 0;
    sc.version = config.version;
    sc.picture_crcs = picture_crcs(*config.disk);
    sc.game = {options.time_limit, config.start_tick, 35};
    net::Session session(*transport, sc);

    const auto start = std::chrono::steady_clock::now();
    uint8_t key_down[128] = {};
    auto report = [&] {
        for (const std::string& line : session.log())
            std::fprintf(stderr, "cellduel: network: %s\n", line.c_str());
    };
    std::vector<std::string> repairs;
    auto take_log = [&] {
        report();
        for (const std::string& line : session.log()) repairs.push_back(line);
        session.log().clear();
    };

    // The greeting, then the title until both have pressed space.
    std::unique_ptr<Game> game;
    const auto blank = std::make_unique<Game>(); // shown before the title: nothing (text mode)
    while (!session.ready_to_start()) {
        const uint64_t now = ms_since(start);
        session.poll(now);
        take_log();
        if (session.phase() == net::Phase::failed || session.phase() == net::Phase::ended) {
            std::fprintf(stderr, "cellduel: no network game: %s\n", session.reason().c_str());
            return 1;
        }
        if (session.phase() == net::Phase::title && !game) {
            game = std::make_unique<Game>();
            run::Runner title;
            title.add(local);
            title.start(*game, game_config(session.game(), config.disk));
        }
        if (!local.keys(game ? *game : *blank, -1, key_down)) {
            session.leave(now);
            return 0;
        }
        if (session.phase() == net::Phase::title) {
            if (key_down[kSpace]) session.press_ready();
            local.status(std::string("you: ") + player_name(options.host) + "   " +
                         (session.local_ready() ? "waiting for the other player to press space"
                                                : "press space to play"));
        } else {
            local.status(options.host ? "waiting for an opponent" : "connecting");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Both leave the title alike; from here the game is the session's.
    {
        Game fresh;
        start_and_leave_title(fresh, game_config(session.game(), config.disk), &local);
        *game = fresh;
    }
    PacedView paced(
        local, [&] { session.poll(ms_since(start)); },
        [&] { return static_cast<double>(ms_since(start)); });
    NetGame net_game(*game, &paced);
    session.start(net_game);
    net::Rollback& rollback = *session.rollback();
    if (options.test_flip_frame >= 0)
        rollback.flip_after(static_cast<uint32_t>(options.test_flip_frame));

    const uint64_t play_start = ms_since(start);
    uint64_t play_end = play_start;
    pc::test_report("net playing");
    uint32_t reported = 0; // confirmed frames told to the test report, a second's at a time
    bool left = false;
    // Bounded: play ends by the game's rules, a leave or the silence rule, and
    // the agreement on the last frame after it by the session's own deadlines.
    auto going = [&] {
        const net::Phase p = session.phase();
        return p == net::Phase::playing || p == net::Phase::ending || p == net::Phase::over;
    };
    for (bool first = true; going(); first = false) {
        if (!first) paced.between_frames();
        const uint64_t now = ms_since(start);
        session.poll(now);
        if (!left && !local.keys(net_game.game(), rollback.current(), key_down)) {
            session.leave(now);
            left = true;
        }
        session.tick(now, left ? uint8_t{0} : input_from_keys(key_down));
        if (session.phase() == net::Phase::playing) play_end = ms_since(start);
        for (; rollback.confirmed_frames() >= reported + 35; reported += 35)
            pc::test_report("net confirmed %u", reported + 35);
        take_log();
        local.status(status_line(options.host, session.status(now)));
    }
    const double seconds = (play_end - play_start) / 1000.0;
    take_log();

    Game& result = net_game.game();
    if (!rollback.over_confirmed()) {
        // The game did not reach its end: the result is that of the frame
        // both sides agreed to end at (the session left the game there).
        net_game.load(static_cast<int>(rollback.confirmed_frames() % net::Rollback::kSlots));
        finish_silently(result);
        std::fprintf(stderr, "cellduel: the game ends at frame %u: %s\n",
                     rollback.confirmed_frames(), session.reason().c_str());
        if (session.provisional())
            std::fprintf(stderr,
                         "cellduel: this result is provisional: the other player never answered, "
                         "so its game may end at another frame\n");
    }
    local.close(result);
    const std::string text = pc::take_console_output(result.pc);
    // After a repair the game's text came from the other machine.
    std::fputs(session.repairs() > 0 ? net::printable(text, true).c_str() : text.c_str(), stdout);

    const bool logged =
        options.net_log.empty() ||
        write_log(options.net_log, options, session.game(), session.status(0).input_delay, rollback,
                  repairs, session.repair_records());
    if (record) {
        record->config = game_config(session.game(), config.disk);
        for (int p = 0; p < 2; ++p)
            record->inputs[p].assign(rollback.player_inputs(p).begin(),
                                     rollback.player_inputs(p).begin() +
                                         rollback.confirmed_frames());
        record->ended_early = !rollback.over_confirmed();
        record->repaired = session.repairs() > 0;
        record->played = true;
        record->host = options.host;
        record->end_frame = rollback.confirmed_frames();
        record->reason = rollback.over_confirmed() ? "" : session.reason();
        record->provisional = session.provisional();
    }
    const net::SessionStatus status = session.status(ms_since(start));
    std::fprintf(stderr,
                 "network: frames=%u seconds=%.2f fps=%.2f pictures=%" PRIu64 " pps=%.2f "
                 "confirmed=%u rollbacks=%" PRIu64 " deepest=%u resimulated=%" PRIu64
                 " mismatches=%" PRIu64 " repairs=%" PRIu64 " rtt=%u slowdowns=%" PRIu64
                 " delay=%u provisional=%d\n",
                 rollback.current(), seconds, seconds > 0 ? rollback.current() / seconds : 0.0,
                 net_game.presents_shown(), seconds > 0 ? net_game.presents_shown() / seconds : 0.0,
                 rollback.confirmed_frames(), rollback.rollbacks(), rollback.deepest_rollback(),
                 rollback.frames_resimulated(), session.mismatches(), session.repairs(),
                 status.round_trip_ms, session.slowdowns(), status.input_delay,
                 session.provisional() ? 1 : 0);
    return logged ? 0 : 1;
}

} // namespace cellduel
