/*
 * Checks how settings text becomes bindings and flags, where the file is looked for, and how it is
 * created and read on disk. Most tests pass a literal text and a file label to parse_settings,
 * then compare the result with default_settings and the collected warnings with expected wording.
 * The last two run load_settings inside a TempDir, where the created flag tells a first run from a
 * later one. Mistakes in the input are expected to produce warnings while the rest of the settings
 * stay usable.
 */
#include "settings.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using cellduel::testing::TempDir;
using namespace cellduel::window;

// Ends each warning with a newline, so comparing the result whole checks number and order as well
// as wording, and no warnings give an empty string.
std::string all(const std::vector<std::string>& warnings) {
    std::string out;
    for (const std::string& w : warnings) out += w + "\n";
    return out;
}

// The name must be one that key_from_name knows, because the optional it returns is dereferenced
// without a check.
PhysicalKey key(const char* name) {
    return *key_from_name(name);
}

TEST(SettingsTest, TheFileWrittenOnTheFirstRunReadsBackAsTheDefaults) {
    std::vector<std::string> warnings;
    const Settings s = parse_settings(default_settings_text(), "cellduel.ini", warnings);
    EXPECT_TRUE(warnings.empty()) << all(warnings);
    const Settings d = default_settings();
    // The key lists are compared as vectors, so the order of the keys within an action counts too.
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a) EXPECT_EQ(s.keys[p][a], d.keys[p][a]);
    EXPECT_TRUE(s.step_per_press);
    EXPECT_TRUE(s.use_per_press);
    EXPECT_FALSE(s.calm);
    EXPECT_TRUE(s.cursor_rings && s.tallies);
    EXPECT_EQ(s.pad_use, PadButton::a);
    // The original's keys: the arrows and the keypad, Enter, A D W X S and Ctrl.
    EXPECT_EQ(d.keys[0][0], (std::vector<PhysicalKey>{key("Left"), key("Keypad4")}));
    EXPECT_EQ(d.keys[0][4], (std::vector<PhysicalKey>{key("Keypad5"), key("Slash")}));
    EXPECT_EQ(d.keys[1][5], (std::vector<PhysicalKey>{key("LeftCtrl"), key("RightCtrl")}));
}

TEST(SettingsTest, ReadsBindingsAndSettingsByName) {
    std::vector<std::string> warnings;
    // Section, action, key and value names match in either case here: [Player2], LEFT, j and Held
    // are all accepted. A comma separates keys and the text after a semicolon is dropped, so the
    // LEFT line yields J and Keypad4.
    const Settings s = parse_settings("[Player2]\n"
                                      "LEFT = j, keypad4 ; both\n"
                                      "[player1]\n"
                                      "left = Left\n"
                                      "[input]\nstep = held\nuse = Held\n"
                                      "[display]\ncalm = yes\ncolour_blind = on\ntallies = 0\n"
                                      "[gamepad]\nstep = leftshoulder\nuse = x\n",
                                      "f.ini", warnings);
    // No double binding is reported because [player1] gives up Keypad4, one of its default keys
    // for left, by naming Left alone. That section comes after player 2's claim, so conflicts can
    // only be judged once the whole text is read.
    EXPECT_TRUE(warnings.empty()) << all(warnings);
    EXPECT_EQ(s.keys[1][0], (std::vector<PhysicalKey>{key("J"), key("Keypad4")}));
    // Naming an action replaces its default list instead of adding to it: Left and Keypad4 become
    // Left alone.
    EXPECT_EQ(s.keys[0][0], std::vector<PhysicalKey>{key("Left")});
    EXPECT_EQ(s.keys[0][1], default_settings().keys[0][1]); // untouched entries stay
    EXPECT_FALSE(s.step_per_press);
    EXPECT_FALSE(s.use_per_press);
    // cursor_rings does not occur in the text and so keeps its default, true.
    EXPECT_TRUE(s.calm && s.colour_blind && s.cursor_rings);
    EXPECT_FALSE(s.tallies);
    EXPECT_EQ(s.pad_step, PadButton::left_shoulder);
    EXPECT_EQ(s.pad_use, PadButton::x);
}

