#include "input_mapper.h"

namespace cellduel::window {
namespace {

constexpr int kStep = static_cast<int>(Action::step);
constexpr int kUse = static_cast<int>(Action::use);

} // namespace

InputMapper::InputMapper(const Settings& settings)
    : step_per_press_(settings.step_per_press), use_per_press_(settings.use_per_press) {
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a) {
            player_code_[kGameKeys[p][a]] = true;
            for (PhysicalKey key : settings.keys[p][a])
                bound_[key & (2 * kExtended - 1)] = {p, static_cast<Action>(a)};
        }
}

void InputMapper::send(uint8_t code, bool extended, bool down) {
    if (extended) out_.push_back(0xE0);
    out_.push_back(static_cast<uint8_t>(code | (down ? 0 : 0x80)));
}

void InputMapper::press(int player, int action, bool extended) {
    if (action == kStep && step_per_press_) {
        if (step_[player] == Step::idle) {
            step_[player] = Step::sent;
            step_extended_[player] = extended;
            send(kGameKeys[player][action], extended, true);
        } else if (queued_steps_[player] < kMaxQueuedSteps) {
            ++queued_steps_[player];
        }
        ++count_[player][action];
        return;
    }
    if (action == kUse && use_per_press_) {
        if (use_[player] == Use::idle) {
            use_[player] = Use::sent;
            use_extended_[player] = extended;
            send(kGameKeys[player][action], extended, true);
        } else if (use_[player] != Use::spraying && queued_uses_[player] < kMaxQueuedSteps) {
            ++queued_uses_[player];
        }
        ++count_[player][action];
        return;
    }
    if (count_[player][action]++ == 0) send(kGameKeys[player][action], extended, true);
}

void InputMapper::let_go(int player, int action, bool extended) {
    if (count_[player][action] == 0) return;
    --count_[player][action];
    if (action == kStep && step_per_press_) return; // the break comes by itself
    if (action == kUse && use_per_press_) {
        // A spray stops with the last key; a single use ends by itself.
        if (count_[player][action] == 0 && use_[player] == Use::spraying) {
            use_[player] = Use::idle;
            send(kGameKeys[player][action], use_extended_[player], false);
        }
        return;
    }
    if (count_[player][action] == 0) send(kGameKeys[player][action], extended, false);
}

void InputMapper::key(PhysicalKey key, bool down, bool repeat) {
    key &= 2 * kExtended - 1;
    if (key_name(key).empty()) return; // no key of a PC keyboard
    const Binding b = bound_[key];
    if (b.player < 0) {
        // An unbound key: its own code, as the keyboard sends it, unless a
        // player's action reads that code.
        if (player_code_[make_code(key)] || make_code(key) == 0) return;
        if (down || held_key_[key]) send(make_code(key), is_extended(key), down);
        held_key_[key] = down;
        return;
    }
    const int action = static_cast<int>(b.action);
    if (down && held_key_[key]) {
        // Auto-repeat: a held key sends its make code again, as a PC keyboard
        // does; a step key that steps per press does not step again.
        const bool once =
            (action == kStep && step_per_press_) || (action == kUse && use_per_press_);
        if (repeat && !once && count_[b.player][action] > 0)
            send(kGameKeys[b.player][action], is_extended(key), true);
        return;
    }
    if (!down && !held_key_[key]) return;
    held_key_[key] = down;
    if (down)
        press(b.player, action, is_extended(key));
    else
        let_go(b.player, action, is_extended(key));
}

void InputMapper::action(int player, Action action, bool down) {
    if (player < 0 || player >= kPlayerCount) return;
    if (down)
        press(player, static_cast<int>(action), false);
    else
        let_go(player, static_cast<int>(action), false);
}

void InputMapper::release_all() {
    for (int key = 0; key < 2 * kExtended; ++key)
        if (held_key_[key]) this->key(static_cast<PhysicalKey>(key), false, false);
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a)
            while (count_[p][a] > 0) let_go(p, a, false);
    for (int& q : queued_uses_) q = 0; // presses still to come are dropped
}

void InputMapper::set_tool(int player, int tool) {
    if (player < 0 || player >= kPlayerCount) return;
    tool_[player] = ((tool % 4) + 4) % 4;
}

int InputMapper::coming_tool(int player) const {
    const bool steps = step_per_press_ ? step_[player] == Step::read : count_[player][kStep] > 0;
    return (tool_[player] + (steps ? 1 : 0)) % 4;
}

void InputMapper::take_use(int player, bool frame_start) {
    Use& use = use_[player];
    const bool held = count_[player][kUse] > 0;
    const bool spray = coming_tool(player) == kSprayTool;
    // A make code that goes out now is read by the tool stage of the frame
    // under way (a present's hand-off) or of the frame that starts: either
    // way one frame's use.
    if (use == Use::sent) {
        use = Use::used;
        return;
    }
    if (!frame_start) return;
    switch (use) {
    case Use::used: // the frame before used the tool once
        if (queued_uses_[player] > 0) {
            --queued_uses_[player]; // the key stays down: one more use
        } else if (held && spray) {
            use = Use::spraying;
        } else {
            use = Use::idle;
            send(kGameKeys[player][kUse], use_extended_[player], false);
        }
        break;
    case Use::spraying: // stepped off the extinguisher with the key held
        if (!spray) {
            use = Use::idle;
            send(kGameKeys[player][kUse], use_extended_[player], false);
        }
        break;
    case Use::idle: // stepped onto the extinguisher with the key held
        if (held && spray) {
            use = Use::spraying;
            send(kGameKeys[player][kUse], use_extended_[player], true);
        }
        break;
    case Use::sent:
        break;
    }
}

std::vector<uint8_t> InputMapper::take(bool frame_start) {
    for (int p = 0; p < kPlayerCount; ++p) {
        if (step_[p] != Step::read) continue;
        if (queued_steps_[p] > 0) {
            // The key stays down for the next frame: one more step.
            --queued_steps_[p];
            step_[p] = Step::sent;
            continue;
        }
        step_[p] = Step::idle;
        send(kGameKeys[p][kStep], step_extended_[p], false);
    }
    if (frame_start)
        for (Step& s : step_)
            if (s == Step::sent) s = Step::read;
    // After the steps: the coming frame's step decides which tool it uses.
    if (use_per_press_)
        for (int p = 0; p < kPlayerCount; ++p) take_use(p, frame_start);
    std::vector<uint8_t> bytes = std::move(out_);
    out_.clear();
    return bytes;
}

} // namespace cellduel::window
