// The emulated PC's core: screen memory, DAC, ports, vectors, console text.
#include "pc.h"

#include "backend.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

// In force until a backend is installed, and again after install_backend(nullptr). Its other hooks
// are the empty defaults of Backend, so g_backend is never null and its callers need no check.
class StoppedClock final : public Backend {
  public:
    uint32_t tick_count() override { return 0; }
};

StoppedClock g_stopped_clock;
Backend* g_backend = &g_stopped_clock;

int g_video_mode = 3;
uint8_t g_screen[kScreenBytes];

// The DAC: storage, the write and read indexes and the position (0..2) within
// the entry, as on the real chip, which moves on to the next entry after blue.
uint8_t g_dac[kDacBytes];
// Only stored here: neither the screen bytes nor the DAC entries are changed by it, so whoever
// shows the picture has to apply it.
uint8_t g_pixel_mask = 0xFF;
// The 8-bit indexes wrap from 255 to 0 by themselves, which keeps index * 3 + component below
// kDacBytes.
uint8_t g_write_index = 0, g_write_component = 0;
uint8_t g_read_index = 0, g_read_component = 0;

uint8_t g_keyboard_latch = 0;   // port 0x60
uint8_t g_keyboard_control = 0; // port 0x61
uint32_t g_end_of_interrupts = 0;

// Null means no handler is set.
InterruptHandler g_vectors[256];

int g_text_row = 0, g_text_column = 0; // counted from 0

// The text screen of mode 3: 80 x 25 characters, which the window shows at the end.
char g_text[80 * 25];
int g_text_cursor = 0; // where the next character goes, row * 80 + column

void clear_text_screen() {
    std::memset(g_text, ' ', sizeof g_text);
    g_text_cursor = 0;
}

// Teletype output on the text screen, scrolling up a line at the bottom.
void put_text_char(uint8_t ch) {
    if (ch == '\r') {
        // Back to the start of the row: from 165 (row 2, column 5) to 160.
        g_text_cursor -= g_text_cursor % 80;
        return;
    }
    // A line feed also returns to column 0: from 165 to 240, the start of row 3.
    if (ch == '\n')
        g_text_cursor += 80 - g_text_cursor % 80;
    else
        g_text[g_text_cursor++] = static_cast<char>(ch);
    // One character moves the cursor by at most 80, so a single scroll is enough. Filling the last
    // cell gives 2000, which scrolls at once and leaves the cursor at 1920, the start of the
    // bottom row.
    if (g_text_cursor >= 80 * 25) {
        std::memmove(g_text, g_text + 80, 80 * 24);
        std::memset(g_text + 80 * 24, ' ', 80);
        g_text_cursor -= 80;
    }
}
constexpr uint8_t kConsoleColour = 15;

// A signal handler may portably write only a few kinds of object, this type among them, so the
// handler just sets the flag and quit_requested polls it.
volatile std::sig_atomic_t g_interrupted = 0;

void on_sigint(int) {
    g_interrupted = 1;
}

// Moves the picture up by one text row, 8 * 320 = 2560 bytes. The two ranges overlap, hence
// memmove.
void scroll_screen_up() {
    std::memmove(g_screen, g_screen + 8 * kScreenWidth, kScreenBytes - 8 * kScreenWidth);
    std::memset(g_screen + kScreenBytes - 8 * kScreenWidth, 0, 8 * kScreenWidth);
}

// Teletype output on the graphics screen: 40 x 25 cells of 8 x 8 pixels,
// scrolling up a line when the text runs off the bottom.
void put_graphics_char(uint8_t ch) {
    if (ch == '\r') {
        g_text_column = 0;
        return;
    }
    // The wrap waits for the next character: after the 40th the column stays at 40, so a line feed
    // right there moves down one row, not two.
    if (ch == '\n' || g_text_column >= 40) {
        g_text_column = 0;
        ++g_text_row;
    }
    if (g_text_row >= 25) {
        scroll_screen_up();
        g_text_row = 24;
    }
    if (ch == '\n') return;
    // The font has 128 glyphs, so codes from 128 up reuse the lower ones: 0xC1 draws glyph 0x41.
    const uint8_t* glyph = rom_font() + 8 * (ch & 0x7F);
    // Row 2, column 3 starts at 2 * 2560 + 24 = 5144.
    uint8_t* cell = g_screen + g_text_row * 8 * kScreenWidth + g_text_column * 8;
    // Clear bits write colour 0, so a character replaces whatever was in its cell, and a blank
    // erases it.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            cell[r * kScreenWidth + c] = (glyph[r] & (0x80 >> c)) ? kConsoleColour : 0;
    ++g_text_column;
}

} // namespace

void install_backend(Backend* backend) {
    // Only the pointer is kept, so a backend must outlive its time in force.
    g_backend = backend ? backend : &g_stopped_clock;
}

void catch_interrupt_signal() {
    std::signal(SIGINT, on_sigint);
}

