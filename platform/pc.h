// The PC that the game runs on: BIOS services, VGA screen memory and DAC ports,
// the keyboard controller's ports, interrupt vector 9, the BIOS tick count,
// console text and the 8 x 8 character set.
//
// Everything here speaks in the machine's terms. How the machine is shown
// (a window, or nothing at all) is the business of a backend, chosen once at
// start-up (see backend.h); the game never sees which one runs.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = 64000;
inline constexpr int kDacBytes = 768;

// BIOS video mode set: 0x13 opens the 320 x 200 indexed screen, 3 the text screen.
void set_video_mode(int mode);
// The video mode in force (3 until something sets 0x13).
int video_mode();

// Mode 0x13 screen memory: 64,000 bytes, pixel (x, y) at y * 320 + x.
uint8_t* screen_memory();

// I/O ports: 0x3C6..0x3C9 (DAC), 0x60 (keyboard data), 0x61 (keyboard control), 0x20 (PIC).
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// The DAC's 256 entries of red, green, blue as stored (unmasked), read-only.
const uint8_t* dac_memory();

// Interrupt vectors (only vector 9, the keyboard, is ever raised).
using InterruptHandler = void (*)();
InterruptHandler get_interrupt_vector(int vector);
void set_interrupt_vector(int vector, InterruptHandler handler);

// The BIOS tick count: 32 bits, 1,193,182 / 65,536 (about 18.2065) ticks a second.
uint32_t bios_tick_count();

// BIOS cursor position for console text, row and column counted from 1.
void set_text_position(int row, int column);
// Console output: on the graphics screen in 8 x 8 cells while mode 0x13 is on,
// otherwise on standard output.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_write(const char* text);
// The 80 x 25 characters of the text screen (mode 3), row by row: what console
// output wrote there since the mode was last set. Blanks elsewhere.
const char* text_screen();

// The ROM 8 x 8 character set: 128 glyphs of 8 bytes, top row first, bit 7 leftmost.
const uint8_t* rom_font();

// Points where the game hands control to the machine. Keyboard interrupts are
// raised only here, so a handler runs between the game's steps, never inside one.
void present_begin();  // the frame buffer is about to be copied to the screen
void present_end();    // it has been copied
void frame_boundary(); // a new frame of the main loop begins
void idle();           // a polling loop found nothing and waits

// True once the player has closed the window or pressed Ctrl+C in the terminal.
bool quit_requested();
// From now on Ctrl+C in the terminal asks the game to quit instead of killing it.
void catch_interrupt_signal();

// Raise the keyboard interrupt for one byte: latch it at port 0x60 and call vector 9.
void raise_keyboard_interrupt(uint8_t byte);

// Counts kept for tests: end-of-interrupt commands seen at port 0x20.
uint32_t end_of_interrupt_count();

// Puts the machine back as it was at power-on (screen, DAC, ports, vectors, cursor).
void reset_machine();

} // namespace pc
