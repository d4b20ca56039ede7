/*
 * Writes a masked copy of the screen as a PNG, probing numbered names upward from a counter the
 * caller keeps between calls.
 */
#include "screenshot.h"

#include "machine.h"
#include "png_file.h"

#include <cstdio>
#include <sys/stat.h>

namespace pc {

// With `next` at 7 and 0007 taken, this saves 0008 and leaves 9; after a failed write `next` stays
// on the failed number.
bool save_screenshot_file(const uint8_t* screen, const uint8_t* dac, uint8_t mask, int& next,
                          std::string& name) {
    uint8_t pixels[kScreenBytes];
    for (int i = 0; i < kScreenBytes; ++i) pixels[i] = screen[i] & mask;
    uint8_t palette[kDacBytes];
    dac_to_rgb(dac, palette);
    for (; next < 1000000; ++next) {
        char file[32];
        std::snprintf(file, sizeof file, "cellduel-%04d.png", next);
        struct stat info;
        if (::lstat(file, &info) == 0) continue; // taken, by a file or a dangling link
        std::string error;
        if (write_indexed_png_new(file, kScreenWidth, kScreenHeight, pixels, palette, error)) {
            std::fprintf(stderr, "cellduel: saved %s\n", file);
            name = file;
            ++next;
            return true;
        }
        // A name present now means a lost race, so the next is tried; otherwise the error would
        // likely recur under every name.
        if (::lstat(file, &info) == 0) continue; // someone else took it meanwhile
        std::fprintf(stderr, "cellduel: cannot save %s: %s\n", file, error.c_str());
        return false;
    }
    std::fprintf(stderr, "cellduel: no free screenshot name left\n");
    return false;
}

} // namespace pc
