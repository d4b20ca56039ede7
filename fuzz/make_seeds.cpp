// Draws the fuzz targets' seed corpus: small pictures made by our PCX writer
// and cut short, palette files, scripts, command lines and key sequences.
//   cellduel_fuzz_seeds DIR   writes DIR/<target>/<name>
#include "pcx_writer.h"
#include "protocol.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Set once by main before any generator runs; put joins each target's directory to it, so a put
// made earlier would write relative to the working directory.
std::filesystem::path g_root;

// Creates the target's directory on demand and replaces a file of the same name, so a rerun
// refreshes the corpus. A failed write ends the whole program with status 1.
void put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path dir = g_root / target;
    std::filesystem::create_directories(dir);
    std::FILE* file = std::fopen((dir / name).c_str(), "wb");
    // The whole buffer is written as one element, so success is a return of 1. An empty seed must
    // skip fwrite, which returns 0 for a size of zero and would look like a failure. fclose is
    // checked too, because buffered bytes may only reach the disk there.
    if (!file || (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, file) != 1) ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

// Copies by the string's length, not up to a terminator, and the file gets no trailing zero byte.
void put_text(const std::string& target, const std::string& name, const std::string& text) {
    put(target, name, Bytes(text.begin(), text.end()));
}

// The size must not exceed bytes.size(), since nothing clamps the end iterator. Callers keep to
// that: 764 of the ramp's 765 bytes, for example.
Bytes cut(const Bytes& bytes, size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + size);
}

// A picture of bands: long runs, so the file stays small.
Bytes banded_picture() {
    Bytes pixels(cellduel_tools::kPcxPixelBytes), palette(cellduel_tools::kPcxPaletteBytes);
    // Blocks of 25 rows by 40 columns share one index, so every run is 40 pixels long. The index
    // wraps at 256: the last block gives 7 * 40 + 7 = 287, stored as 31.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[y * 320 + x] = static_cast<uint8_t>(y / 25 * 40 + x / 40);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 5);
    return cellduel_tools::encode_pcx(pixels.data(), palette.data());
}

void pictures() {
    const Bytes standard = banded_picture();
    put("fuzz_pcx", "standard.pcx", standard);
    put("fuzz_pcx", "empty.pcx", {});
    // 128 bytes is exactly the PCX header, so no pixel data follows it.
    put("fuzz_pcx", "header-only.pcx", cut(standard, 128));
    // A PCX palette takes the last 769 bytes, a marker and 256 colours of three bytes. At 700
    // bytes, counting back from the end lands before the start of the file.
    put("fuzz_pcx", "short-of-palette.pcx", cut(standard, 700));
    put("fuzz_pcx", "truncated.pcx", cut(standard, standard.size() / 2));
    Bytes longer = standard;
    // The extra 3000 bytes push the real palette away from the end, where a PCX reader looks for
    // it.
    for (int i = 0; i < 3000; ++i) longer.push_back(static_cast<uint8_t>(i * 13));
    put("fuzz_pcx", "over-long.pcx", longer);

    // Runs of 63 that cross the end of the storage, then a palette.
    Bytes crossing(128, 0);
    // 0xFF is a run marker with a count of 63, here of value 7. A 320 by 200 picture has 64000
    // pixels; 1015 runs fill 63945, so the 1016th crosses the end and four more follow it.
    for (int i = 0; i < 1020; ++i) crossing.insert(crossing.end(), {0xFF, 7});
    // 12 is the marker byte PCX puts ahead of a 256-colour palette.
    crossing.push_back(12);
    for (int i = 0; i < 768; ++i) crossing.push_back(static_cast<uint8_t>(i));
    put("fuzz_pcx", "runs-past-end.pcx", crossing);

    // The empty run marker 192, which stores nothing, among literal bytes.
    Bytes markers(128, 0);
    // 0xC1 0xC0 is a run of one that stores 0xC0: a value with both top bits set can't stand as a
    // literal, because it would be taken for a marker.
    for (int i = 0; i < 600; ++i) markers.insert(markers.end(), {0xC0, 0x55, 0x11, 0xC1, 0xC0});
    put("fuzz_pcx", "empty-runs.pcx", markers);
}

