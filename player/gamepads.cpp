/*
 * Assigns pads to players and turns their buttons and stick into player actions. A pad gets a
 * player when it is first pressed, or on connecting if its guid matches a place kept from an
 * earlier disconnect. Button and axis events only record state; update() then sends the mapper the
 * differences from what it last sent, and release() ends whatever is still held.
 */
#include "gamepads.h"

#include <algorithm>

namespace cellduel::window {
namespace {

// Two thresholds keep a stick resting near one of them from flickering: 12000 holds a direction
// already pressed but does not press a new one.
constexpr int kPressAt = 16384; // half the stick's travel
constexpr int kLetGoAt = 11469; // 35 %

} // namespace

bool PadPlayers::taken(int player) const {
    return std::any_of(pads_.begin(), pads_.end(),
                       [&](const Pad& p) { return p.player == player; });
}

bool PadPlayers::kept(int player) const {
    return std::any_of(kept_.begin(), kept_.end(),
                       [&](const Kept& k) { return k.player == player; });
}

int PadPlayers::connected(int32_t id, const std::string& guid) {
    // The second test catches a known pad that has no player yet, for which player_of() also gives
    // -1, so a repeated connect adds no duplicate.
    if (player_of(id) >= 0 ||
        std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; }))
        return player_of(id);
    Pad pad{id, guid, -1};
    for (auto k = kept_.begin(); k != kept_.end(); ++k)
        if (k->guid == guid && !taken(k->player)) {
            pad.player = k->player;
            kept_.erase(k);
            break;
        }
    pads_.push_back(pad);
    return pad.player;
}

int PadPlayers::disconnected(int32_t id) {
    for (auto p = pads_.begin(); p != pads_.end(); ++p)
        if (p->id == id) {
            const int player = p->player;
            if (player >= 0) kept_.push_back({p->guid, player});
            pads_.erase(p);
            return player;
        }
    return -1;
}

int PadPlayers::pressed(int32_t id) {
    auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
    if (pad == pads_.end()) return -1;
    if (pad->player >= 0) return pad->player;
    // The first pass skips players kept for an unplugged pad; the second takes even those. If
    // player 0's pad is gone, a new pad becomes player 1 if that is free, otherwise player 0.
    for (int pass = 0; pass < 2 && pad->player < 0; ++pass)
        for (int player = 0; player < kPlayerCount; ++player)
            if (!taken(player) && (pass == 1 || !kept(player))) {
                pad->player = player;
                break;
            }
    // The place now belongs to this pad, so the old one gets no player on reconnecting until it is
    // pressed.
    if (pad->player >= 0)
        kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                                   [&](const Kept& k) { return k.player == pad->player; }),
                    kept_.end());
    return pad->player;
}

int PadPlayers::player_of(int32_t id) const {
    for (const Pad& p : pads_)
        if (p.id == id) return p.player;
    return -1;
}

void PadControls::button(PadButton button, bool down) {
    switch (button) {
    case PadButton::dpad_left:
        dpad_[0] = down;
        break;
    case PadButton::dpad_right:
        dpad_[1] = down;
        break;
    case PadButton::dpad_up:
        dpad_[2] = down;
        break;
    case PadButton::dpad_down:
        dpad_[3] = down;
        break;
    default:
        break;
    }
    // Tested apart from the switch, so a direction button chosen for step or use does both.
    if (button == step_) step_down_ = down;
    if (button == use_) use_down_ = down;
}

void PadControls::axis(int axis, int value) {
    if (axis != 0 && axis != 1) return;
    bool& low = stick_[axis == 0 ? 0 : 2];  // left or up
    bool& high = stick_[axis == 0 ? 1 : 3]; // right or down
    low = low ? value < -kLetGoAt : value <= -kPressAt;
    high = high ? value > kLetGoAt : value >= kPressAt;
}

bool PadControls::held(int action) const {
    // Actions 0..3 share the order left, right, up, down with both arrays. Letting go of the pad
    // while the stick still points that way releases nothing.
    if (action < 4) return dpad_[action] || stick_[action];
    return action == static_cast<int>(Action::step) ? step_down_ : use_down_;
}

void PadControls::update(InputMapper& mapper, int player) {
    // Leaves sent_ untouched, so a button already down is still sent at the first update with a
    // player.
    if (player < 0) return;
    for (int a = 0; a < kActionCount; ++a) {
        const bool now = held(a);
        if (now == sent_[a]) continue;
        sent_[a] = now;
        mapper.action(player, static_cast<Action>(a), now);
    }
}

// Needs the player that the presses were sent for, or their releases go to the wrong one. State is
// cleared even without a player.
void PadControls::release(InputMapper& mapper, int player) {
    for (int a = 0; a < kActionCount; ++a) {
        if (sent_[a] && player >= 0) mapper.action(player, static_cast<Action>(a), false);
        sent_[a] = false;
    }
    std::fill(std::begin(dpad_), std::end(dpad_), false);
    std::fill(std::begin(stick_), std::end(stick_), false);
    step_down_ = use_down_ = false;
}

} // namespace cellduel::window
