// The emulated PC's core: screen memory, DAC, ports, vectors, console text, clock.
#include "machine.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace pc {
namespace {

// A palette index, so the visible colour depends on the DAC.
constexpr uint8_t kConsoleColour = 15;

// volatile sig_atomic_t is a type that a signal handler may portably write.
volatile std::sig_atomic_t g_stop_signal = 0; // process-wide, not machine state

void on_stop_signal(int) {
    g_stop_signal = 1;
}

// One text line is 8 * 320 = 2,560 bytes. The ranges overlap, so this takes memmove; the freed
// bottom line is filled with index 0.
void scroll_screen_up(Machine& m) {
    std::memmove(m.screen, m.screen + 8 * kScreenWidth, kScreenBytes - 8 * kScreenWidth);
    std::memset(m.screen + kScreenBytes - 8 * kScreenWidth, 0, 8 * kScreenWidth);
}

// Teletype output on the graphics screen: 40 x 25 cells of 8 x 8 pixels,
// scrolling up a line when the text runs off the bottom.
void put_graphics_char(Machine& m, uint8_t ch) {
    if (ch == '\r') {
        m.text_column = 0;
        return;
    }
    // The wrap waits for the next character: a full line leaves the column at 40. A newline at
    // that point therefore moves down one row, not two, and a carriage return stays on the same
    // row.
    if (ch == '\n' || m.text_column >= 40) {
        m.text_column = 0;
        ++m.text_row;
    }
    if (m.text_row >= 25) {
        scroll_screen_up(m);
        m.text_row = 24;
    }
    if (ch == '\n') return;
    // Only 128 glyphs exist, so the top bit is dropped to stay inside the font.
    const uint8_t* glyph = rom_font() + 8 * (ch & 0x7F);
    // The last cell, row 24 and column 39, starts at 61,440 + 312 = 61,752, and its last pixel is
    // 63,999, the end of the screen.
    uint8_t* cell = m.screen + m.text_row * 8 * kScreenWidth + m.text_column * 8;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            cell[r * kScreenWidth + c] = (glyph[r] & (0x80 >> c)) ? kConsoleColour : 0;
    ++m.text_column;
}

// Teletype output on the text screen of mode 3: 80 x 25 characters.
void put_text_char(Machine& m, char ch) {
    if (ch == '\r') {
        m.text_column = 0;
        return;
    }
    // The wrap is delayed here too, so a line of exactly 80 characters followed by a newline
    // leaves no blank row.
    if (ch == '\n' || m.text_column >= kTextColumns) {
        m.text_column = 0;
        ++m.text_row;
    }
    if (m.text_row >= kTextRows) {
        std::memmove(m.text_screen, m.text_screen + kTextColumns, (kTextRows - 1) * kTextColumns);
        std::memset(m.text_screen + (kTextRows - 1) * kTextColumns, 0, kTextColumns);
        m.text_row = kTextRows - 1;
    }
    if (ch == '\n') return;
    m.text_screen[m.text_row * kTextColumns + m.text_column] = ch;
    ++m.text_column;
}

} // namespace

// A new Machine field has to be added here by hand, or a difference in it goes unnoticed. The
// disks are compared by pointer: two disks loaded separately from the same files count as
// different.
bool operator==(const Machine& a, const Machine& b) {
    return a.video_mode == b.video_mode && a.pixel_mask == b.pixel_mask &&
           a.write_index == b.write_index && a.write_component == b.write_component &&
           a.read_index == b.read_index && a.read_component == b.read_component &&
           a.keyboard_latch == b.keyboard_latch && a.keyboard_control == b.keyboard_control &&
           a.end_of_interrupts == b.end_of_interrupts && a.text_row == b.text_row &&
           a.text_column == b.text_column && a.clock == b.clock && a.disk == b.disk &&
           a.console_out == b.console_out &&
           std::memcmp(a.screen, b.screen, sizeof a.screen) == 0 &&
           std::memcmp(a.dac, b.dac, sizeof a.dac) == 0 &&
           std::memcmp(a.vectors, b.vectors, sizeof a.vectors) == 0 &&
           std::memcmp(a.text_screen, b.text_screen, sizeof a.text_screen) == 0;
}

void catch_stop_signals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, on_stop_signal);
}

bool stop_signalled() {
    return g_stop_signal != 0;
}

