#include "session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <zlib.h>

namespace cellduel::net {
namespace {

constexpr size_t kMaxStateBytes = 16u << 20;
// What a side's leaving says when it ends at a frame agreed with the other.
constexpr uint32_t kHeardYou = 0x4F4B;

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
    if (partner == 0) return;
    const std::vector<uint8_t> bytes = encode(message);
    transport.send(partner, delivery, bytes);
}

void Session::say(std::string line) {
    events.push_back(std::move(line));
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
        const bool from_partner = partner != 0 && event.peer == partner;
        switch (event.kind) {
        case TransportEvent::Kind::connected:
            if (!config.host) {
                if (partner == 0) {
                    partner = event.peer;
                    heard_ms = now_ms;
                }
            } else if (!from_partner) {
                candidates.emplace_back(event.peer, now_ms);
            }
            break;
        case TransportEvent::Kind::disconnected:
            if (!from_partner) {
                // A connection that never greeted: the host goes on waiting.
                std::erase_if(candidates, [&](const auto& c) { return c.first == event.peer; });
                if (!config.host && partner == 0) end(Phase::failed, "could not connect");
                break;
            }
            if (phase_now == Phase::ending || phase_now == Phase::over) {
                // Its leaving says whether it ended having heard our word.
                finish_end(have_their_bye && event.word == kHeardYou);
            } else if (phase_now == Phase::playing) {
                begin_end(ByeReason::error, "the connection to the other player was lost", now_ms,
                          0);
                finish_end(false);
            } else {
                end(phase_now == Phase::connecting ? Phase::failed : Phase::ended,
                    "the connection to the other player was lost");
            }
            break;
        case TransportEvent::Kind::received: {
            std::optional<Message> message = parse(event.bytes);
            if (!message) {
                // Said a few times, then counted only.
                if (++bad_packets <= 3)
                    say(format("ignored a packet that is no cellduel message (%zu bytes)%s",
                               event.bytes.size(),
                               bad_packets == 3 ? "; more are ignored silently" : ""));
                break;
            }
            if (from_partner) heard_ms = now_ms;
            handle(event.peer, *message, now_ms);
            break;
        }
        }
    }

    if (config.host) {
        // Connections that have not greeted in time are let go: they hold no slot.
        std::erase_if(candidates, [&](const auto& c) {
            if (now_ms - c.second < config.greeting_timeout_ms) return false;
            transport.drop(c.first);
            say(format("dropped a connection that sent no greeting for %u seconds",
                       config.greeting_timeout_ms / 1000));
            return true;
        });
    }

    const uint64_t silent = now_ms - heard_ms;
    if (phase_now == Phase::connecting) {
        if (!config.host && silent > config.connect_timeout_ms)
            end(Phase::failed, "no answer from the host");
        if (!config.host && partner != 0 &&
            (hello_sent_ms == 0 || now_ms - hello_sent_ms >= config.hello_every_ms)) {
            // Repeated until the host's welcome comes: a lost greeting costs only a moment.
            Hello hello;
            hello.version = config.version;
            hello.picture_crcs = config.picture_crcs;
            send(Delivery::unreliable, hello);
            hello_sent_ms = std::max<uint64_t>(now_ms, 1);
        }
    } else if (phase_now == Phase::title) {
        if (silent > config.give_up_after_ms)
            end(Phase::ended, format("the other player has been silent for %u seconds",
                                     config.give_up_after_ms / 1000));
    } else if (phase_now == Phase::playing) {
        if (silent > config.give_up_after_ms)
            begin_end(ByeReason::silent,
                      format("the other player has been silent for %u seconds",
                             config.give_up_after_ms / 1000),
                      now_ms, config.end_wait_ms);
    }
    settle_end(now_ms);

    last_poll_ms = now_ms;

