// PCX pictures and the palette: the DAC's registers, a palette buffer of 255
// entries, and palette files of 765 bytes.
#pragma once

#include "video.h"

#include <cstdint>

namespace cellduel {

// A loaded picture, always taken as 320 x 200 at 8 bits a pixel.
struct Picture {
    uint8_t header[128]; // the file's first 128 bytes, never interpreted
    PaletteEntry palette[256];
    uint8_t* pixels; // 64,001 bytes: the picture and one spare byte
};

// Gives `picture` new pixel storage of 64,001 bytes, all 0 (null when out of memory).
void alloc_picture(Video& v, Picture& picture);
// Releases the pixel storage.
void free_picture(Picture& picture);
// Reads the PCX file `name` from the machine's disk into `picture`; with
// palette_on set, into the DAC too. A file the disk does not hold prints
// "Pcx not found!" on the console.
void load_pcx(Video& v, const char* name, Picture& picture, int16_t palette_on);
// Copies bytes 0..63,999 of the pixel storage into the frame buffer.
void copy_picture(Video& v, const Picture& picture);
// Loads the file into a temporary picture and copies it into the frame buffer.
void show_picture(Video& v, const char* name, int16_t palette_on);

// DAC entry `colour` shows `entry` from now on.
void set_palette_entry(Video& v, uint8_t colour, const PaletteEntry& entry);
// Copies DAC entry `colour` into `entry`.
void get_palette_entry(Video& v, uint8_t colour, PaletteEntry& entry);
// Sets DAC entries 0..254 from the palette buffer.
void apply_palette_buffer(Video& v);
// Writes the palette buffer to the file `name` (of the real file system: the
// game itself never calls it).
void save_palette_file(Video& v, const char* name);
// Reads the file `name` into the palette buffer (not the DAC).
void load_palette_file(Video& v, const char* name);

} // namespace cellduel
