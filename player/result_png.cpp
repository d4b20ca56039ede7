/*
 * Turns an RGB picture into an indexed PNG in one pass over its pixels. New colours take palette
 * slots in order of appearance until the palette is full, so indices and palette grow together;
 * the PNG writer then gets both, and its result is returned.
 */
#include "result.h"

#include "png_file.h"

#include <map>

namespace cellduel::window {

bool write_rgb_png(const std::string& path, const RgbPicture& picture, std::string& error) {
    std::map<uint32_t, uint8_t> index;
    std::vector<uint8_t> palette(768, 0), pixels(picture.pixels.size());
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t c = picture.pixels[i] & 0xFFFFFF;
        auto found = index.find(c);
        if (found == index.end()) {
            if (colours.size() < 256) {
                // The slot is the count before the push below, so the map and the list agree, and
                // it stays within 0..255.
                found = index.emplace(c, static_cast<uint8_t>(colours.size())).first;
                colours.push_back(c);
            } else {
                // The nearest colour already in the palette.
                size_t best = 0;
                long best_d = -1;
                for (size_t k = 0; k < colours.size(); ++k) {
                    const long dr = long(c >> 16 & 255) - long(colours[k] >> 16 & 255);
                    const long dg = long(c >> 8 & 255) - long(colours[k] >> 8 & 255);
                    const long db = long(c & 255) - long(colours[k] & 255);
                    const long d = dr * dr + dg * dg + db * db;
                    // Strictly less, so a tie goes to the earliest slot; -1 means nothing is
                    // measured yet.
                    if (best_d < 0 || d < best_d) best = k, best_d = d;
                }
                pixels[i] = static_cast<uint8_t>(best);
                continue;
            }
        }
        pixels[i] = found->second;
    }
    for (size_t k = 0; k < colours.size(); ++k) {
        // Red, green, blue: 0x102030 becomes 16, 32, 48. Unused slots stay black.
        palette[3 * k] = static_cast<uint8_t>(colours[k] >> 16);
        palette[3 * k + 1] = static_cast<uint8_t>(colours[k] >> 8);
        palette[3 * k + 2] = static_cast<uint8_t>(colours[k]);
    }
    return pc::write_indexed_png(path, picture.width, picture.height, pixels.data(), palette.data(),
                                 error);
}

} // namespace cellduel::window
