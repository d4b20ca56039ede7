#include "pictures.h"

#include "files.h"
#include "frame_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cellduel {
namespace {

constexpr int kPictureBytes = 64001;

void report(const char* name, const std::string& reason) {
    std::fprintf(stderr, "cellduel: %s: %s\n", name, reason.c_str());
}

// A file of the disk as getc reads it: every byte read at or past the end is
// 255 (getc's -1 stored in a byte), and the position stays at the end.
struct DiskStream {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    int getc() { return pos < bytes.size() ? bytes[pos++] : -1; }
    // fseek(file, offset, SEEK_END) with a negative offset: a position before
    // the start fails and leaves the position where it was.
    void seek_from_end(size_t back) {
        if (back <= bytes.size()) pos = bytes.size() - back;
    }
};

} // namespace

void alloc_picture(Video& v, Picture& picture) {
    picture.pixels = new (std::nothrow) uint8_t[kPictureBytes]();
    if (!picture.pixels) pc::console_write(v.pc, "\ncouldn't allocate screen buffer");
}

void free_picture(Picture& picture) {
    delete[] picture.pixels;
    picture.pixels = nullptr;
}

void load_pcx(Video& v, const char* name, Picture& picture, int16_t palette_on) {
    // The runner has read the disk and reported what it could not read.
    const pc::DiskFile* found = v.pc.disk ? v.pc.disk->find(name) : nullptr;
    if (!found || !found->found) {
        pc::console_write(v.pc, "Pcx not found!");
        return;
    }
    DiskStream file{found->bytes};
    // Every byte read at or past the end is 255 (getc's -1 stored in a byte).
    for (uint8_t& byte : picture.header) byte = static_cast<uint8_t>(file.getc());

    // One continuous stream of packets, regardless of rows, until a packet
    // takes the count above 64,000. A standard file ends its data at exactly
    // 64,000, so one more packet is read: the palette marker 12 lands in the
    // spare byte. Run bytes beyond the storage are counted but not stored.
    int32_t n = 0;
    uint8_t* pixels = picture.pixels;
    do {
        auto b = static_cast<uint8_t>(file.getc());
        if (b >= 192) {
            auto value = static_cast<uint8_t>(file.getc());
            for (int i = b - 192; i > 0; --i, ++n)
                if (pixels && n < kPictureBytes) pixels[n] = value;
        } else {
            if (pixels && n < kPictureBytes) pixels[n] = b;
            ++n;
        }
    } while (n <= 64000);

    // The palette is the last 768 bytes. In a file shorter than that the seek
    // fails and every component is read past the end: -1 shifted stays -1, 255.
    file.seek_from_end(768);
    for (PaletteEntry& entry : picture.palette) {
        entry.red = static_cast<uint8_t>(file.getc() >> 2);
        entry.green = static_cast<uint8_t>(file.getc() >> 2);
        entry.blue = static_cast<uint8_t>(file.getc() >> 2);
    }

    if (palette_on)
        for (int i = 0; i < 256; ++i)
            set_palette_entry(v, static_cast<uint8_t>(i), picture.palette[i]);
}

void copy_picture(Video& v, const Picture& picture) {
    if (picture.pixels) std::memcpy(v.frame_buffer, picture.pixels, pc::kScreenBytes);
}

void show_picture(Video& v, const char* name, int16_t palette_on) {
    Picture picture;
    alloc_picture(v, picture);
    load_pcx(v, name, picture, palette_on);
    copy_picture(v, picture); // also when the file could not be opened
    free_picture(picture);
}

void set_palette_entry(Video& v, uint8_t colour, const PaletteEntry& entry) {
    pc::port_out(v.pc, 0x3C6, 0xFF);
    pc::port_out(v.pc, 0x3C8, colour);
    pc::port_out(v.pc, 0x3C9, entry.red);
    pc::port_out(v.pc, 0x3C9, entry.green);
    pc::port_out(v.pc, 0x3C9, entry.blue);
}

void get_palette_entry(Video& v, uint8_t colour, PaletteEntry& entry) {
    pc::port_out(v.pc, 0x3C6, 0xFF);
    pc::port_out(v.pc, 0x3C7, colour);
    entry.red = pc::port_in(v.pc, 0x3C9);
    entry.green = pc::port_in(v.pc, 0x3C9);
    entry.blue = pc::port_in(v.pc, 0x3C9);
}

void apply_palette_buffer(Video& v) {
    for (int i = 0; i < 255; ++i)
        set_palette_entry(v, static_cast<uint8_t>(i), v.palette_buffer[i]);
}

void save_palette_file(Video& v, const char* name) {
    std::FILE* file = std::fopen(name, "wb");
    if (!file) {
        int error = errno;
        pc::console_write(v.pc, "PAL not found!");
        report(name, std::strerror(error));
        return;
    }
    bool written = std::fwrite(v.palette_buffer, sizeof v.palette_buffer, 1, file) == 1;
    int error = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) report(name, std::strerror(error ? error : EIO));
}

void load_palette_file(Video& v, const char* name) {
    // The one reader's checks: a pipe, a device or a directory is refused like
    // a missing file (reading a pipe that nobody writes would wait for ever).
    constexpr size_t kMostPalette = size_t{16} << 20;
    std::string bytes, reason;
    if (!pc::read_file(name, "palette file", kMostPalette, bytes, reason)) {
        pc::console_write(v.pc, "PAL not found!");
        report(name, reason);
        return;
    }
    // A short file replaces only as many leading bytes as it has.
    std::memcpy(v.palette_buffer, bytes.data(), std::min(bytes.size(), sizeof v.palette_buffer));
}

} // namespace cellduel