void palettes() {
    // 765 bytes are 255 colours of three bytes. The short seeds are measured against this length;
    // 764 leaves the last colour without its third byte.
    Bytes ramp(765);
    for (int i = 0; i < 765; ++i) ramp[i] = static_cast<uint8_t>(i % 64);
    put("fuzz_palette", "full.pal", ramp);
    put("fuzz_palette", "empty.pal", {});
    put("fuzz_palette", "one-byte.pal", {63});
    put("fuzz_palette", "short.pal", cut(ramp, 100));
    put("fuzz_palette", "one-short.pal", cut(ramp, 764));
    Bytes longer = ramp;
    // Eight bytes past the full length, with values of 255 where the ramp itself stays within 0 to
    // 63.
    longer.insert(longer.end(), {1, 2, 3, 255, 255, 255, 0, 0});
    put("fuzz_palette", "long.pal", longer);
}

void scripts() {
    put_text("fuzz_script", "every-statement.script",
             "# a comment\n"
             "start-tick 0xFFFFFFFF\n"
             "fps 1000\n"
             "title down 0x39   # space\n"
             "title up space\n"
             "at 0 down up\n"
             "at 0 down\tw\n"
             "at 1 up 72\r\n"
             "at 1 byte 0xE0\n"
             "at 4294967295 byte 255\n");
    put_text("fuzz_script", "keys.script",
             "at 0 down esc\nat 0 down enter\nat 0 down ctrl\nat 0 down a\nat 0 down s\n"
             "at 0 down d\nat 0 down x\nat 0 down left\nat 0 down kp5\nat 0 down right\n"
             "at 0 down down\nat 0 up 127\nat 0 down 1\n");
    put_text("fuzz_script", "bad-statement.script", "fps 35\nplay now\n");
    // Each number sits just outside a limit or lacks digits: 4294967296 is one more than 32 bits
    // hold, 256 one more than a byte holds, and 0x has nothing after it.
    put_text("fuzz_script", "bad-numbers.script", "fps 0\nstart-tick 4294967296\nat 0x byte 256\n");
    put_text("fuzz_script", "out-of-order.script", "at 5 down w\nat 4 up w\n");
    put_text("fuzz_script", "title-without-space.script", "title down w\ntitle up w\n");
    put_text("fuzz_script", "missing-words.script", "at\nat 3\nat 3 down\nat 3 down w extra\n");
    put_text("fuzz_script", "control.script", std::string("at 0 down w\nat 1 \x01 up w\n"));
    // Demos: a whole one of two frames on a real clock, and the same cut off.
    const std::string demo = "cellduel-demo 1\n"
                             "game-version 1.0.0\n"
                             "picture vasktitl.pcx 309ba097\n"
                             "picture vask2.pcx missing\n"
                             "start-tick 0\n"
                             "fps 35\n"
                             "limit 60\n"
                             "clock real\n"
                             "title 0 tick 1234\n"
                             "title 2 down space\n"
                             "title 4 tick 1240\n"
                             "at 0.0 up space\n"
                             "at 0.1 tick 1241\n"
                             "at 0.1 byte 224\n"
                             "check 0 0123456789abcdef machine=00000001 screen=00000002 "
                             "dac=00000003 fb=00000004 keys=00000005 players=00000006 "
                             "tally=00000007 palette=00000008 random=00000009 main=0000000a\n"
                             "at 1.0 quit\n"
                             "at 1.1 tick 1242\n"
                             "check 1 fedcba9876543210 machine=00000001 screen=00000002 "
                             "dac=00000003 fb=00000004 keys=00000005 players=00000006 "
                             "tally=00000007 palette=00000008 random=00000009 main=0000000a\n"
                             "end 2 00000000ffffffff\n"
                             "";
    put_text("fuzz_script", "real-clock.demo", demo);
    // The cut falls at the start of a line, after frame 0's check, so what remains is whole lines
    // with neither a quit nor an end. The searched text must stay in the demo, or find returns
    // npos and the copy is not cut at all.
    put_text("fuzz_script", "cut.demo", demo.substr(0, demo.find("at 1.0 quit")));
}