    // Keep the other side hearing from us (and measuring the round trip) at the title too.
    if (phase_now == Phase::title && now_ms - last_sent_ms >= 25) send_inputs(now_ms);
    if ((phase_now == Phase::ending || phase_now == Phase::over) && now_ms - last_bye_ms >= 30)
        send_bye(now_ms);
    if ((phase_now == Phase::ended || phase_now == Phase::failed) && transport_open) {
        transport_open = false;
        transport.close(200, have_their_bye && !unsure ? kHeardYou : 0);
    }
}

void Session::handle(uint32_t peer, const Message& message, uint64_t now_ms) {
    if (const auto* m = std::get_if<Hello>(&message)) {
        if (config.host) on_hello(peer, *m, now_ms);
        return;
    }
    if (peer != partner) return; // only the greeting is heard from anyone else
    if (const auto* m = std::get_if<Welcome>(&message)) {
        if (!config.host && phase_now == Phase::connecting) {
            config.game = *m;
            phase_now = Phase::title;
        }
    } else if (const auto* m = std::get_if<Reject>(&message)) {
        if (!config.host && phase_now == Phase::connecting)
            end(Phase::failed, format("the host refused the game: it %s %s (cellduel %s)",
                                      m->reason == RejectReason::busy ? "is" : "runs",
                                      reject_text(m->reason), printable(m->version).c_str()));
    } else if (const auto* m = std::get_if<Inputs>(&message)) {
        on_inputs(*m, now_ms);
    } else if (const auto* m = std::get_if<Hashes>(&message)) {
        on_hashes(*m);
    } else if (const auto* m = std::get_if<Repair>(&message)) {
        if (!config.host) on_repair(*m);
    } else if (const auto* m = std::get_if<Bye>(&message)) {
        on_bye(*m, now_ms);
    }
}

void Session::on_hello(uint32_t peer, const Hello& m, uint64_t now_ms) {
    (void)now_ms;
    if (peer == partner) {
        // Our welcome was lost, or is on its way: say it again.
        if (phase_now == Phase::title) send(Delivery::unreliable, config.game);
        return;
    }
    const auto candidate = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const auto& c) { return c.first == peer; });
    if (candidate == candidates.end()) return; // already answered
    candidates.erase(candidate);
    Reject reject;
    reject.version = config.version;
    bool ok = false;
    if (partner != 0)
        reject.reason = RejectReason::busy;
    else if (m.protocol != kProtocolVersion)
        reject.reason = RejectReason::protocol;
    else if (m.version != config.version)
        reject.reason = RejectReason::version;
    else if (m.picture_crcs != config.picture_crcs)
        reject.reason = RejectReason::pictures;
    else
        ok = true;
    if (!ok) {
        const std::vector<uint8_t> bytes = encode(reject);
        transport.send(peer, Delivery::reliable, bytes);
        transport.drop(peer);
        if (reject.reason == RejectReason::busy)
            say("refused another player: a game is on");
        else
            say(format("refused a player: it runs %s (cellduel %s); still waiting",
                       reject_text(reject.reason), printable(m.version).c_str()));
        return;
    }
    partner = peer;
    heard_ms = now_ms;
    send(Delivery::unreliable, config.game);
    phase_now = Phase::title;
}

void Session::press_ready() {
    if (ready_sent || phase_now != Phase::title) return;
    ready_sent = true;
    send_inputs(last_poll_ms);
}

void Session::start(RollbackGame& game) {
    if (phase_now != Phase::title) return;
    if (config.adaptive_delay && rtt_known) {
        // Enough frames for a key to reach the other side before its frame,
        // with a little to spare: few rollbacks, and no more delay than that.
        const double frame_ms = 1000.0 / std::max<uint16_t>(config.game.fps, 1);
        const double frames = std::ceil((rtt_ms / 2.0 + 10.0) / frame_ms);
        config.input_delay = static_cast<uint32_t>(std::clamp(frames, 1.0, 8.0));
    }
    engine = std::make_unique<Rollback>(game, local);
    // The first frames of each player, before any key could reach them, hold nothing.
    for (uint32_t f = 0; f < config.input_delay; ++f) engine->set_local_input(f, 0);
    phase_now = Phase::playing;
}

