/*
 * Tests the simulated PC and the helpers around it: key scripts, the clock, the console and file
 * access. Scripts are parsed from text into key bytes for the title and for numbered frames, or
 * rejected with a line number and a message. Time comes from counting presented frames and not
 * from a real clock, so the expected ticks are exact. The file tests use real files in a temporary
 * directory, including kinds that must be refused.
 */
#include "files.h"
#include "machine.h"
#include "script.h"

#include "game.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The message is matched by a part of it, so its full wording may change; the line number must be
// exact.
struct ScriptError {
    const char* text;
    int line;
    const char* message_part;
};

TEST(ScriptTest, ParsesEveryStatement) {
    cellduel::Script script;
    int line = 0;
    std::string error;
    ASSERT_TRUE(cellduel::parse_script("# a game\n"
                                       "start-tick 0xFFFFFFF0\n"
                                       "fps 1000\r\n"
                                       "\n"
                                       "title down a   # comments anywhere\n"
                                       "title down space\n"
                                       "title up 0x39\n"
                                       "at 0 down up\n"
                                       "at 0 byte 0xE0\n"
                                       "at 5 up kp5\n"
                                       "at 5 down 127\n"
                                       "start-tick 7\n",
                                       script, line, error))
        << line << ": " << error;
    EXPECT_EQ(script.start_tick, 7u); // a later line wins
    EXPECT_EQ(script.fps, 1000);
    // A key's release is its press code plus 128: 30 is A, 57 is space, and "up 0x39" gives 57 +
    // 128 = 185. Keys may be named or numbered.
    EXPECT_EQ(script.title, (std::vector<uint8_t>{30, 57, 57 + 128}));
    ASSERT_EQ(script.frames.size(), 4u);
    EXPECT_EQ(script.frames[0].byte, 72);
    // A byte statement stores its value as it is, even one above 127 that no key number may have.
    EXPECT_EQ(script.frames[1].byte, 0xE0);
    EXPECT_EQ(script.frames[2].byte, 76 + 128);
    EXPECT_EQ(script.frames[3].frame, 5u);
    EXPECT_EQ(script.frames[3].byte, 127);
}

TEST(ScriptTest, NoTitleLinesPressAndReleaseSpace) {
    cellduel::Script script;
    int line = 0;
    std::string error;
    ASSERT_TRUE(cellduel::parse_script("", script, line, error));
    // A script that says nothing about the title still has to get past it, so space is filled in.
    EXPECT_EQ(script.title, (std::vector<uint8_t>{57, 57 + 128}));
    EXPECT_FALSE(script.fps.has_value());
}

