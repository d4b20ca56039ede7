// What a backend supplies to the emulated PC: a clock, a way to show screen
// memory through the DAC, and key events turned into keyboard bytes.
#pragma once

#include <cstdint>

namespace pc {

class Backend {
  public:
    virtual ~Backend() = default;
    // The BIOS tick count.
    virtual uint32_t tick_count() = 0;
    virtual void present_begin() {}
    virtual void present_end() {}
    virtual void frame_boundary() {}
    virtual void idle() {}
    // The BIOS has switched video modes (0x13 or 3).
    virtual void video_mode_changed(int /*mode*/) {}
    virtual bool quit_requested() { return false; }
};

// Makes `backend` the one in force (nullptr: a machine with a stopped clock
// and no display, which is what unit tests get). The platform does not own it.
void install_backend(Backend* backend);

} // namespace pc
