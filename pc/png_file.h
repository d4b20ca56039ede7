// Writing indexed pictures as PNG files, safely: the picture goes to a
// temporary file beside the target, which is renamed over it only once every
// byte has been written, so a failed write never leaves a truncated file.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Writes a `width` x `height` 8-bit indexed PNG. `palette_rgb` holds 256 entries of
// red, green, blue in 0..255. Returns false with `error` set to the reason.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* palette_rgb, std::string& error);

// The same, but never replaces an existing file (for numbered screenshots).
bool write_indexed_png_new(const std::string& path, int width, int height, const uint8_t* pixels,
                           const uint8_t* palette_rgb, std::string& error);

// Converts the DAC's 6-bit components to the 8-bit ones of a picture file (dac_to_8bit).
void dac_to_rgb(const uint8_t* dac, uint8_t* palette_rgb);

} // namespace pc