TEST(ScriptTest, MalformedLinesNameTheLineAndTheFault) {
    const ScriptError cases[] = {
        {"jump 5", 1, "unknown statement 'jump'"},
        {"\n\nfps 0", 3, "bad fps"},
        {"fps 1001", 1, "bad fps"},
        {"fps", 1, "needs exactly one number"},
        {"fps 5 6", 1, "needs exactly one number"},
        {"start-tick 4294967296", 1, "bad start-tick"},
        {"start-tick -1", 1, "bad start-tick"},
        {"start-tick 0x", 1, "bad start-tick"},
        {"at", 1, "needs a frame number"},
        {"at x down a", 1, "bad frame"},
        {"at 3", 1, "expected 'down KEY'"},
        {"at 3 press a", 1, "unknown event 'press'"},
        {"at 3 down", 1, "needs a key"},
        {"at 3 down 0", 1, "unknown key"},
        {"at 3 down 128", 1, "unknown key"},
        {"at 3 down ESC", 1, "unknown key"},
        {"at 3 down a b", 1, "unexpected 'b'"},
        {"at 3 byte 256", 1, "bad byte"},
        {"at 5 down a\nat 4 down a", 2, "comes after frame 5"},
        {"title byte 5", 1, "unknown event 'byte'"},
        {"title down a\ntitle up a", 2, "never press space"},
        {"fps 3\x01", 1, "control character"},
    };
    for (const ScriptError& c : cases) {
        cellduel::Script script;
        // Starts at 0, which no case expects, so the parser has to set it.
        int line = 0;
        std::string error;
        EXPECT_FALSE(cellduel::parse_script(c.text, script, line, error)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(ScriptTest, EnormousAndBinaryInputsAreRejectedCleanly) {
    cellduel::Script script;
    int line = 0;
    std::string error;
    std::string huge(1 << 20, 'x');
    EXPECT_FALSE(cellduel::parse_script(huge, script, line, error));
    // The word of a million letters must not be repeated whole in the message.
    EXPECT_LT(error.size(), 200u);
    // The length is given because the bytes include a zero, where a plain C string would end. The
    // literal is split because the E of ELF would otherwise be read as another hex digit after 7f.
    std::string binary("\x7f"
                       "ELF\0\x01\x02",
                       7);
    EXPECT_FALSE(cellduel::parse_script(binary, script, line, error));
}

TEST(VirtualClockTest, TicksFollowPresentsExactlyAndWrap) {
    struct Case {
        uint32_t start;
        int fps;
        int presents;
        uint32_t ticks;
    };
    // Ticks are presents x 1,193,182 / (65,536 x fps), rounded down and added to the start. In the
    // last row 0xFFFFFFFF + 18 wraps to 17.
    const Case cases[] = {
        {0, 35, 0, 0}, {0, 35, 2, 1},          // 2 x 1,193,182 / (65,536 x 35) = 1.04
        {0, 35, 1, 0}, {0, 1000, 1000, 18},    // 18.2 ticks a second, floored
        {0, 1, 1, 18}, {0xFFFFFFFF, 1, 1, 17}, // wraps modulo 2^32
    };
    for (const Case& c : cases) {
        pc::Machine machine;
        machine.clock.start_tick = c.start;
        machine.clock.fps = c.fps;
        machine.clock.presents = static_cast<uint64_t>(c.presents);
        EXPECT_EQ(pc::virtual_tick_count(machine), c.ticks)
            << c.start << " " << c.fps << " " << c.presents;
    }
}

// The results fit ticks divided by 18.2 and rounded down: 54 gives 2.97 and so 2, while 55 gives
// 3.02 and so 3.
TEST(ElapsedTest, Thresholds) {
    using cellduel::elapsed_seconds;
    EXPECT_EQ(elapsed_seconds(18), 0); // "60" is shown up to 18 ticks
    EXPECT_EQ(elapsed_seconds(19), 1);
    EXPECT_EQ(elapsed_seconds(54), 2); // limit 2 stops once elapsed is 3: at 55 ticks
    EXPECT_EQ(elapsed_seconds(55), 3);
    EXPECT_EQ(elapsed_seconds(0xFFFFFFFFu), 235987214);
    // The first tick count whose seconds reach the largest 32-bit number.
    EXPECT_EQ(elapsed_seconds(39084202376ull), 2147483647); // no 32-bit wrap
}

TEST(MachineTest, ConsoleTextOnTheGraphicsScreenAndInTextMode) {
    pc::Machine machine;
    pc::set_video_mode(machine, 0x13);
    pc::set_text_position(machine, 4, 1);
    pc::console_write(machine, "T");
    const uint8_t* glyph = pc::rom_font() + 'T' * 8;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(machine.screen[(24 + r) * 320 + c], (glyph[r] & (0x80 >> c)) ? 15 : 0)
                << r << "," << c;
    // Text drawn on the graphics screen does not go to the console output.
    EXPECT_EQ(pc::take_console_output(machine), "");
    pc::set_video_mode(machine, 3);
    pc::console_printf(machine, "Winner : %d", 2);
    pc::console_printf(machine, "\n-with %d cells!", 7);
    EXPECT_EQ(pc::take_console_output(machine), "Winner : 2\n-with 7 cells!");
    EXPECT_EQ(pc::take_console_output(machine), ""); // taken
    // Taking the output empties only the pending text; the screen keeps its characters. The
    // newline put the second line at the start of the next row, 80 cells on.
    EXPECT_EQ(std::string(machine.text_screen, 10), "Winner : 2");
    EXPECT_EQ(std::string(machine.text_screen + 80, 14), "-with 7 cells!");
}

} // namespace

namespace {

TEST(FilesTest, TheOneReaderTakesRegularFilesWithinTheirCapOnly) {
    cellduel::testing::TempDir dir;
    cellduel::testing::TempDir::write(dir.file("small"), {'a', 'b', 'c'});
    // One byte more than the cap used below.
    cellduel::testing::TempDir::write(dir.file("big"), std::vector<uint8_t>(1025, 'x'));
    ::mkfifo(dir.file("pipe").c_str(), 0600); // nobody writes it: never waited on
    struct Case {
        std::string path;
        bool read;
        std::string reason;
    };
    const Case cases[] = {
        {dir.file("small"), true, ""},
        {dir.file("big"), false, "demo larger than 1024 bytes"},
        {dir.file("missing"), false, "No such file or directory"},
        {dir.path(), false, "Is a directory"},
        {dir.file("pipe"), false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"}, // never read without end
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a failed read empties the result and leaves no stale
        // contents.
        std::string bytes = "old", reason;
        EXPECT_EQ(pc::read_file(c.path, "demo", 1024, bytes, reason), c.read) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
        EXPECT_EQ(bytes, c.read ? "abc" : "") << c.path;
    }
    std::string bytes, reason;
    // The second argument is only the name used in the message.
    EXPECT_FALSE(pc::read_file(dir.file("big"), "script", 1024, bytes, reason));
    EXPECT_EQ(reason, "script larger than 1024 bytes");
}

TEST(FilesTest, AWholeFileIsReplacedOnlyWhenEveryByteIsWritten) {
    cellduel::testing::TempDir dir;
    std::string error;
    ASSERT_TRUE(pc::replace_file(dir.file("f"), "first", error)) << error;
    // Through a dangling link: the file it names is made, the link stays.
    ASSERT_EQ(::symlink("made", dir.file("link").c_str()), 0);
    ASSERT_TRUE(pc::replace_file(dir.file("link"), "through", error)) << error;
    struct stat info;
    // lstat looks at the link itself, where stat would follow it to the new file.
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    const std::vector<uint8_t> made = cellduel::testing::TempDir::read(dir.file("made"));
    EXPECT_EQ(std::string(made.begin(), made.end()), "through");
    // A write the file size limit cuts: the earlier file stays whole, nothing is left beside it.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit is lowered. The hard one stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 3;
    // By default this signal ends the process. Ignored, the write that passes the limit fails with
    // an error that replace_file can report.
    std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and the limit restored before any check, because the limit holds for the
    // whole process and could also cut the test's own output.
    const bool written = pc::replace_file(dir.file("f"), "second, longer", error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    const std::vector<uint8_t> kept = cellduel::testing::TempDir::read(dir.file("f"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "first");
    // rfind from position 0 returns 0 only for a name that begins with this prefix, so no such
    // file may be left in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".cellduel-", 0), 0u) << entry.path();
    EXPECT_FALSE(pc::replace_file("/dev/null", "x", error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(pc::replace_file(dir.path(), "x", error));
    EXPECT_EQ(error, "Is a directory");
}

} // namespace