// Demos to be played: a virtual clock's game of a few frames with keys in
// play, a real clock's, one closed at its title, and one whose space the
// title never sees. Their check lines hold no real hashes: a check stops at
// frame 0, playback and seeking go on.
void played_demos() {
    const std::string header =
        "cellduel-demo 1\ngame-version 1.0.0\npicture vasktitl.pcx 00000000\n"
        "picture vask2.pcx 00000000\nstart-tick 7\nfps 35\nlimit 60\n";
    auto check = [](int frame) {
        return "check " + std::to_string(frame) +
               " 0123456789abcdef machine=00000001 screen=00000002 dac=00000003 fb=00000004 "
               "keys=00000005 players=00000006 tally=00000007 palette=00000008 "
               "random=00000009 main=0000000a\n";
    };
    std::string keys = header + "clock virtual\ntitle 3 down space\nat 0.0 up space\n"
                                "at 0.0 down left\nat 0.0 down enter\n";
    // Each frame's key lines go in ahead of its check line, which keeps the frame numbers rising.
    // Frame 2, for instance, gets its three key lines and then check 2.
    for (int f = 0; f < 6; ++f) {
        if (f == 2) keys += "at 2.0 up enter\nat 2.0 down a\nat 2.0 down kp5\n";
        if (f == 4) keys += "at 4.0 up kp5\nat 4.3 down ctrl\nat 4.3 byte 224\n";
        keys += check(f);
    }
    // The end line carries the number of frames: checks 0 to 5 make six. Change it along with the
    // loop's bound.
    put_text("fuzz_demo_play", "keys.demo", keys + "end 6 0000000000000000\n");
    put_text("fuzz_demo_play", "real-clock.demo",
             header +
                 "clock real\ntitle 0 tick 100\ntitle 1 down space\ntitle 2 tick 101\n"
                 "at 0.0 up space\nat 0.1 tick 102\n" +
                 check(0) + "at 1.0 quit\nat 1.1 tick 103\n" + check(1) +
                 "end 2 0000000000000000\n");
    put_text("fuzz_demo_play", "closed-at-title.demo",
             header + "clock virtual\ntitle 5 quit\nend 0 0000000000000000\n");
    // Press and release both fall at title 2, whereas keys.demo holds the space until frame 0.
    put_text("fuzz_demo_play", "unseen-space.demo",
             header + "clock virtual\ntitle 2 down space\ntitle 2 up space\n"
                      "end 0 0000000000000000\n");
}

// Repairs: a byte of flags, patches of (24-bit offset, byte) ended by 0xFF,
// then both players' inputs for the frames played after the state is taken.
void repair_states() {
    put("fuzz_restore_state", "as-saved", {0, 0xFF, 1, 2, 0x10, 0x20, 4, 8});
    // Three patches follow the flags. The third one's value is itself 0xFF, and the 0xFF after it
    // is the end mark, leaving 1 and 2 as inputs.
    put("fuzz_restore_state", "patched",
        {0, 0x10, 0x00, 0x00, 0x7F, 0x34, 0x12, 0x00, 0x03, 0x00, 0x20, 0x01, 0xFF, 0xFF, 1, 2});
    put("fuzz_restore_state", "cut", {1, 0x00, 0x40, 0x00, 0x00, 0xFF});
    Bytes many = {0};
    // No patch may begin with 0xFF, which would end the list early. i * 37 first wraps to 255 at i
    // = 83, so 40 patches stay clear of it; recheck this if the count or the factor changes.
    for (int i = 0; i < 40; ++i)
        many.insert(many.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11),
                                 static_cast<uint8_t>(i % 3), static_cast<uint8_t>(255 - i)});
    many.push_back(0xFF);
    put("fuzz_restore_state", "many-patches", many);
}

