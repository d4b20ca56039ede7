#include "player_layer.h"

#include "display.h"

namespace cellduel::window {
namespace {

constexpr int kWidth = 320, kHeight = 200;

} // namespace

PlayerLayer::PlayerLayer(const Settings& settings)
    : settings_(settings), mapper_(settings), rings_(settings.cursor_rings),
      tallies_(settings.tallies), calm_(settings.calm), colour_blind_(settings.colour_blind) {}

void PlayerLayer::key(PhysicalKey key, bool down, bool repeat, bool at_title, bool playing) {
    const bool p_pauses = key == kPKey && mapper_.binding(key).player < 0; // unless P is bound
    const bool own = key >= kKeyTestKey && key <= kColourBlindKey;
    if (down && !repeat) {
        switch (key) {
        case kRingsKey:
            rings_ = !rings_;
            return;
        case kTalliesKey:
            tallies_ = !tallies_;
            return;
        case kCalmKey:
            calm_ = !calm_;
            return;
        case kColourBlindKey:
            colour_blind_ = !colour_blind_;
            return;
        default:
            break;
        }
        if (key == kKeyTestKey || (key_test_ && key == kEscapeKey)) {
            if (key_test_ || at_title) {
                key_test_ = !key_test_;
                mapper_.release_all();
                mapper_.take(false); // nothing of the key test reaches the game
            }
            return;
        }
        if ((key == kPauseKey || p_pauses) && playing) {
            paused_ = !paused_;
            return;
        }
    }
    if (own || key == kPauseKey || p_pauses) return;
    mapper_.key(key, down, repeat);
}

void PlayerLayer::pad_added(int32_t id, const std::string& guid) {
    if (pads_.count(id)) return;
    players_.connected(id, guid);
    pads_.emplace(id, PadControls(settings_.pad_step, settings_.pad_use));
}

void PlayerLayer::pad_removed(int32_t id) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    pad->second.release(mapper_, players_.player_of(id));
    players_.disconnected(id);
    pads_.erase(pad);
}

void PlayerLayer::pad_button(int32_t id, PadButton button, bool down, bool playing) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    // Start pauses, as P does, unless it steps or uses.
    if (button == PadButton::start && settings_.pad_step != button && settings_.pad_use != button) {
        if (down && playing) paused_ = !paused_;
        return;
    }
    const int player = down ? players_.pressed(id) : players_.player_of(id);
    pad->second.button(button, down);
    pad->second.update(mapper_, player);
}

void PlayerLayer::pad_axis(int32_t id, int axis, int value) {
    auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    pad->second.axis(axis, value);
    pad->second.update(mapper_, players_.player_of(id));
}

void PlayerLayer::focus_lost() {
    // Pads as well: a device gets no pad events without the focus, so a
    // button let go meanwhile would stay held.
    for (auto& [id, pad] : pads_) pad.release(mapper_, players_.player_of(id));
    mapper_.release_all();
}

std::vector<uint8_t> PlayerLayer::take(bool frame_start, const GameView& view) {
    for (int p = 0; p < kPlayerCount; ++p) mapper_.set_tool(p, view.tool[p]);
    if (key_test_) {
        mapper_.take(frame_start);
        return {};
    }
    return mapper_.take(frame_start);
}

void PlayerLayer::show(bool rings, bool tallies, bool calm, bool colour_blind) {
    rings_ = rings;
    tallies_ = tallies;
    calm_ = calm;
    colour_blind_ = colour_blind;
}

void PlayerLayer::shown_dac(const uint8_t* dac, uint8_t* shown) const {
    display_dac(dac, {calm_, colour_blind_}, shown);
}

bool PlayerLayer::overlays(const GameView& view) const {
    return paused_ || (view.playing && (rings_ || tallies_));
}

void PlayerLayer::draw_overlays(uint32_t* picture, const GameView& view) const {
    if (!overlays(view)) return;
    RgbPicture p(kWidth, kHeight);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = picture[i] & 0xFFFFFF;
    const uint32_t colours[2] = {player_colour(0, colour_blind_), player_colour(1, colour_blind_)};
    if (view.playing && rings_)
        for (int i = 0; i < 2; ++i)
            draw_cursor_ring(p, view.cursor_x[i], view.cursor_y[i], colours[i]);
    if (view.playing && tallies_) draw_tallies(p, view.tally, colours);
    if (paused_) draw_paused(p);
    for (size_t i = 0; i < p.pixels.size(); ++i) picture[i] = 0xFF000000u | p.pixels[i];
}

RgbPicture PlayerLayer::key_test_picture() const {
    bool held[kPlayerCount][kActionCount];
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a) held[p][a] = mapper_.held(p, static_cast<Action>(a));
    const uint32_t colours[2] = {player_colour(0, colour_blind_), player_colour(1, colour_blind_)};
    return render_key_test(settings_, held, colours);
}

void PlayerLayer::compose(const uint8_t* screen, const uint8_t* dac, uint8_t mask,
                          const GameView& view, uint32_t* out) const {
    if (key_test_) {
        const RgbPicture keys = key_test_picture();
        for (size_t i = 0; i < keys.pixels.size(); ++i) out[i] = 0xFF000000u | keys.pixels[i];
        return;
    }
    uint8_t shown[768], rgb[768];
    shown_dac(dac, shown);
    for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(((shown[i] & 63) * 255 + 31) / 63);
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 |
                     rgb[3 * i + 2];
    for (int i = 0; i < kWidth * kHeight; ++i) out[i] = colours[screen[i] & mask];
    draw_overlays(out, view);
}

} // namespace cellduel::window
