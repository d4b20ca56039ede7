// The PC that the game runs on, as a plain value: BIOS services, VGA screen
// memory and DAC ports, the keyboard controller's ports, the interrupt
// vectors, the BIOS tick count, console text and the disk with the pictures.
//
// Everything here speaks in the machine's terms and takes the machine it
// works on. How the machine is shown (a window, or nothing at all) is the
// business of a runner; the game never sees which one runs. A machine can be
// copied, compared and kept beside others: nothing in it points into itself.
#pragma once

#include "disk.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = 64000;
inline constexpr int kDacBytes = 768;

// A DAC component (six bits; higher bits of a stored value are not wired) as
// the 8-bit level of a picture file or a screen: the bits repeated, so 0 stays
// 0, 63 becomes 255, and a level divided by 4 gives the component back.
constexpr uint8_t dac_to_8bit(uint8_t component) {
    const unsigned v = component & 63u;
    return static_cast<uint8_t>(v << 2 | v >> 4);
}
inline constexpr int kTextColumns = 80, kTextRows = 25; // the text screen of mode 3

struct Machine;

// An interrupt service routine. The code that raises the interrupt passes the
// interrupted program's data (as DS would hold it), so no handler keeps a
// pointer into any value.
using InterruptHandler = void (*)(Machine& machine, void* data);

// The BIOS tick count, 1,193,182 / 65,536 (about 18.2065) ticks a second. A
// virtual clock advances with the presents: start tick + floor(presents *
// 1,193,182 / (65,536 * fps)), modulo 2^32. A real one is read by the runner.
struct TickClock {
    uint32_t start_tick = 0;
    uint64_t presents = 0; // pictures copied to the screen so far
    int fps = 35;          // 1..1000, for the virtual clock
    bool is_virtual = true;
    friend bool operator==(const TickClock&, const TickClock&) = default;
};

struct Machine {
    int video_mode = 3;             // 3 until something sets 0x13
    uint8_t screen[kScreenBytes]{}; // mode 0x13 memory, pixel (x, y) at y * 320 + x

    // The DAC: storage (as written, unmasked), the write and read indexes and
    // the position (0..2) within the entry, as on the real chip, which moves
    // on to the next entry after blue.
    uint8_t dac[kDacBytes]{};
    uint8_t pixel_mask = 0xFF;
    uint8_t write_index = 0, write_component = 0;
    uint8_t read_index = 0, read_component = 0;

    uint8_t keyboard_latch = 0;     // port 0x60
    uint8_t keyboard_control = 0;   // port 0x61
    uint32_t end_of_interrupts = 0; // end-of-interrupt commands seen at port 0x20

    InterruptHandler vectors[256]{};

    // The BIOS cursor, counted from 0: 40 x 25 cells in mode 0x13, 80 x 25 in mode 3.
    int text_row = 0, text_column = 0;
    char text_screen[kTextRows * kTextColumns]{}; // mode 3's characters
    std::string console_out;                      // written in mode 3 since the runner last took it

    TickClock clock;
    std::shared_ptr<const Disk> disk; // the files the program can open; none: every open fails

    // Every field equal (the big arrays compared as blocks of memory).
    friend bool operator==(const Machine& a, const Machine& b);
};

// BIOS video mode set: 0x13 clears and opens the 320 x 200 indexed screen, 3
// the text screen. Either puts the cursor home.
void set_video_mode(Machine& m, int mode);

// I/O ports: 0x3C6..0x3C9 (DAC), 0x60 (keyboard data), 0x61 (keyboard control), 0x20 (PIC).
void port_out(Machine& m, uint16_t port, uint8_t value);
uint8_t port_in(Machine& m, uint16_t port);

// Interrupt vectors (only vector 9, the keyboard, is ever raised).
InterruptHandler get_interrupt_vector(const Machine& m, int vector);
void set_interrupt_vector(Machine& m, int vector, InterruptHandler handler);
// Raises the keyboard interrupt for one byte: latches it at port 0x60 and
// calls vector 9 with the program's `data`.
void raise_keyboard_interrupt(Machine& m, uint8_t byte, void* data);

// The virtual clock's tick count (see TickClock).
uint32_t virtual_tick_count(const Machine& m);
// The ticks of `presents` pictures at `fps`, as the virtual clock counts them.
uint64_t ticks_of_presents(uint64_t presents, int fps);

// BIOS cursor position for console text, row and column counted from 1.
void set_text_position(Machine& m, int row, int column);
// Console output at the cursor: on the graphics screen in 8 x 8 cells while
// mode 0x13 is on, otherwise on the text screen and into console_out.
void console_printf(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
void console_write(Machine& m, const char* text);
// Takes what mode 3 has written since the last call (for standard output).
std::string take_console_output(Machine& m);

// The ROM 8 x 8 character set: 128 glyphs of 8 bytes, top row first, bit 7
// leftmost. Constant: it is ROM.
const uint8_t* rom_font();

// The process's own stop request: Ctrl+C, SIGTERM or SIGHUP arrived after
// catch_stop_signals. A process-wide flag, not part of any machine: runners
// turn it into a quit of the game they run.
void catch_stop_signals();
bool stop_signalled();

} // namespace pc
