/*
 * Exercises the picture loader on a simulated machine: a test puts a hand-built file on the
 * machine's disk, loads or shows it, then looks at the pixels, header, palette, DAC, frame buffer
 * or console text. The loader is looser than a line-by-line reader: it decodes one stream across
 * row ends into 64,000 pixels and one spare byte, and reads 255 past the end of the file. The
 * palette comes from the file's last 768 bytes, wherever decoding stopped. The final test covers
 * the reading of real files into such a disk.
 */
#include "fixture.h"
#include "temp_dir.h"

#include "pcx_writer.h"
#include "pictures.h"

#include <sys/stat.h>

namespace cellduel {
namespace {

using testing::TempDir;

class PicturesTest : public testing::MachineTest {
  protected:
    // The base set-up comes first, since the calls after it work on game and machine. If the
    // assertion fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        MachineTest::SetUp();
        alloc_picture(game, picture);
        ASSERT_NE(picture.pixels, nullptr);
        pc::set_video_mode(machine, 3); // console text to the text screen
    }
    void TearDown() override { free_picture(picture); }
    // A file of a 128-byte header, `data` and a palette whose byte i is i % 256.
    std::string file_with(const std::vector<uint8_t>& data, bool with_palette = true) {
        std::vector<uint8_t> bytes;
        bytes.reserve(128 + data.size() + 768);
        bytes.assign(128, 0x11);
        bytes.insert(bytes.end(), data.begin(), data.end());
        if (with_palette)
            for (int i = 0; i < 768; ++i) bytes.push_back(static_cast<uint8_t>(i));
        // The name is the same for each file built, so a test loads it before building the next
        // one.
        put("pic.pcx", bytes);
        return "pic.pcx";
    }
    // The machine's disk holds `bytes` as the file `name`.
    void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        pc::DiskFile file;
        file.name = name;
        file.found = true;
        file.bytes = bytes;
        // The whole disk is replaced, not added to: a file put earlier is gone.
        machine.disk = pc::disk_of({file});
    }
    // Image data of `count` pixels of value v, in runs of 63.
    static void append_runs(std::vector<uint8_t>& data, int count, uint8_t v) {
        // 64,000 pixels become 1,015 runs of 63 and one of 55. The count then drops below zero and
        // ends the loop; a count of 0 appends nothing.
        for (; count > 0; count -= 63) {
            data.push_back(static_cast<uint8_t>(192 + std::min(count, 63)));
            data.push_back(v);
        }
    }

    TempDir dir;
    Picture picture{};
};

TEST_F(PicturesTest, StandardFileRoundTripsThroughOurWriter) {
    std::vector<uint8_t> pixels(64000), palette(768);
    // The * binds tighter than ^, so this is the row XOR three times the column: pixel 321 is 1 ^
    // 3 = 2. Neighbours in a row always differ.
    for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>((i / 320) ^ (i % 320) * 3);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(255 - i % 256);
    put("a.pcx", cellduel_tools::encode_pcx(pixels.data(), palette.data()));

    load_pcx(game, "a.pcx", picture, 1);
    EXPECT_EQ(std::memcmp(picture.pixels, pixels.data(), 64000), 0);
    EXPECT_EQ(picture.pixels[64000], 12); // the palette marker lands in the spare byte
    EXPECT_EQ(picture.header[0], 10);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(machine.dac[i], palette[i] >> 2) << i;

    // The loaded picture has 12 at this index, so a surviving 99 shows that exactly 64,000 bytes
    // are copied to the frame buffer.
    frame_buffer[64000] = 99;
    show_picture(game, "a.pcx", 0);
    EXPECT_EQ(std::memcmp(frame_buffer, pixels.data(), 64000), 0);
    EXPECT_EQ(frame_buffer[64000], 99);
}

TEST_F(PicturesTest, PaletteBytesAreShiftedAndPaletteOffLeavesTheDac) {
    std::vector<uint8_t> data;
    // One pixel more than the screen fills the spare byte as well, so decoding ends inside the
    // image data and takes no palette byte.
    append_runs(data, 64001, 7);
    load_pcx(game, file_with(data).c_str(), picture, 0);
    struct Case {
        int byte, value;
    };
    // The palette byte at index i holds i, so 252 becomes 252 >> 2 = 63 and 3 becomes 0. The
    // picture's own palette is shifted even when the DAC is left alone.
    for (Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{252, 63}, Case{255, 63}})
        EXPECT_EQ(reinterpret_cast<uint8_t*>(picture.palette)[c.byte], c.value) << c.byte;
    for (int i = 0; i < 768; ++i) ASSERT_EQ(machine.dac[i], 0);
}