void Session::take_rtt_sample(uint32_t sample) {
    // The median of the newest samples: a freeze's stale ones pass out of it
    // within a few packets, and one late packet moves it little.
    constexpr size_t kSamples = 15;
    if (rtt_samples.size() < kSamples)
        rtt_samples.push_back(sample);
    else
        rtt_samples[rtt_next] = sample;
    rtt_next = (rtt_next + 1) % kSamples;
    std::vector<uint32_t> sorted = rtt_samples;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    rtt_ms = sorted[sorted.size() / 2];
    rtt_known = true;
}

void Session::on_inputs(const Inputs& m, uint64_t now_ms) {
    // Only a newer packet's time is echoed: a duplicate or a late one would
    // make the echo look younger than it is.
    if (m.sent_ms > echo_ms) {
        echo_ms = m.sent_ms;
        echo_got_ms = now_ms;
    }
    if (m.echo_ms > last_echo_sampled) {
        last_echo_sampled = m.echo_ms;
        const uint32_t sample = static_cast<uint32_t>(now_ms + 1) - m.echo_ms - m.echo_age;
        if (sample < 60000) take_rtt_sample(sample);
    }
    if (m.flags & input_flag::ready) ready_received = true;
    if ((m.flags & input_flag::saw_ready) && ready_sent) ready_heard = true;
    if (!engine || phase_now != Phase::playing) return;
    peer_ack = std::max(peer_ack, m.ack);
    // The host's hashes never change; the joiner's are made again after each repair.
    if (config.host || m.hash_epoch == epoch) peer_hash_ack = std::max(peer_hash_ack, m.hash_ack);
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
    if (ready_sent) m.flags |= input_flag::ready;
    if (ready_received) m.flags |= input_flag::saw_ready;
    if (engine) {
        m.frame = engine->current();
        m.ack = engine->remote_known();
        const std::vector<uint8_t>& mine = engine->player_inputs(local);
        m.first = std::min<uint32_t>(peer_ack, static_cast<uint32_t>(mine.size()));
        const size_t n = std::min(mine.size() - m.first, kMaxInputsPerPacket);
        m.inputs.assign(mine.begin() + m.first, mine.begin() + m.first + n);
        m.hash_ack = static_cast<uint32_t>(remote_hashes.size());
        m.hash_epoch = epoch;
    }
    last_sent_ms = now_ms;
    send(Delivery::unreliable, m);
}

void Session::send_hashes() {
    // Every frame, all those the other side has not acknowledged (up to a
    // packet's worth): a lost packet costs a frame, never a resend's backoff.
    const std::vector<uint64_t>& mine = engine->hashes();
    if (peer_hash_ack >= mine.size()) return;
    Hashes m;
    m.epoch = epoch;
    m.first = peer_hash_ack;
    const size_t n = std::min(mine.size() - peer_hash_ack, kMaxHashesPerPacket);
    m.hashes.assign(mine.begin() + peer_hash_ack, mine.begin() + peer_hash_ack + n);
    send(Delivery::unreliable, m);
}

void Session::on_hashes(const Hashes& m) {
    if (!engine || phase_now != Phase::playing) return;
    if (config.host && m.epoch != epoch) return; // made before our last repair arrived
    const size_t end = size_t{m.first} + m.hashes.size();
    // The other side confirms only frames whose inputs we sent it; and only
    // hashes that continue those we hold are taken (the rest come again).
    if (end > engine->local_known() || m.first > remote_hashes.size() ||
        end <= remote_hashes.size())
        return;
    remote_hashes.insert(remote_hashes.end(),
                         m.hashes.begin() +
                             static_cast<std::ptrdiff_t>(remote_hashes.size() - m.first),
                         m.hashes.end());
    compare_hashes();
}

