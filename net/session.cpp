#include "session.h"

#include <algorithm>
#include <cstdio>
#include <zlib.h>

namespace cellduel::net {
namespace {

constexpr size_t kMaxStateBytes = 16u << 20;

std::string format(const char* fmt, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

const char* reject_text(RejectReason reason) {
    switch (reason) {
    case RejectReason::protocol:
        return "a different network protocol";
    case RejectReason::version:
        return "a different version of the game";
    case RejectReason::pictures:
        return "different pictures (vasktitl.pcx, vask2.pcx)";
    case RejectReason::busy:
        return "already in a game";
    }
    return "refused";
}

} // namespace

std::vector<uint8_t> compress_state(std::span<const uint8_t> bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::optional<std::vector<uint8_t>> decompress_state(std::span<const uint8_t> bytes, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t chunk[65536];
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (out.size() > limit) break;
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break; // truncated
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || out.size() > limit || z.avail_in != 0) return std::nullopt;
    return out;
}

Session::Session(Transport& t, const SessionConfig& c) : transport(t), config(c) {
    local = config.host ? 0 : 1;
}

void Session::send(Delivery delivery, const Message& message) {
    const std::vector<uint8_t> bytes = encode(message);
    transport.send(delivery, bytes);
}

void Session::end(Phase phase, const std::string& reason) {
    if (phase_now == Phase::ended || phase_now == Phase::failed) return;
    phase_now = phase;
    why = reason;
}

void Session::poll(uint64_t now_ms) {
    if (advancing) return; // called from inside a frame: what arrives waits for its end
    if (!started_ms) {
        started_ms = now_ms;
        heard_ms = now_ms;
    }
    TransportEvent event;
    for (int budget = 0; budget < 1000 && transport.poll(event, 0); ++budget) {
        if (phase_now == Phase::ended || phase_now == Phase::failed) continue;
        switch (event.kind) {
        case TransportEvent::Kind::connected:
            connected = true;
            heard_ms = now_ms;
            if (!config.host) {
                Hello hello;
                hello.version = config.version;
                hello.picture_crcs = config.picture_crcs;
                send(Delivery::reliable, hello);
            }
            break;
        case TransportEvent::Kind::disconnected:
            if (phase_now == Phase::over)
                end(Phase::ended, "");
            else if (phase_now == Phase::connecting && !connected)
                end(Phase::failed, "could not connect");
            else
                end(phase_now == Phase::connecting ? Phase::failed : Phase::ended,
                    "the connection to the other player was lost");
            break;
        case TransportEvent::Kind::received: {
            std::optional<Message> message = parse(event.bytes);
            if (!message) {
                // Said a few times, then counted only.
                if (++bad_packets <= 3)
                    events.push_back(format("ignored a packet that is no cellduel message (%zu "
                                            "bytes)%s",
                                            event.bytes.size(),
                                            bad_packets == 3 ? "; more are ignored silently" : ""));
                break;
            }
            heard_ms = now_ms;
            handle(*message, now_ms);
            break;
        }
        }
    }

    const uint64_t silent = now_ms - heard_ms;
    if (phase_now == Phase::connecting) {
        if (!config.host && silent > config.connect_timeout_ms)
            end(Phase::failed, "no answer from the host");
    } else if (phase_now == Phase::title || phase_now == Phase::playing) {
        if (silent > config.give_up_after_ms)
            end(Phase::ended, format("the other player has been silent for %u seconds",
                                     config.give_up_after_ms / 1000));
    } else if (phase_now == Phase::over) {
        if (peer_finished || now_ms - *over_ms > config.linger_ms) end(Phase::ended, "");
    }

    last_poll_ms = now_ms;
    if (phase_now == Phase::title && ready_sent && ready_received && !start_ms &&
        (rtt_known || !ready_last_was_ours)) {
        // Whichever came last arrived now: the other's ready (start at once), or
        // our own press, which the other side hears half a round trip from now.
        start_ms = ready_last_was_ours ? pressed_ms + static_cast<uint64_t>(rtt_ms / 2.0) : now_ms;
    }

    // Keep the other side hearing from us (and measuring the round trip) at the title too.
    if ((phase_now == Phase::title || phase_now == Phase::over) && now_ms - last_sent_ms >= 25)
        send_inputs(now_ms);
    if ((phase_now == Phase::ended || phase_now == Phase::failed) && transport_open) {
        transport_open = false;
        transport.close(200);
    }
}

void Session::handle(const Message& message, uint64_t now_ms) {
    if (const auto* m = std::get_if<Hello>(&message)) {
        if (config.host && phase_now == Phase::connecting) on_hello(*m);
    } else if (const auto* m = std::get_if<Welcome>(&message)) {
        if (!config.host && phase_now == Phase::connecting) {
            config.game = *m;
            phase_now = Phase::title;
        }
    } else if (const auto* m = std::get_if<Reject>(&message)) {
        if (!config.host && phase_now == Phase::connecting)
            end(Phase::failed, format("the host refused the game: it runs %s (cellduel %s)",
                                      reject_text(m->reason), m->version.c_str()));
    } else if (std::holds_alternative<Ready>(message)) {
        if (!ready_received) ready_last_was_ours = false;
        ready_received = true;
    } else if (const auto* m = std::get_if<Inputs>(&message)) {
        on_inputs(*m, now_ms);
    } else if (const auto* m = std::get_if<Hashes>(&message)) {
        on_hashes(*m);
    } else if (const auto* m = std::get_if<Repair>(&message)) {
        if (!config.host) on_repair(*m);
    } else if (const auto* m = std::get_if<Bye>(&message)) {
        if (m->reason == ByeReason::finished) {
            peer_finished = true;
            if (phase_now == Phase::over) end(Phase::ended, "");
        } else if (phase_now != Phase::over) {
            end(phase_now == Phase::connecting ? Phase::failed : Phase::ended,
                "the other player left");
        }
    }
}

void Session::on_hello(const Hello& m) {
    Reject reject;
    reject.version = config.version;
    bool ok = false;
    if (m.protocol != kProtocolVersion)
        reject.reason = RejectReason::protocol;
    else if (m.version != config.version)
        reject.reason = RejectReason::version;
    else if (m.picture_crcs != config.picture_crcs)
        reject.reason = RejectReason::pictures;
    else
        ok = true;
    if (!ok) {
        send(Delivery::reliable, reject);
        end(Phase::failed, format("refused the other player: it runs %s (cellduel %s)",
                                  reject_text(reject.reason), m.version.c_str()));
        return;
    }
    send(Delivery::reliable, config.game);
    phase_now = Phase::title;
}

void Session::press_ready() {
    if (ready_sent || phase_now != Phase::title) return;
    ready_sent = true;
    ready_last_was_ours = ready_received;
    pressed_ms = last_poll_ms;
    send(Delivery::reliable, Ready{});
}

void Session::start(RollbackGame& game) {
    if (phase_now != Phase::title) return;
    engine = std::make_unique<Rollback>(game, local);
    // The first frames of each player, before any key could reach them, hold nothing.
    for (uint32_t f = 0; f < config.input_delay; ++f) engine->set_local_input(f, 0);
    phase_now = Phase::playing;
}

void Session::on_inputs(const Inputs& m, uint64_t now_ms) {
    if (m.sent_ms != 0) {
        echo_ms = m.sent_ms;
        echo_got_ms = now_ms;
    }
    if (m.echo_ms != 0) {
        const uint32_t sample = static_cast<uint32_t>(now_ms + 1) - m.echo_ms - m.echo_age;
        if (sample < 60000) {
            rtt_ms = rtt_known ? rtt_ms * 0.875 + sample * 0.125 : sample;
            rtt_known = true;
        }
    }
    if (!engine) return;
    peer_ack = std::max(peer_ack, m.ack);
    if (engine->add_remote_inputs(m.first, m.inputs)) engine->reconcile();
    // Each side's margin: how many of the other's inputs it holds beyond its next
    // frame. A side that runs ahead by d frames has d fewer, the other d more.
    const double theirs = static_cast<double>(m.ack) - m.frame;
    const double mine = static_cast<double>(engine->remote_known()) - engine->current();
    advantage = advantage * 0.9 + (theirs - mine) / 2.0 * 0.1;
}

void Session::send_inputs(uint64_t now_ms) {
    Inputs m;
    m.sent_ms = static_cast<uint32_t>(now_ms + 1);
    if (echo_ms != 0) {
        m.echo_ms = echo_ms;
        m.echo_age = static_cast<uint32_t>(now_ms - echo_got_ms);
    }
    if (engine) {
        m.frame = engine->current();
        m.ack = engine->remote_known();
        const std::vector<uint8_t>& mine = engine->player_inputs(local);
        m.first = std::min<uint32_t>(peer_ack, static_cast<uint32_t>(mine.size()));
        const size_t n = std::min(mine.size() - m.first, kMaxInputsPerPacket);
        m.inputs.assign(mine.begin() + m.first, mine.begin() + m.first + n);
    }
    last_sent_ms = now_ms;
    send(Delivery::unreliable, m);
}

void Session::send_hashes() {
    const std::vector<uint64_t>& mine = engine->hashes();
    while (hashes_sent < mine.size()) {
        Hashes m;
        m.epoch = epoch;
        m.first = hashes_sent;
        const size_t n = std::min(mine.size() - hashes_sent, kMaxHashesPerPacket);
        m.hashes.assign(mine.begin() + hashes_sent, mine.begin() + hashes_sent + n);
        hashes_sent += static_cast<uint32_t>(n);
        send(Delivery::reliable, m);
    }
}

void Session::on_hashes(const Hashes& m) {
    if (!engine) return;
    if (config.host && m.epoch != epoch) return; // made before our last repair arrived
    const size_t end = size_t{m.first} + m.hashes.size();
    // The other side confirms only frames whose inputs we sent it.
    if (end > engine->local_known()) return;
    if (end > remote_hashes.size()) {
        remote_hashes.resize(end, 0);
        remote_hash_known.resize(end, false);
    }
    for (size_t i = 0; i < m.hashes.size(); ++i) {
        remote_hashes[m.first + i] = m.hashes[i];
        remote_hash_known[m.first + i] = true;
    }
    compare_hashes();
}

void Session::compare_hashes() {
    const std::vector<uint64_t>& mine = engine->hashes();
    const size_t end = std::min(mine.size(), remote_hashes.size());
    for (; hashes_checked < end; ++hashes_checked) {
        const uint32_t f = hashes_checked;
        if (!remote_hash_known[f] || remote_hashes[f] == mine[f]) continue;
        if (config.host || !awaiting_repair) ++mismatch_count;
        if (!config.host) {
            // The host finds it too and sends its state; once is enough to say so.
            if (!awaiting_repair)
                events.push_back(
                    format("frame %u differs from the host's: waiting for its state", f));
            awaiting_repair = true;
            hashes_checked = static_cast<uint32_t>(end);
            return;
        }
        // The host's state is the game: send it, from the newest confirmed frame.
        Repair repair;
        repair.epoch = ++epoch;
        repair.frame = engine->confirmed_frames();
        repair.first_input = std::min(peer_ack, repair.frame);
        if (repair.frame - repair.first_input > kMaxRepairInputs)
            repair.first_input = repair.frame - static_cast<uint32_t>(kMaxRepairInputs);
        const std::vector<uint8_t>& mine_in = engine->player_inputs(local);
        repair.inputs.assign(mine_in.begin() + repair.first_input, mine_in.begin() + repair.frame);
        const std::vector<uint8_t> state = engine->confirmed_state();
        repair.state = compress_state(state);
        send(Delivery::reliable, repair);
        ++repair_count;
        events.push_back(format("frame %u differs from the other player's: repaired by sending "
                                "the host's state at frame %u (%zu bytes compressed)",
                                f, repair.frame, repair.state.size()));
        // What the other side said about frames before the repair no longer counts.
        remote_hashes.assign(repair.frame, 0);
        remote_hash_known.assign(repair.frame, false);
        hashes_checked = repair.frame;
        return;
    }
}

void Session::on_repair(const Repair& m) {
    if (!engine) return;
    std::optional<std::vector<uint8_t>> state = decompress_state(m.state, kMaxStateBytes);
    if (!state || !engine->apply_repair(m.frame, *state, m.first_input, m.inputs)) {
        end(Phase::ended, "the host's state could not be used");
        return;
    }
    epoch = m.epoch;
    awaiting_repair = false;
    ++repair_count;
    events.push_back(format("took the host's state at frame %u (repair %u)", m.frame, m.epoch));
    hashes_sent = m.frame;
    hashes_checked = m.frame;
    remote_hashes.resize(std::min<size_t>(remote_hashes.size(), m.frame));
    remote_hash_known.resize(remote_hashes.size());
}

bool Session::tick(uint64_t now_ms, uint8_t local_input) {
    if (phase_now != Phase::playing || !engine) return false;
    bool advanced = false;
    const uint32_t next = engine->current();
    ++since_slow;
    const bool slow = advantage > 0.5 && since_slow >= 12;
    const bool room = !engine->over() && next < engine->remote_known() + kMaxPrediction;
    if (slow && room) {
        since_slow = 0;
        ++slow_count;
    } else if (room) {
        engine->set_local_input(next + config.input_delay, local_input);
        advancing = true;
        engine->advance();
        advancing = false;
        advanced = true;
    }
    send_inputs(now_ms);
    send_hashes();
    compare_hashes();
    if (engine->over_confirmed() && phase_now == Phase::playing) {
        phase_now = Phase::over;
        over_ms = now_ms;
        send(Delivery::reliable, Bye{ByeReason::finished});
        if (peer_finished) end(Phase::ended, "");
    }
    return advanced;
}

void Session::leave() {
    if (phase_now == Phase::ended || phase_now == Phase::failed) return;
    send(Delivery::reliable, Bye{ByeReason::quit});
    end(Phase::ended, "");
    transport_open = false;
    transport.close(500);
}

SessionStatus Session::status(uint64_t now_ms) const {
    SessionStatus s;
    s.round_trip_ms = static_cast<uint32_t>(rtt_ms + 0.5);
    s.input_delay = config.input_delay;
    s.rollback_depth = engine ? engine->last_rollback() : 0;
    s.silent_ms = static_cast<uint32_t>(now_ms - heard_ms);
    s.warning = (phase_now == Phase::title || phase_now == Phase::playing) &&
                s.silent_ms > config.warn_after_ms;
    return s;
}

} // namespace cellduel::net