void set_video_mode(int mode) {
    g_video_mode = mode;
    g_text_row = g_text_column = 0;
    // The DAC and the pixel mask keep their values across a mode change.
    if (mode == 0x13) std::memset(g_screen, 0, sizeof g_screen);
    if (mode != 0x13) {
        std::fflush(stdout);
        clear_text_screen();
    }
    // Told last, so that the backend finds the new mode and the cleared screen already in place.
    g_backend->video_mode_changed(mode);
}

int video_mode() {
    return g_video_mode;
}

uint8_t* screen_memory() {
    return g_screen;
}

const uint8_t* dac_memory() {
    return g_dac;
}

void port_out(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C6:
        g_pixel_mask = value;
        break;
    case 0x3C7:
        g_read_index = value;
        g_read_component = 0;
        break;
    case 0x3C8:
        g_write_index = value;
        g_write_component = 0;
        break;
    // A colour takes three writes after one index write; further writes run on into the next
    // entries, so a whole palette needs the index only once.
    case 0x3C9:
        g_dac[g_write_index * 3 + g_write_component] = value;
        if (++g_write_component == 3) {
            g_write_component = 0;
            ++g_write_index; // wraps at 256 like the chip
        }
        break;
    case 0x60:
        g_keyboard_latch = value;
        break;
    case 0x61:
        g_keyboard_control = value;
        break;
    case 0x20:
        if (value == 0x20) ++g_end_of_interrupts;
        break;
    default:
        break;
    }
}

uint8_t port_in(uint16_t port) {
    switch (port) {
    case 0x3C6:
        return g_pixel_mask;
    // Reading has its own index and component, so it does not disturb a palette write in progress.
    // Each read moves on, even if the value is dropped.
    case 0x3C9: {
        uint8_t value = g_dac[g_read_index * 3 + g_read_component];
        if (++g_read_component == 3) {
            g_read_component = 0;
            ++g_read_index;
        }
        return value;
    }
    case 0x60:
        return g_keyboard_latch;
    case 0x61:
        return g_keyboard_control;
    default:
        return 0xFF; // nothing answers on an unused port
    }
}

InterruptHandler get_interrupt_vector(int vector) {
    return g_vectors[vector & 0xFF];
}

void set_interrupt_vector(int vector, InterruptHandler handler) {
    g_vectors[vector & 0xFF] = handler;
}

void raise_keyboard_interrupt(uint8_t byte) {
    // Latched before the call, because a handler fetches the byte with port_in(0x60). With no
    // handler the byte just stays in the latch until the next one replaces it.
    g_keyboard_latch = byte;
    if (InterruptHandler handler = g_vectors[9]) handler();
}

uint32_t end_of_interrupt_count() {
    return g_end_of_interrupts;
}

uint32_t bios_tick_count() {
    return g_backend->tick_count();
}

void set_text_position(int row, int column) {
    // Positions off the 40 x 25 grid are clamped, so (0, 50) becomes row 0, column 39. Only the
    // graphics cursor moves; text mode output keeps its own in g_text_cursor.
    g_text_row = row - 1;
    g_text_column = column - 1;
    if (g_text_row < 0) g_text_row = 0;
    if (g_text_row > 24) g_text_row = 24;
    if (g_text_column < 0) g_text_column = 0;
    if (g_text_column > 39) g_text_column = 39;
}

void console_write(const char* text) {
    // In text mode the output goes both to the terminal and to g_text, which keeps a copy for
    // text_screen.
    if (g_video_mode != 0x13) {
        std::fputs(text, stdout);
        for (const char* p = text; *p; ++p) put_text_char(static_cast<uint8_t>(*p));
        return;
    }
    for (const char* p = text; *p; ++p) put_graphics_char(static_cast<uint8_t>(*p));
}

void console_printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Output is cut to 255 characters; console_write has no such limit.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console_write(text);
}

void present_begin() {
    g_backend->present_begin();
}
void present_end() {
    g_backend->present_end();
}
void frame_boundary() {
    g_backend->frame_boundary();
}
void idle() {
    g_backend->idle();
}

const char* text_screen() {
    return g_text;
}

bool quit_requested() {
    // A caught Ctrl+C keeps this true until reset_machine, whatever the backend says.
    return g_interrupted || g_backend->quit_requested();
}

// The installed backend stays in force and is not told of the return to mode 3. An installed
// SIGINT handler stays too; only its flag is cleared.
void reset_machine() {
    g_video_mode = 3;
    std::memset(g_screen, 0, sizeof g_screen);
    std::memset(g_dac, 0, sizeof g_dac);
    g_pixel_mask = 0xFF;
    g_write_index = g_write_component = g_read_index = g_read_component = 0;
    g_keyboard_latch = g_keyboard_control = 0;
    g_end_of_interrupts = 0;
    std::memset(g_vectors, 0, sizeof g_vectors);
    g_text_row = g_text_column = 0;
    clear_text_screen();
    g_interrupted = 0;
}

} // namespace pc