void Session::compare_hashes() {
    const std::vector<uint64_t>& mine = engine->hashes();
    const size_t end = std::min(mine.size(), remote_hashes.size());
    if (awaiting_repair) return;
    for (; hashes_checked < end; ++hashes_checked) {
        const uint32_t f = hashes_checked;
        if (remote_hashes[f] == mine[f]) continue;
        ++mismatch_count;
        if (!config.host) {
            // The host finds it too and sends its state.
            say(format("frame %u differs from the host's: waiting for its state", f));
            awaiting_repair = true;
            return;
        }
        // The host's state is the game: send it, from the newest confirmed frame.
        Repair repair;
        repair.epoch = ++epoch;
        repair.differs = f;
        repair.hash = mine[f];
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
        say(format("frame %u differs from the other player's: repaired by sending the host's "
                   "state at frame %u (%zu bytes compressed)",
                   f, repair.frame, repair.state.size()));
        repair_log.push_back({f, repair.frame, repair.state});
        // What the other side said about frames from the repair on no longer counts.
        remote_hashes.resize(repair.frame, 0);
        hashes_checked = repair.frame;
        return;
    }
}

void Session::on_repair(const Repair& m) {
    if (!engine || phase_now != Phase::playing) return;
    // Only a repair of a difference this side sees too: the frame's hash here
    // is not the one the host says it has.
    const std::vector<uint64_t>& mine = engine->hashes();
    if (m.epoch <= epoch || m.differs < repaired_from || m.differs >= mine.size() ||
        mine[m.differs] == m.hash) {
        if (++refused_repairs <= 3)
            say(format("ignored a repair for frame %u, which does not differ here", m.differs));
        return;
    }
    std::optional<std::vector<uint8_t>> state = decompress_state(m.state, kMaxStateBytes);
    if (!state || !engine->apply_repair(m.frame, *state, m.first_input, m.inputs)) {
        say("the host's state could not be used");
        begin_end(ByeReason::error, "the host's state could not be used", last_poll_ms,
                  config.leave_wait_ms);
        return;
    }
    epoch = m.epoch;
    awaiting_repair = false;
    repaired_from = m.frame;
    ++repair_count;
    say(format("took the host's state at frame %u (repair %u)", m.frame, m.epoch));
    repair_log.push_back({m.differs, m.frame, m.state});
    peer_hash_ack = std::min(peer_hash_ack, m.frame);
    hashes_checked = m.frame;
}

void Session::begin_end(ByeReason reason, const std::string& text, uint64_t now_ms,
                        uint32_t wait_ms) {
    if (phase_now != Phase::playing || !engine) return;
    phase_now = Phase::ending;
    why = text;
    bye_reason = reason;
    my_end = engine->confirmed_frames();
    end_deadline = now_ms + wait_ms;
    send_bye(now_ms);
}

void Session::send_bye(uint64_t now_ms) {
    last_bye_ms = now_ms;
    Bye m;
    m.reason = bye_reason;
    m.frame = my_end;
    m.agreed = have_their_bye;
    if (engine) {
        m.first = std::min(peer_ack, my_end);
        if (my_end - m.first > kMaxByeInputs)
            m.first = my_end - static_cast<uint32_t>(kMaxByeInputs);
        const std::vector<uint8_t>& mine = engine->player_inputs(local);
        m.inputs.assign(mine.begin() + m.first, mine.begin() + my_end);
    }
    send(Delivery::unreliable, m);
}

