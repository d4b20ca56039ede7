// Writing 320 x 200, 256-colour PCX pictures: the kind the game loads.
//
// The file is a standard one: a 128-byte header, the pixels run-length encoded
// scanline by scanline, then the marker byte 12 and the 768-byte palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cellduel_tools {

inline constexpr int kPcxWidth = 320;
inline constexpr int kPcxHeight = 200;
inline constexpr int kPcxPixelBytes = kPcxWidth * kPcxHeight;
inline constexpr int kPcxPaletteBytes = 768;
inline constexpr int kPcxHeaderBytes = 128;
inline constexpr uint8_t kPcxPaletteMarker = 12;

// Encodes 64,000 pixels (row by row from the top) and 256 palette entries of
// red, green, blue in 0..255 as the bytes of a PCX file.
std::vector<uint8_t> encode_pcx(const uint8_t* pixels, const uint8_t* palette_rgb);

// Writes the picture to `path`, through `path` + ".tmp" which is renamed over it
// once complete, so a failed write leaves no truncated file. Returns false with
// `error` set to the reason.
bool write_pcx(const std::string& path, const uint8_t* pixels, const uint8_t* palette_rgb,
               std::string& error);

// Widens 6-bit DAC components (0..63) to the 8-bit ones of the file, so that the
// game's loader, which divides each byte by 4, gets the same values back
// (pc::dac_to_8bit).
void dac_to_pcx_palette(const uint8_t* dac, uint8_t* palette_rgb, int bytes = kPcxPaletteBytes);

} // namespace cellduel_tools
