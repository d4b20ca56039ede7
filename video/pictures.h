// PCX pictures and the palette: the DAC's registers, a palette buffer of 255
// entries, and palette files of 765 bytes.
#pragma once

#include <cstdint>

namespace cellduel {

// One DAC entry: red, green, blue, each 0..63 (passed through unchanged).
struct PaletteEntry {
    uint8_t red, green, blue;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A loaded picture, always taken as 320 x 200 at 8 bits a pixel.
struct Picture {
    uint8_t header[128]; // the file's first 128 bytes, never interpreted
    PaletteEntry palette[256];
    uint8_t* pixels; // 64,001 bytes: the picture and one spare byte
};

// The palette buffer, entries 0..254 (DAC entry 255 has no place in it).
extern PaletteEntry palette_buffer[255];

// Gives `picture` new pixel storage of 64,001 bytes, all 0 (null when out of memory).
void alloc_picture(Picture& picture);
// Releases the pixel storage.
void free_picture(Picture& picture);
// Reads the PCX file `name` into `picture`; with palette_on set, into the DAC too.
void load_pcx(const char* name, Picture& picture, int16_t palette_on);
// Copies bytes 0..63,999 of the pixel storage into the frame buffer.
void copy_picture(const Picture& picture);
// Loads the file into a temporary picture and copies it into the frame buffer.
void show_picture(const char* name, int16_t palette_on);

// DAC entry `colour` shows `entry` from now on.
void set_palette_entry(uint8_t colour, const PaletteEntry& entry);
// Copies DAC entry `colour` into `entry`.
void get_palette_entry(uint8_t colour, PaletteEntry& entry);
// Sets DAC entries 0..254 from the palette buffer.
void apply_palette_buffer();
// Writes the palette buffer to the file `name`.
void save_palette_file(const char* name);
// Reads the file `name` into the palette buffer (not the DAC).
void load_palette_file(const char* name);

} // namespace cellduel