void Session::on_bye(const Bye& m, uint64_t now_ms) {
    if (phase_now == Phase::connecting) {
        end(Phase::failed, "the other player left");
        return;
    }
    if (phase_now == Phase::title || !engine) {
        end(Phase::ended, "the other player left");
        return;
    }
    // Their inputs up to their last frame come along; a frame we cannot reach
    // (inputs of ours it cannot hold) is no frame of this game.
    if (m.frame > engine->local_known()) return;
    if (engine->add_remote_inputs(m.first, m.inputs)) engine->reconcile();
    if (engine->remote_known() < m.frame) return;
    if (phase_now == Phase::playing && m.reason == ByeReason::finished) {
        // The other side has seen the game's own end: play on to it live, and
        // end there as well.
        their_end = std::max(their_end, m.frame);
        have_their_bye = true;
        return;
    }
    if (phase_now == Phase::playing) {
        const char* text = "";
        switch (m.reason) {
        case ByeReason::quit:
            text = "the other player left";
            break;
        case ByeReason::silent:
            text = "the other player heard nothing from this side for 3 seconds";
            break;
        case ByeReason::error:
            text = "the other player's game stopped with an error";
            break;
        case ByeReason::finished:
            break;
        }
        begin_end(ByeReason::quit, text, now_ms, config.end_wait_ms);
    }
    if (phase_now != Phase::ending && phase_now != Phase::over) return;
    const bool first = !have_their_bye;
    their_end = std::max(their_end, m.frame);
    have_their_bye = true;
    they_have_ours |= m.agreed;
    if (first || !m.agreed) send_bye(now_ms); // answer at once
    settle_end(now_ms);
}

void Session::settle_end(uint64_t now_ms) {
    if (phase_now == Phase::ending) {
        if (have_their_bye) {
            phase_now = Phase::over;
            over_since = now_ms;
        } else if (now_ms >= end_deadline) {
            finish_end(false);
            return;
        }
    }
    if (phase_now == Phase::over && (they_have_ours || now_ms - over_since >= config.linger_ms)) {
        // Our last word, a few times over: the other side may still be waiting for it.
        for (int i = 0; i < 3; ++i) send_bye(now_ms);
        finish_end(they_have_ours);
    }
}

void Session::finish_end(bool heard_out) {
    if (!engine) {
        end(Phase::ended, why);
        return;
    }
    uint32_t frame = have_their_bye ? std::max(my_end, their_end) : my_end;
    if (!engine->end_at(frame)) {
        frame = my_end;
        engine->end_at(frame);
        heard_out = false;
    }
    final_frame = engine->confirmed_frames();
    // Sure of the frame when the game ended by its rules, when the other side
    // holds our word, or when its word already named this frame.
    unsure = !engine->over_confirmed() && !heard_out && !(have_their_bye && their_end == frame);
    phase_now = Phase::ended;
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
    if (engine->over_confirmed()) begin_end(ByeReason::finished, "", now_ms, config.end_wait_ms);
    return advanced;
}

void Session::leave(uint64_t now_ms) {
    if (phase_now == Phase::ended || phase_now == Phase::failed) return;
    if (phase_now == Phase::playing) {
        begin_end(ByeReason::quit, "you left", now_ms, config.leave_wait_ms);
        return;
    }
    if (phase_now == Phase::ending || phase_now == Phase::over) {
        end_deadline = std::min(end_deadline, now_ms + 1000);
        return;
    }
    // At the title or before: nothing to agree on.
    bye_reason = ByeReason::quit;
    for (int i = 0; i < 3; ++i) send_bye(now_ms);
    end(Phase::ended, "you left");
    transport_open = false;
    transport.close(300);
}

SessionStatus Session::status(uint64_t now_ms) const {
    SessionStatus s;
    s.round_trip_ms = static_cast<uint32_t>(rtt_ms + 0.5);
    s.input_delay = config.input_delay;
    s.rollback_depth = engine ? engine->last_rollback() : 0;
    s.silent_ms = static_cast<uint32_t>(now_ms - heard_ms);
    s.warning = (phase_now == Phase::title || phase_now == Phase::playing) &&
                s.silent_ms > config.warn_after_ms;
    s.ending = phase_now == Phase::ending || phase_now == Phase::over;
    return s;
}

} // namespace cellduel::net
