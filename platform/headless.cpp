/*
 * Runs the machine without a window, from a script and a clock that counts presents.
 * start_headless resets the single static backend before installing it; after that present_end
 * moves time on, while idle and frame_boundary feed script bytes to the keyboard interrupt. Real
 * time plays no part, so the same script and calls give the same ticks and keys.
 */
#include "headless.h"

#include "backend.h"
#include "pc.h"

namespace pc {
namespace {

class Headless final : public Backend {
  public:
    void start(const Script& script, int fps) {
        script_ = script;
        fps_ = fps;
        presents_ = 0;
        next_title_ = 0;
        next_event_ = 0;
        frame_ = 0;
        out_of_title_keys_ = false;
    }

    uint32_t tick_count() override {
        // Computed from the total each time, so rounding never adds up: at 35 fps, 35 presents
        // give 18 ticks and 70 give 36. fps_ must not be 0.
        uint64_t ticks = presents_ * 1193182ull / (65536ull * static_cast<uint64_t>(fps_));
        return static_cast<uint32_t>(script_.start_tick + ticks);
    }

    void present_end() override { ++presents_; }

    // The title waits: one scripted title key a poll. A title that can never
    // end (no key left to press) stops the run as a closed window would.
    void idle() override {
        if (next_title_ < script_.title.size())
            raise_keyboard_interrupt(script_.title[next_title_++]);
        else
            out_of_title_keys_ = true;
    }

    void frame_boundary() override {
        while (next_title_ < script_.title.size())
            raise_keyboard_interrupt(script_.title[next_title_++]);
        // Sends all events due by this frame. The list must be in frame order, since a later event
        // holds back those behind it.
        while (next_event_ < script_.frames.size() && script_.frames[next_event_].frame <= frame_)
            raise_keyboard_interrupt(script_.frames[next_event_++].byte);
        ++frame_;
    }

    bool quit_requested() override { return out_of_title_keys_; }

    uint64_t presents() const { return presents_; }

  private:
    Script script_;
    int fps_ = 35;
    uint64_t presents_ = 0;
    size_t next_title_ = 0;
    size_t next_event_ = 0;
    uint64_t frame_ = 0;
    bool out_of_title_keys_ = false;
};

Headless g_headless;

} // namespace

void start_headless(const Script& script, int fps) {
    g_headless.start(script, fps);
    install_backend(&g_headless);
}

uint64_t headless_present_count() {
    return g_headless.presents();
}

} // namespace pc
