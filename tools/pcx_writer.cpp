#include "pcx_writer.h"
#include "machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cellduel_tools {
namespace {

// The longest run one packet can hold: the count lives in the low six bits.
constexpr int kMaxRun = 63;

void put_word(std::vector<uint8_t>& out, size_t offset, uint16_t value) {
    out[offset] = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void encode_header(std::vector<uint8_t>& out, const uint8_t* palette_rgb) {
    out.assign(kPcxHeaderBytes, 0);
    out[0] = 10;                       // manufacturer
    out[1] = 5;                        // version: 256-colour palette at the end
    out[2] = 1;                        // run-length encoding
    out[3] = 8;                        // bits per pixel and plane
    put_word(out, 4, 0);               // xmin
    put_word(out, 6, 0);               // ymin
    put_word(out, 8, kPcxWidth - 1);   // xmax
    put_word(out, 10, kPcxHeight - 1); // ymax
    put_word(out, 12, 72);             // horizontal resolution (dpi)
    put_word(out, 14, 72);             // vertical resolution (dpi)
    // The 16-colour header palette: the first 16 entries, for readers that want one.
    std::memcpy(out.data() + 16, palette_rgb, 48);
    out[65] = 1;                  // planes
    put_word(out, 66, kPcxWidth); // bytes per line
    put_word(out, 68, 1);         // palette info: colour
}

// Runs never cross the end of a scanline, as the format asks.
void encode_scanline(std::vector<uint8_t>& out, const uint8_t* row) {
    int x = 0;
    while (x < kPcxWidth) {
        const uint8_t value = row[x];
        int run = 1;
        while (x + run < kPcxWidth && run < kMaxRun && row[x + run] == value) ++run;
        // A lone byte below 0xC0 stands for itself; anything else needs a packet,
        // since a byte of 0xC0 or above would be read as a run marker.
        if (run == 1 && value < 0xC0) {
            out.push_back(value);
        } else {
            out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(value);
        }
        x += run;
    }
}

} // namespace

std::vector<uint8_t> encode_pcx(const uint8_t* pixels, const uint8_t* palette_rgb) {
    std::vector<uint8_t> out;
    out.reserve(kPcxHeaderBytes + kPcxPixelBytes + 1 + kPcxPaletteBytes);
    encode_header(out, palette_rgb);
    for (int y = 0; y < kPcxHeight; ++y) encode_scanline(out, pixels + y * kPcxWidth);
    out.push_back(kPcxPaletteMarker);
    out.insert(out.end(), palette_rgb, palette_rgb + kPcxPaletteBytes);
    return out;
}

bool write_pcx(const std::string& path, const uint8_t* pixels, const uint8_t* palette_rgb,
               std::string& error) {
    const std::vector<uint8_t> bytes = encode_pcx(pixels, palette_rgb);
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok) error = std::strerror(errno);
    if (ok && std::fflush(file) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

void dac_to_pcx_palette(const uint8_t* dac, uint8_t* palette_rgb, int bytes) {
    for (int i = 0; i < bytes; ++i) palette_rgb[i] = pc::dac_to_8bit(dac[i]);
}

} // namespace cellduel_tools