TEST(SettingsTest, WhatCannotBeUsedIsNamedAndSkipped) {
    struct Case {
        std::string text;
        const char* warning;
    };
    // Line numbers count from 1 and include headers and blank lines. An action left without a key
    // is reported with the file's name but no line. In the repeated entry both sections count as
    // one, Left and left are the same action, and the later line wins.
    const Case cases[] = {
        {"[sound]\nvolume = 3\n", "f.ini:2: [sound]: no such section"},
        {"[player1]\njump = Space\n", "f.ini:2: [player1] jump: no such action"},
        {"[player1]\nleft = Lft\n", "f.ini:2: [player1] left: no key is called 'Lft'"},
        {"[player1]\nleft = F1\n", "no key is called 'F1'"},
        {"[display]\ncalm = maybe\n", "f.ini:2: [display] calm: 'maybe' is neither yes nor no"},
        {"[display]\nsparkle = yes\n", "[display] sparkle: no such setting"},
        {"[input]\nstep = twice\n", "'twice' is neither press nor held"},
        {"[gamepad]\nuse = trigger\n", "no button is called 'trigger'"},
        {"[player1]\nleft = Left\nthis line is no setting\n",
         "f.ini:3: neither [section], name = value nor a comment"},
        {"[player1]\nuse =\n", "f.ini: [player1] use has no key"},
        {"[player2]\nuse = Escape, B\n",
         "f.ini:2: [player2] use: Escape ends the game and serves no player"},
        {"[player2]\nstep = space\n", "Space leaves the title and serves no player"},
        // Lines of any length are read whole, and warnings name the file's own lines.
        {"[display]\n# " + std::string(300, 'x') + "\nsparkle = yes\n",
         "f.ini:3: [display] sparkle: no such setting"},
        {"[display]\ncalm = " + std::string(300, 'y') + "\n", "f.ini:2: [display] calm: 'yyyy"},
        {"[player1]\nleft = A\n\n[player1]\nLeft = B\n",
         "f.ini:5: [player1] left is given twice (line 2 too); line 5 holds"},
        {"[display]\n[oops\n", "f.ini:2: neither [section], name = value nor a comment"},
        {"[display]\n= yes\n", "f.ini:2: neither [section], name = value nor a comment"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        parse_settings(c.text, "f.ini", warnings);
        // The expected text is searched for as a part of all warnings, so an entry may leave out
        // the file prefix or the tail, and further warnings do not fail the case.
        EXPECT_NE(all(warnings).find(c.warning), std::string::npos) << c.text << "gave:\n"
                                                                    << all(warnings);
    }
}

TEST(SettingsTest, AKeyBoundTwiceStaysWithItsFirstAction) {
    std::vector<std::string> warnings;
    // Keypad4 is a default of player 1's left and W of player 2's up. Conflicts are settled by the
    // order of players and then of actions, not by which binding the file spells out: player 1's
    // default beats the explicit Keypad4, while right comes before up and takes W.
    const Settings s = parse_settings("[player2]\nleft = Keypad4\nright = W\n", "f.ini", warnings);
    EXPECT_EQ(all(warnings),
              "f.ini: Keypad4 is bound twice, to [player1] left and to [player2] left; "
              "[player2] left goes without it\n"
              "f.ini: [player2] left has no key\n"
              "f.ini: W is bound twice, to [player2] right and to [player2] up; "
              "[player2] up goes without it\n"
              "f.ini: [player2] up has no key\n");
    EXPECT_EQ(s.keys[0][0], default_settings().keys[0][0]);
    // An action that loses its last key stays empty; it does not fall back to its default.
    EXPECT_TRUE(s.keys[1][0].empty());
    EXPECT_EQ(s.keys[1][1], std::vector<PhysicalKey>{key("W")});
}

TEST(SettingsTest, ALongCommentNeverBindsAKey) {
    // The tail of a long comment is still the comment: player 1's left keeps its keys.
    std::vector<std::string> warnings;
    // After the hash, the space and 250 dashes, the text " left = Escape" starts at character 253
    // of its line. If the line were split there, it would read as a setting and draw the warning
    // about Escape.
    const Settings s = parse_settings("[player1]\n# " + std::string(250, '-') +
                                          " left = Escape\nright = Right ; inline\n",
                                      "f.ini", warnings);
    EXPECT_EQ(all(warnings), "");
    EXPECT_EQ(s.keys[0][0], default_settings().keys[0][0]);
    EXPECT_EQ(s.keys[0][1], std::vector<PhysicalKey>{key("Right")});
}

TEST(SettingsTest, NotTextIsRefusedWhole) {
    std::vector<std::string> warnings;
    // The explicit length covers 10 + 11 characters of text and the two control bytes. Without it
    // the string would end at the NUL, leaving 21 characters of valid text that turn calm on.
    const Settings s =
        parse_settings(std::string("[display]\ncalm = yes\n\0\x01", 23), "f.ini", warnings);
    EXPECT_EQ(all(warnings), "f.ini: not a text file; the defaults stand\n");
    // The calm line stands before the control bytes and still has no effect, so nothing is applied
    // from a text that is refused.
    EXPECT_FALSE(s.calm);
}

TEST(SettingsTest, DefaultPathFollowsXdg) {
    EXPECT_EQ(default_settings_path("/x/conf", "/home/a"), "/x/conf/cellduel/cellduel.ini");
    EXPECT_EQ(default_settings_path("", "/home/a"), "/home/a/.config/cellduel/cellduel.ini");
    EXPECT_EQ(default_settings_path("relative", "/home/a"),
              "/home/a/.config/cellduel/cellduel.ini"); // XDG wants an absolute path
    // Null is accepted for both arguments; with no directory to build on, the path is empty.
    EXPECT_EQ(default_settings_path(nullptr, nullptr), "");
}

TEST(SettingsTest, TheFileIsWrittenOnceAndNeverRewritten) {
    TempDir dir;
    // Neither conf nor conf/cellduel exists in the fresh directory, so load_settings has to create
    // both before the file.
    const std::string path = dir.file("conf/cellduel/cellduel.ini");
    std::vector<std::string> warnings;
    bool created = false;
    load_settings(path, created, warnings);
    EXPECT_TRUE(created);
    EXPECT_TRUE(warnings.empty()) << all(warnings);
    const std::vector<uint8_t> written = TempDir::read(path);
    EXPECT_EQ(std::string(written.begin(), written.end()), default_settings_text());

    // A file with a mistake: warned about, read for the rest, left as it is.
    const std::string text = "[player1]\nstep = S\n[display]\ncalm = yes\n";
    TempDir::write(path, std::vector<uint8_t>(text.begin(), text.end()));
    // S is one of player 2's default keys, so giving it to player 1 draws the double-binding
    // warning, while calm further down is still read.
    const Settings s = load_settings(path, created, warnings);
    EXPECT_FALSE(created);
    EXPECT_NE(all(warnings).find("S is bound twice"), std::string::npos) << all(warnings);
    EXPECT_TRUE(s.calm);
    const std::vector<uint8_t> after = TempDir::read(path);
    EXPECT_EQ(std::string(after.begin(), after.end()), text);
}

TEST(SettingsTest, UnusableFilesLeaveTheDefaults) {
    TempDir dir;
    std::vector<std::string> warnings;
    // Starts as true so that the false expected below must come from load_settings itself.
    bool created = true;
    ::mkdir(dir.file("a-directory").c_str(), 0755);
    load_settings(dir.file("a-directory"), created, warnings);
    EXPECT_FALSE(created);
    EXPECT_NE(all(warnings).find("a-directory: Is a directory"), std::string::npos);

    // A pipe nobody writes is never waited on.
    warnings.clear();
    ::mkfifo(dir.file("pipe").c_str(), 0644);
    // Opening a pipe for reading normally blocks until a writer opens it, so a mistake here shows
    // up as a test that hangs.
    load_settings(dir.file("pipe"), created, warnings);
    EXPECT_FALSE(created);
    EXPECT_NE(all(warnings).find("pipe: not a regular file; the defaults stand"), std::string::npos)
        << all(warnings);

    warnings.clear();
    TempDir::write(dir.file("plain"), {'x'});
    load_settings(dir.file("plain/cellduel.ini"), created, warnings); // its directory is a file
    EXPECT_FALSE(created);
    // A file that cannot be created costs only a warning, and created must not claim success.
    EXPECT_NE(all(warnings).find("plain/cellduel.ini: cannot be written"), std::string::npos)
        << all(warnings);
}

} // namespace
