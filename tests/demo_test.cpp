// Demos: recorded from scripted games, written and read back, checked frame
// by frame; every kind of bad file refused with its line; seeking by
// snapshots lands where straight playback does.
#include "temp_dir.h"

#include "demo.h"
#include "demo_runs.h"
#include "picture_files.h"
#include "play.h"
#include "record.h"
#include "runner.h"
#include "script.h"
#include "sources.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace cellduel::demo {
namespace {

using run::Timeline;
using run::Verdict;
using testing::TempDir;

// The disk is read on the first call and then shared by the tests in this process. It is const, so
// a test that needs altered pictures copies the file list and builds another disk from the copy.
std::shared_ptr<const pc::Disk> pictures() {
    static const auto disk = pc::read_disk(cellduel::picture_files(), CELLDUEL_TEST_DATA_DIR);
    return disk;
}

// A script that can't be opened isn't noticed here: the stream gives no characters and the parser
// gets an empty text. A failed parse is a non-fatal EXPECT, so the caller still gets whatever the
// parser left in the script.
cellduel::Script script_of(const std::string& name) {
    std::ifstream in(std::string(CELLDUEL_TEST_GAMES_DIR) + "/" + name + ".script");
    std::stringstream text;
    text << in.rdbuf();
    cellduel::Script script;
    int line = 0;
    std::string error;
    EXPECT_TRUE(cellduel::parse_script(text.str(), script, line, error)) << name;
    return script;
}

// Plays a whole game on `runner` with `recorder` seeing its input and its
// frames, and finishes the demo; the game's trace lines.
std::vector<std::string> play_recorded(Game& game, const GameConfig& config, run::Runner& runner,
                                       Recorder& recorder) {
    // The collector below holds this vector by reference and adds one line for each frame the
    // runner reports, so its size is also the number of frames seen.
    std::vector<std::string> trace;
    run::OnFrame lines([&](const Game& g) { trace.push_back(trace_line(g)); });
    // The callers have added their key sources already, so the recorder and the line collector
    // come after them in the runner. Both must be added before start and play, or they would miss
    // the beginning of the game.
    runner.add(recorder).add(lines);
    runner.start(game, config);
    runner.play(game);
    (void)pc::take_console_output(game.pc);
    // The recorder is closed on the game as it stands after its console output was taken. The
    // seeking test takes that output too before it compares state_hash with the demo's final_hash,
    // so the two steps must keep this order.
    recorder.finish(game);
    return trace;
}

// A scripted game recorded: the demo and the trace lines it gave.
struct Recorded {
    Demo demo;
    std::vector<std::string> trace;
};

// The limit is in seconds and ends games whose script would run longer. The virtual clock stays at
// the config's default, so these demos carry "clock virtual" and no ticks of their own.
Recorded record(const std::string& name, int32_t limit) {
    const cellduel::Script script = script_of(name);
    GameConfig config;
    config.time_limit = limit;
    config.start_tick = script.start_tick;
    config.fps = script.fps.value_or(35);
    config.disk = pictures();
    // The config must be complete by now: the recorder and the runner are both given it, and the
    // demo's header has to describe the game that is really played.
    Recorder recorder(config, *config.disk, "test");
    run::ScriptSource keyboard(script);
    run::Runner runner;
    runner.add(keyboard);
    auto game = std::make_unique<Game>();
    Recorded out;
    out.trace = play_recorded(*game, config, runner, recorder);
    // The demo is taken out only now, because play_recorded has finished the recorder by the time
    // it returns.
    out.demo = recorder.demo();
    return out;
}

// A real-clock game: the clock a runner reads jumps about, so ticks are recorded.
class WanderingClock final : public Source, public Clock {
  public:
    // Presses and releases come from the frame number, so the input is the same on each run. A
    // release is the press code plus 128. Key 75 goes down at frames 3, 10, 17 and up two frames
    // later; key 28 goes down at 2, 13, 24 and up at 4, 15, 26. At frame 24 both go down in one
    // hand-off, which tests the order of events sharing a stamp.
    void hand_off(const Game& game, HandOff point, Seam& seam) override {
        // Hand-offs of every kind are counted, not just title polls, so the title key is first
        // pressed at a title poll that is at least the sixth hand-off.
        ++calls_;
        if (point == HandOff::title_poll && calls_ > 5) seam.key(57);
        if (point == HandOff::frame_start) {
            if (game.frame % 7 == 3) seam.key(75);
            if (game.frame % 7 == 5) seam.key(75 + 128);
            if (game.frame % 11 == 2) seam.key(28);
            if (game.frame % 11 == 4) seam.key(28 + 128);
            if (game.frame == 300) seam.quit();
        }
    }
    // The step depends on the hand-offs so far, not on the reads. With calls_ at 4 it is 28 % 3 =
    // 1, at 5 it is 35 % 3 = 2, and at 6 it is 0, so the clock then stands still until the next
    // hand-off however often it is read.
    uint32_t read_clock(const Game&) override {
        now_ += (calls_ * 7) % 3; // 0, 1 or 2 ticks between reads
        return now_;
    }

