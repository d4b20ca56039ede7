/*
 * Follows palette entries between files, the game's buffer and the machine's DAC. Loading fills
 * only the buffer, applying copies it to the DAC, and saving writes the buffer out, so the tests
 * check these steps apart. A file holds 765 bytes, three for each of the colours 0 to 254; colour
 * 255 is in no file and must keep its value. The last test sets up the game's own colours and then
 * cycles them step by step.
 */
#include "fixture.h"
#include "temp_dir.h"

#include "game_palette.h"
#include "pictures.h"

#include <sys/stat.h>

namespace cellduel {

// So that a failed comparison prints the entry.
void PrintTo(const PaletteEntry& e, std::ostream* out) {
    *out << "(" << int(e.red) << ", " << int(e.green) << ", " << int(e.blue) << ")";
}

namespace {

using testing::TempDir;

// Starts each test with a black buffer, so whatever is found there later was put there by the
// test.
class PaletteTest : public testing::MachineTest {
  protected:
    void SetUp() override {
        // The base comes first, since it prepares the game whose buffer is cleared next.
        MachineTest::SetUp();
        for (PaletteEntry& e : game.palette_buffer) e = {0, 0, 0};
    }
    // Reads the DAC memory directly and not through the ports, so it can check the port functions
    // independently. Colour 77 is at bytes 231 to 233.
    PaletteEntry dac(int colour) {
        const uint8_t* d = machine.dac + 3 * colour;
        return {d[0], d[1], d[2]};
    }
};

TEST_F(PaletteTest, EntriesGoThroughThePortsUnchanged) {
    // The last entry exceeds the 6 bits a VGA channel has, and must come back without being
    // masked.
    for (PaletteEntry e :
         {PaletteEntry{1, 2, 3}, PaletteEntry{63, 0, 63}, PaletteEntry{200, 64, 255}}) {
        set_palette_entry(game, 77, e);
        PaletteEntry back{};
        get_palette_entry(game, 77, back);
        EXPECT_EQ(back, e);
        EXPECT_EQ(dac(77), e);
    }
    set_palette_entry(game, 255, {9, 9, 9}); // the index is set again for every access
    set_palette_entry(game, 0, {4, 5, 6});
    EXPECT_EQ(dac(0), (PaletteEntry{4, 5, 6}));
    EXPECT_EQ(dac(255), (PaletteEntry{9, 9, 9}));
    // Port 0x3C6 is the VGA pixel mask; 0xFF lets all bits of a colour number through.
    EXPECT_EQ(pc::port_in(machine, 0x3C6), 0xFF);
}

TEST_F(PaletteTest, FilesRoundTripAndApplyLeavesEntry255) {
    TempDir dir;
    save_palette_file(game, dir.file("zero.pal").c_str()); // before any load: 765 zeros
    EXPECT_EQ(TempDir::read(dir.file("zero.pal")), std::vector<uint8_t>(765, 0));

    std::vector<uint8_t> bytes(765);
    // Neighbouring entries differ, so a shift by one byte shows: colour 10 is 30, 31, 32 and
    // colour 21 is 63, 0, 1.
    for (int i = 0; i < 765; ++i) bytes[i] = static_cast<uint8_t>(i % 64);
    TempDir::write(dir.file("in.pal"), bytes);
    load_palette_file(game, dir.file("in.pal").c_str());
    EXPECT_EQ(dac(10), (PaletteEntry{0, 0, 0})); // loading leaves the DAC alone
    // A marker that apply_palette_buffer must not overwrite.
    set_palette_entry(game, 255, {7, 7, 7});
    apply_palette_buffer(game);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(dac(i), (PaletteEntry{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]})) << i;
    EXPECT_EQ(dac(255), (PaletteEntry{7, 7, 7}));
    save_palette_file(game, dir.file("out.pal").c_str());
    EXPECT_EQ(TempDir::read(dir.file("out.pal")), bytes);
}

TEST_F(PaletteTest, ShortAndLongFiles) {
    TempDir dir;
    for (PaletteEntry& e : game.palette_buffer) e = {1, 1, 1};
    // Four bytes fill one entry and the red of the next. The rest of the buffer keeps its ones.
    TempDir::write(dir.file("short.pal"), {9, 8, 7, 6});
    load_palette_file(game, dir.file("short.pal").c_str());
    EXPECT_EQ(game.palette_buffer[0], (PaletteEntry{9, 8, 7}));
    EXPECT_EQ(game.palette_buffer[1], (PaletteEntry{6, 1, 1}));
    EXPECT_EQ(game.palette_buffer[254], (PaletteEntry{1, 1, 1}));

    std::vector<uint8_t> long_file(800, 5);
    // Byte 764 is the blue of colour 254, the last one that counts. The 35 bytes after it are
    // ignored.
    long_file[764] = 33;
    TempDir::write(dir.file("long.pal"), long_file);
    load_palette_file(game, dir.file("long.pal").c_str());
    EXPECT_EQ(game.palette_buffer[254], (PaletteEntry{5, 5, 33}));
}

TEST_F(PaletteTest, MissingOrUnwritableFilesSayPalNotFound) {
    TempDir dir;
    // Text mode, because take_console_output returns only what was written there.
    pc::set_video_mode(machine, 3);
    for (PaletteEntry& e : game.palette_buffer) e = {2, 2, 2};
    ::testing::internal::CaptureStderr();
    load_palette_file(game, dir.file("missing.pal").c_str());
    save_palette_file(game, dir.file("no/such/dir.pal").c_str());
    load_palette_file(game, dir.path().c_str()); // a directory is no palette file
    EXPECT_EQ(pc::take_console_output(machine), "PAL not found!PAL not found!PAL not found!");
    // The player sees the short message on the console, while the system's reason goes to stderr
    // with the file name.
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("missing.pal: No such file or directory"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Is a directory"), std::string::npos) << errors;
    EXPECT_EQ(game.palette_buffer[100], (PaletteEntry{2, 2, 2}));
}

TEST_F(PaletteTest, FailedWriteIsReportedNotTakenForSuccess) {
    struct stat info;
    // This device opens normally but fails each write for lack of space. With buffered output such
    // an error may show only at the flush or close, so those results matter too.
    if (::stat("/dev/full", &info) != 0) GTEST_SKIP() << "no /dev/full";
    ::testing::internal::CaptureStderr();
    save_palette_file(game, "/dev/full");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("/dev/full: No space left on device"),
              std::string::npos);
}

TEST_F(PaletteTest, GamePaletteSetUp) {
    // Colours 116 and 255 lie outside what the set-up writes, and serve as markers for that.
    set_palette_entry(game, 116, {11, 12, 13});
    set_palette_entry(game, 255, {21, 22, 23});
    game.game_palette[1] = {0, 63, 5};
    game.game_palette[2] = {63, 0, 5};
    game.game_palette[3] = {5, 0, 63};
    game.game_palette[4] = {43, 32, 0};
    game.game_palette[5] = {42, 0, 42};
    setup_game_palette(game);
    // Colours 100 to 107 run in green from 13 to 62, which fits steps of 7; 108 to 115 run in red
    // from 25 to 60, which fits steps of 5. Only the ends are checked.
    const std::pair<int, PaletteEntry> expected[] = {
        {1, {0, 63, 5}},   {2, {63, 0, 5}},     {3, {5, 0, 63}},    {4, {43, 32, 0}},
        {5, {42, 0, 42}},  {100, {0, 13, 0}},   {107, {0, 62, 0}},  {108, {25, 0, 0}},
        {115, {60, 0, 0}}, {116, {11, 12, 13}}, {255, {21, 22, 23}}};
    for (auto [colour, entry] : expected) EXPECT_EQ(dac(colour), entry) << "colour " << colour;
    for (int colour = 246; colour <= 254; ++colour) EXPECT_EQ(dac(colour), (PaletteEntry{0, 0, 0}));

    struct After {
        int cycles;
        int green1, red2, blue3;
    };
    // The cycle counts are totals since the set-up, not steps between rows. Green and blue move
    // alike, red follows its own course, and after 34 all three are back at 63.
    const After after[] = {
        {1, 58, 60, 58}, {7, 62, 42, 62}, {11, 42, 30, 42}, {12, 37, 61, 37}, {34, 63, 63, 63}};
    int done = 0;
    for (const After& a : after) {
        // done carries over from row to row, so the second row makes 6 more calls to reach 7.
        for (; done < a.cycles; ++done) cycle_palette(game);
        EXPECT_EQ(dac(1), (PaletteEntry{0, static_cast<uint8_t>(a.green1), 5})) << a.cycles;
        EXPECT_EQ(dac(2), (PaletteEntry{static_cast<uint8_t>(a.red2), 0, 5})) << a.cycles;
        EXPECT_EQ(dac(3), (PaletteEntry{5, 0, static_cast<uint8_t>(a.blue3)})) << a.cycles;
        // Colours 4 and 5 do not take part in the cycling.
        EXPECT_EQ(dac(4), (PaletteEntry{43, 32, 0}));
        EXPECT_EQ(dac(5), (PaletteEntry{42, 0, 42}));
    }
}

} // namespace
} // namespace cellduel