TEST_F(PicturesTest, DecodingQuirks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int index;
        int value;
    };
    std::vector<uint8_t> marker = {192, 77, 5}; // 192 stores nothing but eats the 77
    // The 5 takes pixel 0, so these land on 1 to 64,000 and fill the storage.
    append_runs(marker, 64000, 8);
    std::vector<uint8_t> exact;
    append_runs(exact, 64000, 9);
    exact.push_back(42); // one more packet after exactly 64,000
    exact.push_back(43);
    std::vector<uint8_t> past;
    // The next run would cover 63,990 to 64,052, of which only the first 11 bytes, up to index
    // 64,000, have a place.
    append_runs(past, 63990, 1);
    past.push_back(255); // crosses the end: 63 bytes, the last ones outside the storage
    past.push_back(6);
    past.push_back(50); // never read
    const Case cases[] = {
        {"marker 192", marker, 0, 5},
        {"marker 192 next", marker, 1, 8},
        {"run ends at 64,000", exact, 64000, 42},
        {"run ends at 64,000, last pixel", exact, 63999, 9},
        {"run crossing the end", past, 64000, 6},
    };
    for (const Case& c : cases) {
        load_pcx(game, file_with(c.data).c_str(), picture, 0);
        EXPECT_EQ(picture.pixels[c.index], c.value) << c.what;
    }
}

TEST_F(PicturesTest, ReadingPastTheEndGives255) {
    std::vector<uint8_t> data = {3, 3};
    load_pcx(game, file_with(data, false).c_str(), picture,
             1); // truncated, and shorter than 768 bytes
    EXPECT_EQ(picture.pixels[0], 3);
    // A 255 read past the end is itself a marker for a run of 63, and its value is the next 255,
    // so the rest of the picture fills with 255.
    EXPECT_EQ(picture.pixels[2], 255);
    EXPECT_EQ(picture.pixels[64000], 255);
    // Here the DAC gets 255 itself, not the 63 that a 255 stored in a file's palette becomes.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(machine.dac[i], 255) << i;

    std::vector<uint8_t> header_only(50, 1); // not even a full header
    put("tiny.pcx", header_only);
    load_pcx(game, "tiny.pcx", picture, 0);
    EXPECT_EQ(picture.header[49], 1);
    EXPECT_EQ(picture.header[50], 255);
    EXPECT_EQ(picture.pixels[0], 255);
}

TEST_F(PicturesTest, LongImageDataStopsAfterThePacketPast64000) {
    std::vector<uint8_t> data;
    append_runs(data, 64001, 4);
    // Were the palette taken from where decoding stops, it would consist of these bytes and the
    // DAC would hold 60 >> 2 = 15 instead of 63.
    for (int i = 0; i < 5000; ++i) data.push_back(60);
    load_pcx(game, file_with(data).c_str(), picture, 1);
    EXPECT_EQ(picture.pixels[64000], 4);
    EXPECT_EQ(machine.dac[767], 255 >> 2); // the palette is still the last 768 bytes
}

TEST_F(PicturesTest, MissingFileIsReportedAndTheBlankStorageCopied) {
    // Filled with 9 beforehand, so the zeros counted at the end can only come from the copy.
    std::memset(frame_buffer, 9, 64000);
    // On VGA, port 0x3C8 selects the DAC entry and 0x3C9 writes its components, red first. The 33
    // must outlast all three failed loads.
    pc::port_out(machine, 0x3C8, 0);
    pc::port_out(machine, 0x3C9, 33);
    ::mkdir(dir.file("dir").c_str(), 0700);
    machine.disk = pc::read_disk({"vask2.pcx", "dir"}, dir.path());
    show_picture(game, "vask2.pcx", 1);
    show_picture(game, "dir", 1);   // a file the disk does not hold
    show_picture(game, "other", 1); // and no file of that name at all
    EXPECT_EQ(pc::take_console_output(machine), "Pcx not found!Pcx not found!Pcx not found!");
    EXPECT_EQ(machine.dac[0], 33);
    EXPECT_EQ(count_value(0), 64000);
}

TEST(DiskTest, FilesAreReadOnceWithTheirReasonsAndCrcs) {
    TempDir dir;
    TempDir::write(dir.file("a.pcx"), {1, 2, 3});
    ::mkdir(dir.file("d.pcx").c_str(), 0700);
    ::mkfifo(dir.file("p.pcx").c_str(), 0600); // nobody writes it: reading must not wait
    auto disk = pc::read_disk({"a.pcx", "d.pcx", "p.pcx", "m.pcx"}, dir.path());
    const struct {
        const char* name;
        bool found;
        const char* reason;
    } expected[] = {{"a.pcx", true, ""},
                    {"d.pcx", false, "Is a directory"},
                    {"p.pcx", false, "not a regular file"},
                    {"m.pcx", false, "No such file or directory"}};
    for (const auto& e : expected) {
        // A listed name has an entry even when it could not be read, with the reason in it; null
        // is the answer for a name that was never listed.
        const pc::DiskFile* file = disk->find(e.name);
        ASSERT_NE(file, nullptr) << e.name;
        EXPECT_EQ(file->found, e.found) << e.name;
        EXPECT_EQ(file->reason, e.reason) << e.name;
        EXPECT_EQ(file->path, dir.file(e.name));
    }
    EXPECT_EQ(disk->find("a.pcx")->crc, 0x55bc801du); // CRC-32 of 1, 2, 3
    EXPECT_EQ(disk->find("x.pcx"), nullptr);
}

} // namespace
} // namespace cellduel