  private:
    // This is 256 below the wrap to 0, so the unsigned sum passes it once the steps have added up
    // to 256 ticks.
    uint32_t now_ = 0xFFFFFF00u; // wraps during the game
    // Written by hand_off and read by read_clock, which ties the two halves together: one object
    // has to serve as both the runner's source and its clock.
    uint64_t calls_ = 0;
};

// Plays the demo on a fresh game and compares it with its recorded checks. Trace lines are
// appended to `trace`, so callers pass an empty vector, or null when the verdict alone matters.
Verdict check(const Demo& demo, std::vector<std::string>* trace = nullptr) {
    auto game = std::make_unique<Game>();
    run::OnFrame lines([&](const Game& g) {
        if (trace) trace->push_back(trace_line(g));
    });
    return run::verify_demo(demo, pictures(), *game, {&lines});
}

// Sends the demo through its text form, so what a test then plays back is what a file would hold.
// On a parse error the test is marked failed but goes on with the partly filled demo.
Demo reparsed(const Demo& demo) {
    Demo back;
    int line = 0;
    std::string error;
    EXPECT_TRUE(parse_demo(format_demo(demo), back, line, error)) << line << ": " << error;
    return back;
}

TEST(DemoTest, RecordedGamesPlayBackToTheSameTraceThroughTheirText) {
    for (const char* name : {"duel", "title", "grey"}) {
        const Recorded recorded = record(name, 6);
        const Demo demo = reparsed(recorded.demo);
        // Formatting the parsed demo again must give the same text, which shows that parsing loses
        // nothing the format writes. The playback below then shows that the text holds enough to
        // rebuild the game.
        EXPECT_EQ(format_demo(demo), format_demo(recorded.demo)) << name;
        std::vector<std::string> trace;
        const Verdict verdict = check(demo, &trace);
        EXPECT_TRUE(verdict.identical) << name << ": " << verdict.field << " at " << verdict.frame;
        EXPECT_EQ(verdict.frames, recorded.trace.size());
        EXPECT_EQ(trace, recorded.trace) << name;
    }
}

TEST(DemoTest, RealClockTicksAndQuitsAreRecordedAndPlayedBack) {
    GameConfig config;
    // Long enough that the source's quit at frame 300 ends the game before the time limit does.
    config.time_limit = 60;
    config.virtual_clock = false;
    config.disk = pictures();
    Recorder recorder(config, *config.disk, "test");
    WanderingClock clock;
    run::Runner runner;
    // The same object is added as a source and set as the clock. Without set_clock its read_clock
    // would not supply the ticks this test is about.
    runner.add(clock).set_clock(clock);
    auto game = std::make_unique<Game>();
    const std::vector<std::string> trace = play_recorded(*game, config, runner, recorder);
    ASSERT_EQ(game->frame, 300u); // the quit at frame 300's start ends play as Escape does
    const Demo demo = reparsed(recorder.demo());
    EXPECT_FALSE(demo.virtual_clock);
    // More ticks than frames: the clock is read more than once per frame on average, and a demo
    // that kept one tick a frame would fail here.
    EXPECT_GT(demo.ticks.size(), 300u);
    std::vector<std::string> played;
    const Verdict verdict = check(demo, &played);
    EXPECT_TRUE(verdict.identical) << verdict.field << " at " << verdict.frame;
    EXPECT_EQ(played, trace);
}

TEST(DemoTest, TheComputersKeysAreRecordedAsAPlayersAre) {
    // The computer plays player 2 beside a scripted player 1.
    const cellduel::Script script = script_of("duel");
    GameConfig config;
    config.time_limit = 3;
    config.start_tick = script.start_tick;
    config.disk = pictures();
    Recorder recorder(config, *config.disk, "test");
    run::ScriptSource keyboard(script);
    // Side 0 is left as it is made, so the script plays player 1 and the computer takes index 1,
    // which is player 2.
    bot::Seat sides[2];
    sides[1].kind = bot::Seat::Kind::cpu;
    sides[1].level = 2;
    run::ComputerSource computer(sides);
    run::Runner runner;
    runner.add(keyboard).add(computer);
    auto game = std::make_unique<Game>();
    const std::vector<std::string> trace = play_recorded(*game, config, runner, recorder);
    std::vector<std::string> played;
    const Verdict verdict = check(reparsed(recorder.demo()), &played);
    EXPECT_TRUE(verdict.identical) << verdict.field << " at " << verdict.frame;
    EXPECT_EQ(played, trace);
    // The computer's keys are there beside the script's.
    const auto scripted =
        script.title.size() +
        static_cast<size_t>(
            std::count_if(script.frames.begin(), script.frames.end(),
                          [&](const cellduel::FrameEvent& e) { return e.frame <= game->frame; }));
    EXPECT_GT(recorder.demo().events.size(), scripted + 10);
    // The demo names the side the computer played (for a take-over), and a
    // game of people names none.
    recorder.set_player(1, 2);
    const Demo back = reparsed(recorder.demo());
    EXPECT_EQ(back.players[0], "");
    EXPECT_EQ(back.players[1], "cpu:2");
    EXPECT_EQ(format_demo(back).find("player 1"), std::string::npos);
}

TEST(DemoTest, ADifferentGameIsNamedWhereItFirstDiverges) {
    const Demo good = record("duel", 6).demo;
    struct Case {
        const char* what;
        std::function<void(Demo&)> change;
        uint64_t frame;
        const char* field;
    };
    // Each change is made to its own copy of one good demo, and the verdict must name the first
    // frame and the first part that differ. A key moved from frame 10 to 12 is missed at 10
    // already, so 10 is expected and not 12.
    const Case cases[] = {
        {"a key moved to a later frame",
         [](Demo& d) {
             for (Event& e : d.events)
                 if (!e.stamp.title && e.stamp.frame == 10) e.stamp.frame = 12;
         },
         10, "machine"}, // the keyboard's port latch is the first part to differ
        {"a key that arrives at a hand-off the game never reaches",
         [](Demo& d) {
             // The stamp is hand-off 9 of frame 20. The game gets through that frame without
             // reaching it, so the event is left undelivered and the frame fails on "events" and
             // not on the game's state.
             d.events.push_back({{false, 20, 9}, EventKind::key, 30});
         },
         20, "events"},
        {"another check", [](Demo& d) { d.checks[30].parts[5] ^= 1; }, 30, "players"},
        {"a shorter time limit (the time shown differs at once)", [](Demo& d) { d.time_limit = 2; },
         0, "screen"},
        {"a later end", [](Demo& d) { d.final_hash ^= 1; }, 207, "end"},
    };
    for (const Case& c : cases) {
        Demo demo = good;
        c.change(demo);
        // The changes can leave events out of order: one is moved two frames on, another is added
        // at the back. The stable sort restores stamp order and keeps events with equal stamps as
        // recorded, since a press and its release may share one.
        std::stable_sort(demo.events.begin(), demo.events.end(),
                         [](const Event& a, const Event& b) { return a.stamp < b.stamp; });
        const Verdict verdict = check(demo);
        EXPECT_FALSE(verdict.identical) << c.what;
        EXPECT_EQ(verdict.frame, c.frame) << c.what;
        EXPECT_EQ(verdict.field, c.field) << c.what;
    }
}

TEST(DemoTest, OtherPicturesAreNamed) {
    const Demo demo = record("idle", 2).demo;
    EXPECT_EQ(picture_difference(demo, *pictures()), "");
    // A copy, because the disk from pictures() is shared with the other tests.
    std::vector<pc::DiskFile> files = pictures()->files;
    // One flipped bit in the middle of a file, with its length unchanged, so only a comparison of
    // contents can find it.
    files[1].bytes[4000] ^= 1;
    EXPECT_EQ(picture_difference(demo, *pc::disk_of(files)), "vask2.pcx");
    // Starts again from the unaltered files, so the missing title picture is the one difference.
    files = pictures()->files;
    files[0].found = false;
    files[0].bytes.clear();
    EXPECT_EQ(picture_difference(demo, *pc::disk_of(files)), "vasktitl.pcx");
}

// A `line` of 0 means the test doesn't check the line number. It is used where the place depends
// on how long the recorded game is.
struct BadDemo {
    const char* what;
    std::string text;
    int line;
    const char* message_part;
};

TEST(DemoTest, BadFilesAreRefusedWithTheirLine) {
    const std::string good = format_demo(record("duel", 3).demo);
    auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> lines = lines_of(good);
    auto join = [](const std::vector<std::string>& ls) {
        std::string text;
        for (const std::string& l : ls) text += l + "\n";
        return text;
    };
    auto without_last = lines;
    without_last.pop_back();
    // Replaces the first match only. If the text looked for is no longer in the recorded demo,
    // find gives npos and replace throws out_of_range, so a stale case fails instead of quietly
    // testing the good file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const int header_end = 10; // the first event's line (a comment comes first)
    // The binary case passes its length, 6, because its fifth byte is a zero that would end a C
    // string early. Its literal is split after \x7f, since the E of ELF would otherwise be read as
    // another hex digit.
    const BadDemo cases[] = {
        {"empty", "", 1, "not a cellduel demo"},
        {"a script", "at 0 down up\n", 1, "not a cellduel demo"},
        {"binary",
         std::string("\x7f"
                     "ELF\0\x01",
                     6),
         1, "control character"},
        {"newer", replaced("cellduel-demo 1", "cellduel-demo 7"), 2, "newer than this cellduel"},
        {"cut off", join(without_last), static_cast<int>(lines.size()) - 1,
         "before its 'end' line"},
        {"cut mid-line", good.substr(0, good.size() / 2), 0, ""},
        {"no clock", replaced("clock virtual\n", ""), header_end - 1, "header is incomplete"},
        {"bad crc", replaced("picture vask2.pcx ", "picture vask2.pcx x"), 5, "bad CRC-32"},
        {"bad stamp", replaced("at 0.0 up space", "at 0.x up space"), header_end + 1, "bad stamp"},
        {"unknown event", replaced("at 0.0 up space", "at 0.0 press space"), header_end + 1,
         "unknown event"},
        {"events out of order", replaced("at 0.0 up space", "at 0.5 up space"), header_end + 2,
         "comes before the one above"},
        {"a check missing", replaced("check 1 ", "check 2 "), 0, "where frame 1's belongs"},
        {"a check cut short", replaced(" main=", " xmain="), 0, "expected main="},
        {"after the end", good + "at 99.0 up up\n", static_cast<int>(lines.size()) + 1,
         "nothing may follow"},
        {"ticks in a virtual game", replaced("at 0.0 up space", "at 0.0 tick 5"), header_end + 1,
         "virtual clock"},
        {"no space at the title", replaced("title 2 down space", "title 2 down w"), header_end,
         "the title lines never press space"},
        {"no title line", replaced("title 2 down space\n", ""), static_cast<int>(lines.size()) - 1,
         "the title lines never press space"},
        {"a title stamp of days", replaced("title 2 down space", "title 4294967295 down space"),
         header_end, "more than a title wait ever reaches"},
        {"a player 3", replaced("clock virtual\n", "clock virtual\nplayer 3 cpu:2\n"), header_end,
         "'player' is"},
        {"a player no computer", replaced("clock virtual\n", "clock virtual\nplayer 1 robot\n"),
         header_end, "'player' is"},
        {"a player among the events", replaced("at 0.0 up space", "player 1 cpu:2"), header_end + 1,
         "belongs to the header"},
    };
    for (const BadDemo& c : cases) {
        Demo demo;
        int line = 0;
        std::string error;
        EXPECT_FALSE(parse_demo(c.text, demo, line, error)) << c.what;
        if (c.line > 0) {
            EXPECT_EQ(line, c.line) << c.what << ": " << error;
        }
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.what << ": " << error;
        // An error may quote text from the file, so it must stay short and printable even for
        // binary input. Bytes from 128 up fail the test below whether char is signed or not.
        EXPECT_LT(error.size(), 200u) << c.what;
        for (char ch : error) EXPECT_TRUE(ch >= 32 && ch < 127) << c.what;
    }
}

TEST(DemoTest, SeekingLandsWhereStraightPlaybackIs) {
    const Demo demo = record("duel", 6).demo;
    // With snapshots 35 frames apart, the frames 34, 35 and 36 sought below fall just before, on
    // and just after one.
    const Timeline timeline(demo, pictures(), 35);
    EXPECT_EQ(timeline.frames(), demo.frames);
    EXPECT_EQ(timeline.snapshots(), 0u); // nothing is played before a seek needs it
    auto straight = std::make_unique<Game>();
    auto sought = std::make_unique<Game>();
    // A DemoSource keeps its own place in the demo, so each game needs one. Each is also its
    // runner's clock, because recorded ticks are played back through it.
    DemoSource host(demo), other(demo);
    run::Runner straight_on, sought_on;
    straight_on.add(host).set_clock(host);
    sought_on.add(other).set_clock(other);
    timeline.start(*straight, host);
    while (straight->phase == Phase::title) straight_on.step(*straight);
    // The frames must rise, since the straight game can only step forwards. The title is left
    // before the loop: at frame 0 the inner loop takes no step, and the straight game would still
    // be at its title.
    for (uint64_t frame : {0, 1, 34, 35, 36, 100, 150, 206, 207}) {
        while (straight->frame < frame && straight_on.step(*straight)) {
        }
        timeline.seek(frame, *sought, other);
        EXPECT_TRUE(*sought == *straight) << "frame " << frame;
        // Equal games aren't enough: the source must also stand at the same next event, or play
        // from here on would repeat or skip keys.
        EXPECT_EQ(other.position().event, host.position().event) << "frame " << frame;
    }
    // Backwards too, and on from a sought frame as from the straight one.
    timeline.seek(40, *sought, other);
    timeline.seek(10, *sought, other);
    auto again = std::make_unique<Game>();
    DemoSource third(demo);
    timeline.seek(10, *again, third);
    // This runner was never started. It can play on because seek has set both the game and
    // `other`, the source it was given above, to frame 10.
    sought_on.play(*sought);
    (void)pc::take_console_output(sought->pc); // as a runner leaves the game
    EXPECT_EQ(state_hash(*sought), demo.final_hash);
}

TEST(DemoTest, TheTimelineKeepsFewSnapshotsAndStopsAtTheDemosEnd) {
    // A snapshot every frame of a 10-second game: too many, so they are thinned.
    const Demo demo = record("duel", 10).demo;
    // With fewer frames than the limit, one snapshot a frame would fit and nothing would be
    // thinned, so the checks at the end would prove nothing.
    ASSERT_GT(demo.frames, Timeline::kMostSnapshots);
    const Timeline timeline(demo, pictures(), 1);
    auto straight = std::make_unique<Game>(), sought = std::make_unique<Game>();
    DemoSource host(demo), other(demo);
    run::Runner straight_on;
    straight_on.add(host).set_clock(host);
    timeline.start(*straight, host);
    // The last frame comes first, so the whole demo is played and the snapshots are thinned before
    // the early frames are sought. Those seeks then work from what the thinning kept.
    for (uint64_t frame : {demo.frames, uint64_t{0}, uint64_t{1}, uint64_t{257}, demo.frames - 1}) {
        // The straight game can't step back, so it is started afresh when the next frame is an
        // earlier one. That puts it at the title again, which is why the loop below also steps
        // while the phase is title.
        if (straight->frame > frame) timeline.start(*straight, host);
        while ((straight->phase == Phase::title || straight->frame < frame) &&
               straight_on.step(*straight)) {
        }
        timeline.seek(frame, *sought, other);
        EXPECT_TRUE(*sought == *straight) << "frame " << frame;
    }
    EXPECT_LE(timeline.snapshots(), Timeline::kMostSnapshots);
    // The spacing began at 1, so 2 or more shows that thinning widened it and didn't just drop
    // snapshots.
    EXPECT_GE(timeline.spacing(), 2u);

    // The header of a demo of nothing, with a huge limit: the game would play
    // on for ever, but the timeline goes no further than the demo's 0 frames.
    Demo nothing;
    int line = 0;
    std::string error;
    ASSERT_TRUE(parse_demo("cellduel-demo 1\ngame-version 1\nstart-tick 0\nfps 35\n"
                           "limit 2147483647\nclock virtual\ntitle 0 down space\n"
                           "end 0 0000000000000000\n",
                           nothing, line, error))
        << error;
    const Timeline empty(nothing, pictures());
    DemoSource at_end(nothing);
    // `sought` still holds a late frame of the other demo, so a frame of 0 afterwards can't be
    // left over: seek has replaced the state and held the request for frame 1000000 to the demo's
    // end.
    empty.seek(1000000, *sought, at_end);
    EXPECT_EQ(sought->frame, 0u);
    EXPECT_EQ(empty.frames(), 0u);
}

TEST(DemoTest, AGameThatCannotLeaveItsTitleDivergesThere) {
    // Space down and up at one hand-off: the title's test of the key never sees
    // it. On a real clock a tick the game never reads diverges first ("clock"):
    // the timeline stops at the title all the same.
    for (const char* clock : {"clock virtual\n", "clock real\ntitle 1 tick 100\n"}) {
        Demo demo;
        int line = 0;
        std::string error;
        ASSERT_TRUE(parse_demo(std::string("cellduel-demo 1\ngame-version 1\nstart-tick 0\n"
                                           "fps 35\nlimit 60\n") +
                                   clock +
                                   "title 3 down space\ntitle 3 up space\n"
                                   "end 0 0000000000000000\n",
                               demo, line, error))
            << error;
        auto game = std::make_unique<Game>();
        const Verdict verdict = run::verify_demo(demo, pictures(), *game);
        EXPECT_FALSE(verdict.identical);
        // The two variants differ in the clock line and one tick, so the field named depends on
        // which check fails first.
        EXPECT_EQ(verdict.field, demo.virtual_clock ? "title" : "clock");
        const Timeline timeline(demo, pictures());
        DemoSource host(demo);
        timeline.seek(10, *game, host); // never waits for a space that cannot come
        EXPECT_EQ(game->phase, Phase::title) << clock;
    }
}

// A cut is exclusive: what is stamped before it stays, and what is stamped at it or later goes. A
// cut at the start of frame 50 therefore keeps the checks of frames 0 to 49, which makes 50.
TEST(DemoTest, ATakeOverBeginsAsTheDemoUpToItsCut) {
    const Demo demo = record("duel", 6).demo;
    Recorder taken(demo, Stamp{false, 50, 0});
    EXPECT_EQ(taken.demo().checks.size(), 50u);
    for (const Event& e : taken.demo().events) EXPECT_LT(e.stamp, (Stamp{false, 50, 0}));
    // The loop above shows that nothing from the cut onwards was kept; the equal count shows that
    // nothing before it was lost.
    EXPECT_EQ(taken.demo().events.size(),
              static_cast<size_t>(
                  std::count_if(demo.events.begin(), demo.events.end(), [](const Event& e) {
                      return e.stamp < Stamp{false, 50, 0};
                  })));
    // The script's first press is at title stamp 2, the cut itself, so it is dropped as well.
    // Events in the game sort after those at the title and go with it.
    Recorder at_title(demo, Stamp{true, 0, 2});
    EXPECT_TRUE(at_title.demo().events.empty());
    EXPECT_TRUE(at_title.demo().checks.empty());
}

TEST(DemoFileTest, WrittenWholeOrNotAtAllAndTheNewestKept) {
    TempDir dir;
    const Demo demo = record("escape", 60).demo;
    std::string error;
    ASSERT_TRUE(write_demo_file(dir.file("a.demo"), demo, error)) << error;
    std::string text;
    ASSERT_TRUE(read_demo_file(dir.file("a.demo"), text, error));
    EXPECT_EQ(text, format_demo(demo));
    EXPECT_FALSE(write_demo_file(dir.file("no/such/dir/a.demo"), demo, error));
    EXPECT_EQ(error, "No such file or directory");
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(write_demo_file(dir.file("pipe"), demo, error)); // never replaced by a file
    EXPECT_EQ(error, "not a regular file");
    // The refusal alone doesn't prove the pipe was left alone, so the path is looked at again to
    // see that it is still a pipe.
    struct stat pipe_info;
    ASSERT_EQ(::stat(dir.file("pipe").c_str(), &pipe_info), 0);
    EXPECT_TRUE(S_ISFIFO(pipe_info.st_mode));
    EXPECT_FALSE(write_demo_file(dir.path(), demo, error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(read_demo_file(dir.path(), text, error));
    EXPECT_EQ(error, "Is a directory");
    // A plain open of a pipe for reading blocks until a writer comes, and none does here, so a
    // reader that waited would hang the test.
    EXPECT_FALSE(read_demo_file(dir.file("pipe"), text, error)); // and never waited on
    EXPECT_EQ(error, "not a regular file");
}

TEST(DemoFileTest, RotationRemovesOnlyTheGamesOwnOldestDemosByName) {
    // Each name: whether it is kept after keep_newest_demos(dir, 4, the one just written).
    // File times say the opposite of the names (a clock set back, cp -p), and
    // the one just written has the oldest name of all.
    struct Case {
        const char* name;
        bool kept;
    };
    // Six names have the game's own form. The file just written takes one of the 4 places, and the
    // other three go to the newest of the remaining five: July, June and the -10 of May. Sorted as
    // plain text, -10 would come before -2 and the wrong one would go.
    const Case cases[] = {
        {"2020-01-01-000000.demo", true}, // just written
        {"2026-05-01-120000.demo", false},
        {"2026-05-01-120000-2.demo", false},
        {"2026-05-01-120000-10.demo", true}, // -10 is newer than -2
        {"2026-06-01-080000.demo", true},
        {"2026-07-01-080000.demo", true},
        {"friend.demo", true},              // not the game's own name
        {"2026-01-01-000000-1.demo", true}, // new_demo_path never gives -1
        {"2026-01-01-00000.demo", true},    // a digit short
        {"2026-01-01-000000.demo.txt", true},
        {"notes.txt", true},
    };
    TempDir dir;
    int age = 0;
    for (const Case& c : cases) {
        TempDir::write(dir.file(c.name), {'x'});
        // Access and modification time are both set, one second earlier for each row. Among the
        // game's own names the later dates so get the older times, and a rotation that went by
        // file time would remove the wrong files.
        const timespec times[2] = {{4000000000 - age, 0}, {4000000000 - age, 0}};
        ::utimensat(AT_FDCWD, dir.file(c.name).c_str(), times, 0);
        ++age;
    }
    // The path of the file just written is passed along because its name sorts as the oldest; by
    // name alone it would be the first to go.
    keep_newest_demos(dir.path(), 4, dir.file("2020-01-01-000000.demo"));
    for (const Case& c : cases) {
        struct stat info;
        EXPECT_EQ(::stat(dir.file(c.name).c_str(), &info) == 0, c.kept) << c.name;
    }
}

} // namespace
} // namespace cellduel::demo
