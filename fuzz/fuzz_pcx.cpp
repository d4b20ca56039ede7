// Any bytes as a picture file on the machine's disk: load_pcx and show_picture
// must read them without touching memory outside the picture, and decode them
// as the game does.
#include "frame_buffer.h"
#include "fuzz_input.h"
#include "pictures.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kStorage = 64001;

// The file as the loader sees it: its bytes, then 255 for ever (getc's -1 in a byte).
struct Stream {
    const uint8_t* data;
    size_t size;
    size_t pos;
    uint8_t next() { return pos < size ? data[pos++] : (++pos, 255); }
};

// What the pixel storage must hold after loading: runs of (b - 192) copies of
// the next byte for b >= 192, literal bytes otherwise, until the count passes
// 64,000; nothing stored past the storage's end. Filled a run at a time.
const uint8_t* expected_pixels(const uint8_t* data, size_t size) {
    static uint8_t pixels[kStorage];
    std::memset(pixels, 0, sizeof pixels);
    Stream in{data, size, 128};
    size_t n = 0;
    do {
        uint8_t b = in.next();
        size_t count = 1;
        if (b >= 192) {
            count = b - 192u;
            b = in.next();
        }
        if (n < kStorage) std::memset(pixels + n, b, std::min(count, kStorage - n));
        n += count;
    } while (n <= 64000);
    return pixels;
}

// A palette component: the byte at `index` of the last 768, or 255 for a
// shorter file, shifted right by two as a signed int (-1 stays -1).
uint8_t expected_component(const uint8_t* data, size_t size, size_t index) {
    return size >= 768 ? static_cast<uint8_t>(data[size - 768 + index] >> 2) : 255;
}

// The DAC holds the file's palette.
void check_dac(const cellduel::Video& v, const uint8_t* data, size_t size) {
    const uint8_t* dac = v.pc.dac;
    for (size_t i = 0; i < 768; ++i) FUZZ_CHECK(dac[i] == expected_component(data, size, i));
}

} // namespace

// Each input is read one way, chosen by its length, so that a run costs one
// load: into a picture (header, pixels and palette checked), into a picture
// without pixel storage (out of memory: the file is still read to its
// palette), or onto the frame buffer by show_picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto video = std::make_unique<cellduel::Video>();
    cellduel::Video& v = *video;
    cellduel::create_frame_buffer(v);
    pc::DiskFile file;
    file.name = "fuzz.pcx";
    file.found = true;
    file.bytes.assign(data, data + size);
    v.pc.disk = pc::disk_of({std::move(file)});

    switch (size % 3) {
    case 0: {
        cellduel::Picture picture;
        cellduel::alloc_picture(v, picture);
        FUZZ_CHECK(picture.pixels != nullptr);
        cellduel::load_pcx(v, "fuzz.pcx", picture, 1);
        for (size_t i = 0; i < 128; ++i)
            FUZZ_CHECK(picture.header[i] == (i < size ? data[i] : 255));
        FUZZ_CHECK(std::memcmp(picture.pixels, expected_pixels(data, size), kStorage) == 0);
        for (size_t i = 0; i < 256; ++i) {
            const cellduel::PaletteEntry& entry = picture.palette[i];
            FUZZ_CHECK(entry.red == expected_component(data, size, 3 * i));
            FUZZ_CHECK(entry.green == expected_component(data, size, 3 * i + 1));
            FUZZ_CHECK(entry.blue == expected_component(data, size, 3 * i + 2));
        }
        check_dac(v, data, size);
        cellduel::free_picture(picture);
        break;
    }
    case 1: {
        cellduel::Picture bare;
        bare.pixels = nullptr;
        cellduel::load_pcx(v, "fuzz.pcx", bare, 1);
        check_dac(v, data, size);
        break;
    }
    default:
        // show_picture fills the frame buffer but for its spare byte.
        v.frame_buffer[64000] = 0x5A;
        cellduel::show_picture(v, "fuzz.pcx", 1);
        FUZZ_CHECK(std::memcmp(v.frame_buffer, expected_pixels(data, size), pc::kScreenBytes) == 0);
        FUZZ_CHECK(v.frame_buffer[64000] == 0x5A);
        check_dac(v, data, size);
        break;
    }
    return 0;
}
