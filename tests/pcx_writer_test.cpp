/*
 * Checks a PCX encoder for 320 by 200 pictures of 256 colours: its header bytes, its run-length
 * packets and the file it leaves on disk. Pictures are encoded in memory, unpacked by the strict
 * decoder below and compared pixel for pixel, while exact file sizes catch packets that are
 * correct but wasteful. Everything rests on one layout: a 128-byte header, 200 separately packed
 * lines, a marker byte of 12 and 768 palette bytes. The disk test takes the in-memory encoding as
 * the expected file contents.
 */
#include "temp_dir.h"

#include "pcx_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cellduel {
namespace {

using cellduel_tools::encode_pcx;
using testing::TempDir;

// The factor 7 is odd, so any 256 neighbouring bytes stay distinct after wrapping, and a palette
// shifted by a byte or with swapped components shows up. Bytes 0, 1 and 37 are 3, 10 and 6.
std::vector<uint8_t> test_palette() {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7 + 3);
    return palette;
}

// Low byte first. The + binds tighter than <<, and << tighter than |, so 319, stored as 0x3F 0x01,
// reads as 63 | 256.
int word_at(const std::vector<uint8_t>& bytes, int offset) {
    return bytes[offset] | bytes[offset + 1] << 8;
}

// Decodes the image data the strict way, scanline by scanline: every packet must
// stay inside its line, every line must come out at exactly 320 bytes, and the
// marker and palette must follow at once. Returns "" or what is wrong.
std::string decode_strictly(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels) {
    pixels.clear();
    size_t at = 128;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320;) {
            // Two bytes must be left, so the value read after a run marker needs no check of its
            // own. A valid file passes even at its last pixel, because the marker and palette
            // still follow.
            if (at + 1 >= file.size()) return "image data ends early";
            const uint8_t b = file[at++];
            int count = 1;
            uint8_t value = b;
            if (b >= 0xC0) {
                count = b - 0xC0;
                value = file[at++];
            }
            if (count == 0) return "empty run in row " + std::to_string(y);
            // Tested before the pixels are stored: at x = 315 the longest run allowed is 5. A file
            // that passes every row therefore yields exactly 64,000 pixels.
            if (x + count > 320) return "run crosses the end of row " + std::to_string(y);
            pixels.insert(pixels.end(), count, value);
            x += count;
        }
    }
    // The size is compared first; once it matches, the marker read below lies 769 bytes before the
    // end and inside the file.
    if (at + 1 + 768 != file.size()) return "image data and palette do not fill the file";
    if (file[at] != 12) return "no palette marker";
    return "";
}

TEST(PcxWriter, HeaderDescribesA320By200PictureOf256Colours) {
    const std::vector<uint8_t> pixels(64000, 0), palette = test_palette();
    const std::vector<uint8_t> file = encode_pcx(pixels.data(), palette.data());
    // Fatal, because the checks below index the header up to byte 127.
    ASSERT_GE(file.size(), 128u);
    struct Field {
        const char* name;
        int offset;
        bool word;
        int value;
    };
    const Field fields[] = {
        {"manufacturer", 0, false, 10}, {"version", 1, false, 5},
        {"encoding", 2, false, 1},      {"bits per pixel", 3, false, 8},
        {"xmin", 4, true, 0},           {"ymin", 6, true, 0},
        {"xmax", 8, true, 319},         {"ymax", 10, true, 199},
        {"planes", 65, false, 1},       {"bytes per line", 66, true, 320},
        {"palette info", 68, true, 1},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.word ? word_at(file, f.offset) : file[f.offset], f.value) << f.name;
    EXPECT_GT(word_at(file, 12), 0) << "horizontal resolution";
    EXPECT_GT(word_at(file, 14), 0) << "vertical resolution";
    for (int i = 74; i < 128; ++i) EXPECT_EQ(file[i], 0) << "filler byte " << i;
}