// Clears only the memory of the screen being entered. The other screen, the DAC and console_out
// keep their contents. Any mode other than 0x13 is treated as text.
void set_video_mode(Machine& m, int mode) {
    m.video_mode = mode;
    m.text_row = m.text_column = 0;
    if (mode == 0x13) std::memset(m.screen, 0, sizeof m.screen);
    if (mode != 0x13) std::memset(m.text_screen, 0, sizeof m.text_screen);
}

void port_out(Machine& m, uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C6:
        m.pixel_mask = value;
        break;
    case 0x3C7:
        m.read_index = value;
        m.read_component = 0;
        break;
    case 0x3C8:
        m.write_index = value;
        m.write_component = 0;
        break;
    case 0x3C9:
        // The index stays inside the 768 bytes: at most 255 * 3 + 2 = 767. The value is stored
        // unmasked; dac_to_8bit drops the high bits later.
        m.dac[m.write_index * 3 + m.write_component] = value;
        if (++m.write_component == 3) {
            m.write_component = 0;
            ++m.write_index; // wraps at 256 like the chip
        }
        break;
    case 0x60:
        m.keyboard_latch = value;
        break;
    case 0x61:
        m.keyboard_control = value;
        break;
    case 0x20:
        if (value == 0x20) ++m.end_of_interrupts;
        break;
    default:
        break;
    }
}

// Takes a machine it can change because reading 0x3C9 moves the read position on: three reads give
// red, green and blue of one entry. Reads and writes keep separate positions.
uint8_t port_in(Machine& m, uint16_t port) {
    switch (port) {
    case 0x3C6:
        return m.pixel_mask;
    case 0x3C9: {
        uint8_t value = m.dac[m.read_index * 3 + m.read_component];
        if (++m.read_component == 3) {
            m.read_component = 0;
            ++m.read_index;
        }
        return value;
    }
    case 0x60:
        return m.keyboard_latch;
    case 0x61:
        return m.keyboard_control;
    default:
        return 0xFF; // nothing answers on an unused port
    }
}

InterruptHandler get_interrupt_vector(const Machine& m, int vector) {
    // The mask keeps any number inside the 256 entries, so 265 means vector 9.
    return m.vectors[vector & 0xFF];
}

void set_interrupt_vector(Machine& m, int vector, InterruptHandler handler) {
    m.vectors[vector & 0xFF] = handler;
}

void raise_keyboard_interrupt(Machine& m, uint8_t byte, void* data) {
    // Latched before the call, so that the handler finds the byte at port 0x60. With no handler
    // installed the byte is just latched.
    m.keyboard_latch = byte;
    if (InterruptHandler handler = m.vectors[9]) handler(m, data);
}

uint64_t ticks_of_presents(uint64_t presents, int fps) {
    // presents * 1,193,182 stays in 64 bits for 15 * 10^12 presents (over 400 years at 1,000 a
    // second).
    return presents * 1193182ull / (65536ull * static_cast<uint64_t>(fps > 0 ? fps : 1));
}

uint32_t virtual_tick_count(const Machine& m) {
    // The cast wraps modulo 2^32: a start tick of 0xFFFFFFFF plus 18 ticks gives 17.
    return static_cast<uint32_t>(m.clock.start_tick +
                                 ticks_of_presents(m.clock.presents, m.clock.fps));
}

void set_text_position(Machine& m, int row, int column) {
    // The width follows the current mode, so column 60 becomes index 59 in mode 3 but is clamped
    // to 39 in mode 0x13. Both modes have 25 rows.
    const int columns = m.video_mode == 0x13 ? 40 : kTextColumns;
    m.text_row = row - 1;
    m.text_column = column - 1;
    if (m.text_row < 0) m.text_row = 0;
    if (m.text_row > 24) m.text_row = 24;
    if (m.text_column < 0) m.text_column = 0;
    if (m.text_column > columns - 1) m.text_column = columns - 1;
}

void console_write(Machine& m, const char* text) {
    if (m.video_mode != 0x13) {
        // console_out gets the text as given, control characters included; only the text screen
        // acts on them.
        m.console_out += text;
        for (const char* p = text; *p; ++p) put_text_char(m, *p);
        return;
    }
    for (const char* p = text; *p; ++p) put_graphics_char(m, static_cast<uint8_t>(*p));
}

void console_printf(Machine& m, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Output is cut to 255 characters plus the null.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console_write(m, text);
}

std::string take_console_output(Machine& m) {
    std::string out;
    // The swap empties console_out in the same step, so no text is handed out twice.
    out.swap(m.console_out);
    return out;
}

} // namespace pc