// Net logs: made ones (first byte even: a limit, a start tick, then inputs),
// one with a frame's hash changed, and texts as they stand (first byte odd).
void net_logs() {
    put("fuzz_net_log", "made", {0, 1, 42, 0x01, 0x10, 0x02, 0x20, 0x30, 0x00, 0x04, 0x08});
    put("fuzz_net_log", "made-changed", {2, 0, 9, 2, 0x10, 0x01, 0x20, 0x02, 0x08, 0x04});
    auto text = [](const std::string& name, const std::string& log) {
        // The odd byte marks a text log. It needs a literal of its own: a hex escape takes in
        // every hex digit after it, and these logs start with "ce".
        put_text("fuzz_net_log", name, "\x01" + log);
    };
    const std::string header =
        "cellduel net log 1\nside joiner\ntime-limit 20\nstart-tick 5\ninput-delay 2\n";
    text("text", header + "frame 0 00 00 0123456789abcdef\nframe 1 01 10 fedcba9876543210\n");
    text("repaired", header + "# frame 3 differs from the other player's: repaired by sending "
                              "the host's state at frame 5 (812 bytes compressed)\n");
    text("bad-header", "cellduel net log 1\ntime-limit 0\nstart-tick -1\n");
    // The frame number jumps from 0 to 7, and the second hash is not hexadecimal.
    text("bad-frame", header + "frame 0 00 80 0123456789abcdef\nframe 7 00 00 x\n");
}

// Scripts for a tournament seat: keys of player 1 in the first frames.
void tournament_scripts() {
    put_text("fuzz_tournament_script", "moves.script",
             "at 0 down left\nat 0 down enter\nat 1 up enter\nat 1 down kp5\nat 2 up kp5\n"
             "at 2 up left\nat 2 down up\nat 3 byte 0xE0\nat 3 down esc\n");
    // The last key's tick lies far beyond a short game, so it is never delivered. The target
    // allows for that: the bytes received may be fewer than the script's, but must match it from
    // the start.
    put_text("fuzz_tournament_script", "both-sides.script",
             "start-tick 9\nfps 1000\ntitle down space\nat 0 down a\nat 0 down left\n"
             "at 1 up a\nat 4294967295 up left\n");
    put_text("fuzz_tournament_script", "empty.script", "");
    put_text("fuzz_tournament_script", "bad.script", "at 2 down w\nat 1 up w\n");
}

void command_lines() {
    auto line = [](const std::string& name, std::initializer_list<std::string> args) {
        Bytes bytes;
        for (const std::string& arg : args) {
            // The zero byte goes between arguments only. An empty first argument would leave no
            // trace, so lists put empty ones later; "limits" ends with one and so ends in a zero
            // byte.
            if (!bytes.empty()) bytes.push_back(0);
            bytes.insert(bytes.end(), arg.begin(), arg.end());
        }
        put("fuzz_command_line", name, bytes);
    };
    line("headless", {"10", "--headless", "--fps", "1000", "--script", "game.script"});
    line("outputs", {"--timedemo", "--trace=t.trace", "--dump", "end.png", "--data-dir", "data"});
    line("window", {"--scale=16", "--aspect", "--fullscreen", "--fps=0"});
    line("positional", {"--", "-5", "--help", "  7"});
    line("limits", {"7x", "99999999999999999999", "-99999999999", "+", "-", ""});
    line("help", {"-h", "--version"});
    line("bad", {"--unknown", "--help=1", "--script=", "--fps"});
    line("headless-fps-0", {"--headless", "--fps", "0"});
}

