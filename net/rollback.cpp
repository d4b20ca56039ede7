/*
 * Runs the game ahead on guessed remote inputs and corrects it when the real ones differ. advance
 * simulates a frame and saves the state after it, reconcile replays from the first wrong guess,
 * and confirm hashes the frames for which both inputs are known. The state at the start of frame f
 * lies in slot(f). add_remote_inputs only stores, so reconcile must run before the next advance,
 * or confirm would hash frames run on a wrong guess.
 */
#include "rollback.h"

#include <algorithm>

namespace cellduel::net {

Rollback::Rollback(RollbackGame& g, int local_player) : game(g), local(local_player) {
    game.save(slot(0));
}

// An input once set is final, as it may already have been simulated. Skipped frames repeat the
// last one: with 3 inputs held, setting frame 5 fills frames 3 and 4 first.
void Rollback::set_local_input(uint32_t frame, uint8_t input) {
    std::vector<uint8_t>& mine = inputs[local];
    if (frame < mine.size()) return;
    const uint8_t held = mine.empty() ? 0 : mine.back();
    mine.resize(frame, held);
    mine.push_back(input);
}

bool Rollback::add_remote_inputs(uint32_t first, std::span<const uint8_t> given) {
    std::vector<uint8_t>& theirs = inputs[1 - local];
    if (first > theirs.size()) return false;
    // Overlap is dropped: holding 10 inputs and given 5 from frame 7, it skips 3 and appends
    // frames 10 and 11. A gap is refused above.
    const size_t skip = theirs.size() - first;
    if (skip >= given.size()) return false;
    theirs.insert(theirs.end(), given.begin() + static_cast<std::ptrdiff_t>(skip), given.end());
    return true;
}

bool Rollback::can_advance() const {
    return !finished && next < local_known() && next < remote_known() + kMaxPrediction;
}

// An unknown input is guessed to be the last known one, or 0 before any has come.
uint8_t Rollback::remote_for(uint32_t frame) const {
    const std::vector<uint8_t>& theirs = inputs[1 - local];
    if (frame < theirs.size()) return theirs[frame];
    return theirs.empty() ? 0 : theirs.back();
}

void Rollback::simulate(uint32_t frame, bool live) {
    const uint8_t remote = remote_for(frame);
    // Kept so that reconcile can tell whether the guess was right.
    used_remote[slot(frame)] = remote;
    const uint8_t mine = inputs[local][frame];
    // Player 0's input goes first on both sides, so both simulate the same thing.
    const bool more =
        local == 0 ? game.advance(mine, remote, live) : game.advance(remote, mine, live);
    if (flip_frame == frame && frame >= confirmed) game.flip_state_bit();
    game.save(slot(frame + 1));
    if (!more) {
        finished = true;
        finished_at = frame;
    }
}

void Rollback::advance() {
    if (!can_advance()) return;
    simulate(next, true);
    ++next;
    confirm();
}

void Rollback::reconcile() {
    const std::vector<uint8_t>& theirs = inputs[1 - local];
    const uint32_t end = std::min(remote_known(), next);
    uint32_t bad = end;
    for (uint32_t f = confirmed; f < end; ++f) {
        if (theirs[f] != used_remote[slot(f)]) {
            bad = f;
            break;
        }
    }
    if (bad < end) {
        // Kept because next shrinks if the replay ends the game earlier. With bad = 12 and next =
        // 15, frames 12 to 14 are replayed and the depth is 3.
        const uint32_t until = next;
        game.load(slot(bad));
        finished = false;
        for (uint32_t f = bad; f < until; ++f) {
            simulate(f, false);
            ++resimulated;
            if (finished) {
                next = f + 1;
                break;
            }
        }
        last_depth = until - bad;
        deepest = std::max(deepest, last_depth);
        ++rollback_count;
    }
    confirm();
}

// Appends one hash per frame, so confirmed_hashes[f] belongs to frame f as long as its size equals
// confirmed.
void Rollback::confirm() {
    const uint32_t end = std::min(remote_known(), next);
    for (; confirmed < end; ++confirmed)
        confirmed_hashes.push_back(game.checksum(slot(confirmed + 1)));
}

bool Rollback::apply_repair(uint32_t frame, std::span<const uint8_t> state, uint32_t first_input,
                            std::span<const uint8_t> remote_inputs) {
    // The host can have confirmed only frames whose inputs we sent it.
    if (first_input > frame || remote_inputs.size() != frame - first_input ||
        first_input > remote_known() || frame > local_known())
        return false;
    // Done before anything else changes, so a state that fails to load leaves inputs and counters
    // alone.
    if (!game.deserialize(state, slot(frame))) return false;
    add_remote_inputs(first_input, remote_inputs);
    game.load(slot(frame));
    finished = false;

    // Hashes from the repaired frame on are worked out again; those the
    // repair skipped over stay unknown (0).
    confirmed_hashes.resize(frame, 0);
    // The state at the start of `frame` is the one after frame - 1: a repair at 20 sets hash 19.
    if (frame > 0) confirmed_hashes[frame - 1] = game.checksum(slot(frame));
    confirmed = frame;
    const uint32_t until = std::max(next, frame);
    next = frame;
    // Stops at local_known because simulate reads the local input without a check.
    for (uint32_t f = frame; f < until && f < local_known(); ++f) {
        simulate(f, false);
        ++resimulated;
        next = f + 1;
        // Each frame confirmed as soon as it is run: the replay can be longer
        // than the slots, whose older states it overwrites.
        confirm();
        if (finished) break;
    }
    confirm();
    return true;
}

bool Rollback::end_at(uint32_t frame) {
    if (frame > local_known() || frame > remote_known()) return false;
    reconcile();
    // finished_at is the last frame run, so the end lies one past it.
    if (finished && finished_at < frame) frame = finished_at + 1; // the game ended before it
    if (frame < next) {
        if (next - frame >= kSlots) return false; // its state is gone
        game.load(slot(frame));
        next = frame;
        finished = false;
    }
    while (next < frame && !finished) {
        simulate(next, false);
        ++resimulated;
        ++next;
        confirm();
    }
    confirm();
    // Going back may have undone confirmed frames; their hashes are dropped to keep one per
    // confirmed frame.
    if (confirmed > next) {
        confirmed = next;
        confirmed_hashes.resize(next);
    }
    return true;
}

std::vector<uint8_t> Rollback::confirmed_state() {
    return game.serialize(slot(confirmed));
}

} // namespace cellduel::net