TEST(PcxWriter, PicturesRoundTripLineByLine) {
    struct Case {
        const char* what;
        uint8_t (*pixel)(int x, int y);
    };
    // A packet holds at most 63 pixels, so widths 62 to 65 straddle the limit: 64 splits into 63
    // and 1, and in the band of value 3 * 0x41 = 0xC3 even that single pixel needs a packet. In
    // the carry-over case row 0 ends in 7 and row 1 starts with 7, which must not merge into one
    // run.
    const Case cases[] = {
        {"all black", [](int, int) -> uint8_t { return 0; }},
        {"all 255", [](int, int) -> uint8_t { return 255; }},
        {"every value, none repeated", [](int x, int y) { return static_cast<uint8_t>(x + y); }},
        {"run markers as single pixels",
         [](int x, int) { return static_cast<uint8_t>(x % 2 ? 0xC0 : 0x3F); }},
        {"runs of 62 to 65",
         [](int x, int y) { return static_cast<uint8_t>(x / (62 + y % 4) * 0x41); }},
        {"a run that ends on the last column",
         [](int x, int) -> uint8_t { return x < 257 ? 9 : 200; }},
        {"a value that carries over a row's end",
         [](int x, int y) -> uint8_t { return (x > 300) == (y % 2 == 0) ? 7 : 1; }},
        {"noise",
         [](int x, int y) {
             // Unsigned arithmetic wraps, so the noise is the same on each run. Multiples of 3
             // become 0xFF, which can never stand as a lone byte.
             uint32_t h = static_cast<uint32_t>(y * 320 + x) * 2654435761u;
             h ^= h >> 15;
             return static_cast<uint8_t>(h % 3 == 0 ? 0xFF : h >> 24);
         }},
    };
    const std::vector<uint8_t> palette = test_palette();
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(64000);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = c.pixel(x, y);
        const std::vector<uint8_t> file = encode_pcx(pixels.data(), palette.data());
        std::vector<uint8_t> decoded;
        EXPECT_EQ(decode_strictly(file, decoded), "") << c.what;
        EXPECT_EQ(decoded, pixels) << c.what;
        EXPECT_TRUE(std::equal(palette.begin(), palette.end(), file.end() - 768)) << c.what;
    }
}

TEST(PcxWriter, RunsAreAsLongAsThePacketAllows) {
    // A black line is five runs of 63 and one of 5: six packets of two bytes.
    const std::vector<uint8_t> palette = test_palette();
    const std::vector<uint8_t> black(64000, 0);
    EXPECT_EQ(encode_pcx(black.data(), palette.data()).size(), 128u + 200 * 12 + 1 + 768);
    // Lone bytes below 0xC0 stand for themselves; lone 0xC0 takes a packet.
    std::vector<uint8_t> alternating(64000);
    // A row has 160 pairs, each 2 bytes for 0xC0 and 1 for 0xBF: 480 bytes, and 96,897 for the
    // whole file.
    for (int i = 0; i < 64000; ++i) alternating[i] = static_cast<uint8_t>(i % 2 ? 0xBF : 0xC0);
    EXPECT_EQ(encode_pcx(alternating.data(), palette.data()).size(), 128u + 200 * 480 + 1 + 768);
}

TEST(PcxWriter, DacComponentsSurviveTheLoadersDivisionByFour) {
    std::vector<uint8_t> dac(64), file(64);
    for (int v = 0; v < 64; ++v) dac[v] = static_cast<uint8_t>(v);
    cellduel_tools::dac_to_pcx_palette(dac.data(), file.data(), 64);
    // Both 252 and 255 give 63 here, so this loop alone would accept a plain multiplication by 4;
    // the check of entry 63 below demands full 255.
    for (int v = 0; v < 64; ++v) EXPECT_EQ(file[v] / 4, v) << v;
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[63], 255);
}

TEST(PcxWriter, WritesThroughATemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("picture.pcx");
    std::vector<uint8_t> pixels(64000, 3);
    const std::vector<uint8_t> palette = test_palette();
    std::string error;
    TempDir::write(path, {1, 2, 3}); // an older file is replaced whole
    ASSERT_TRUE(cellduel_tools::write_pcx(path, pixels.data(), palette.data(), error)) << error;
    EXPECT_EQ(TempDir::read(path), encode_pcx(pixels.data(), palette.data()));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The parent directory does not exist, and the failed write must leave neither a target nor a
    // temporary file.
    const std::string nowhere = dir.file("missing/picture.pcx");
    EXPECT_FALSE(cellduel_tools::write_pcx(nowhere, pixels.data(), palette.data(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_FALSE(std::filesystem::exists(nowhere + ".tmp"));

    // A target that cannot be replaced: the finished temporary file goes too.
    const std::string taken = dir.file("taken");
    std::filesystem::create_directory(taken);
    // With an entry inside, the directory can be neither renamed over by a file nor removed as an
    // empty one.
    std::filesystem::create_directory(taken + "/inside");
    // The text of the previous failure is still in here and would satisfy the check below.
    error.clear();
    EXPECT_FALSE(cellduel_tools::write_pcx(taken, pixels.data(), palette.data(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(taken + ".tmp"));
}

} // namespace
} // namespace cellduel