void key_sequences() {
    // Byte i arrives before frame i / 2; 0xFF releases entry 127, which the game never reads.
    auto keys = [](const std::string& name, const Bytes& pairs) {
        Bytes bytes = pairs;
        // 220 bytes cover 110 frames at two bytes each. resize would also cut a longer list, but
        // the longest here, every-tool, has 72 bytes.
        bytes.resize(220, 0xFF);
        put("fuzz_game", name, bytes);
    };
    // Adding 128 to a code makes its release. 75 and 30 go down before frame 0 and come up before
    // frame 2; the final 80 and 45 are never released.
    const Bytes moves = {75,   30,   0xFF,     0xFF,     75 + 128, 30 + 128, 72,
                         17,   0xFF, 0xFF,     72 + 128, 17 + 128, 77,       32,
                         0xFF, 0xFF, 77 + 128, 32 + 128, 80,       45};
    keys("moves", moves);
    // Each player steps through every tool and uses it for a few frames.
    Bytes tools;
    for (int tool = 0; tool < 4; ++tool) {
        // One round is 18 bytes, or nine frames. The length must stay even, or the next round's
        // pairs would straddle two frames.
        tools.insert(tools.end(), {28, 29, 0xFF, 0xFF, 0xFF, 0xFF, 28 + 128, 29 + 128, 76, 31,
                                   76 + 128, 31 + 128, 75, 32, 0xFF, 0xFF, 75 + 128, 32 + 128});
    }
    keys("every-tool", tools);
    keys("escape", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0xFF});
    // Each 0xE0 prefix sits at an even index, so it arrives before the same frame as the code it
    // belongs to.
    keys("extended", {0xE0, 72, 0xE0, 72 + 128, 0xE0, 0x1D, 0xE0, 0x1C, 0xFA, 0xFE});
    // Player 1 parks a mine in the arena and player 2 walks a trail into it.
    keys("mine", {76,       0xFF, 76 + 128, 28,   0xFF, 28 + 128, 29,       0xFF, 0xFF, 0xFF,
                  29 + 128, 30,   0xFF,     0xFF, 0xFF, 0xFF,     30 + 128, 29,   0xFF, 29 + 128});
}

} // namespace

// Packets from the other machine, each behind its length byte.
void packets() {
    using namespace cellduel::net;
    auto framed = [](std::initializer_list<Message> messages) {
        Bytes out = {0}; // the joiner's side
        for (const Message& m : messages) {
            const Bytes bytes = encode(m);
            // The length has a single byte, so an encoded message must stay under 256 bytes. One
            // of 300 would be written as 44, and everything after it would be split in the wrong
            // places.
            out.push_back(static_cast<uint8_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
    Inputs first;
    first.first = 0;
    first.frame = 3;
    first.ack = 2;
    first.inputs = {0, 0, 1, 5, 33};
    // Keeps frame 3 and ack 2 from the first message. Its inputs start at 3 and overlap: 5 and 33
    // repeat what the first message gave for 3 and 4, then 33 and 64 are new.
    Inputs later = first;
    later.first = 3;
    later.inputs = {5, 33, 33, 64};
    later.sent_ms = 100;
    later.echo_ms = 90;
    Hashes hashes;
    hashes.first = 0;
    hashes.hashes = {1, 2};
    Repair repair;
    repair.epoch = 1;
    repair.frame = 4;
    // Inputs 2 and 3 of the repair, 1 and 5, agree with the ones the first message carries at
    // those places.
    repair.first_input = 2;
    repair.inputs = {1, 5};
    repair.state = {0x78, 0x9c, 0x63, 0x60, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01};
    put("fuzz_packet", "inputs", framed({first, later}));
    put("fuzz_packet", "hashes", framed({first, hashes}));
    put("fuzz_packet", "repair", framed({first, repair, later}));
    put("fuzz_packet", "greeting", framed({Hello{}, Welcome{}, Reject{}}));
    put("fuzz_packet", "bye", framed({first, Bye{ByeReason::quit, 0, 0, {}, false}}));
    Bytes host_side = framed({first, hashes, later});
    // framed writes 0 for the joiner's side in the first byte, so the host's seed is made by
    // overwriting it.
    host_side[0] = 1;
    put("fuzz_packet", "host", host_side);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cellduel_fuzz_seeds DIR\n");
        return 2;
    }
    // Must come before the generators. They share nothing else and write different files, so their
    // own order is free.
    g_root = argv[1];
    pictures();
    palettes();
    scripts();
    played_demos();
    repair_states();
    net_logs();
    tournament_scripts();
    command_lines();
    key_sequences();
    packets();
    return 0;
}
