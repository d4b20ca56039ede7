/*
 * Turns the argument list into an Options value, or into one error message. A single pass over the
 * arguments checks each option's own value and stores it; rules between options wait until the
 * pass is over, so the order on the command line does not matter to them. Some of those rules
 * depend on earlier ones, as --timedemo switches on headless mode before the headless rules are
 * tested. The time limit is kept as text during the pass and converted last. The help text repeats
 * the defaults and ranges by hand, so a change to either has to be made in both places.
 */
#include "options.h"

#include "udp_transport.h"

#include "game.h"
#include "script.h"

namespace cellduel {
namespace {

// Both bounds must be zero or more, because they are cast to unsigned: a `low` of -1 would become
// a huge number and refuse everything. `value` keeps its old content on failure.
bool parse_int(const std::string& text, int low, int high, int& value) {
    uint64_t n = 0;
    if (!cellduel::parse_number(text, static_cast<uint64_t>(high), n) ||
        n < static_cast<uint64_t>(low))
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
    // Starts from the defaults, so nothing from an earlier call stays behind.
    options = Options{};
    // Points into `args`, and null means that no LIMIT was given. That is how a limit typed as 60
    // can be told from the default 60.
    const std::string* limit = nullptr;
    bool only_positional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After a bare "--" everything is positional, even "-h" and words that begin with two
        // dashes.
        if (only_positional || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (arg == "-h" && !only_positional) {
                options.help = true;
                continue;
            }
            // The first positional word is the limit; later ones are passed over without an error.
            if (!limit) limit = &arg; // "-5" and "-" are positional too
            continue;
        }
        if (arg == "--") {
            only_positional = true;
            continue;
        }
        std::string name = arg.substr(2), value;
        bool has_value = false;
        // Splits at the first equals sign only, so "--record=a=b" gives the name "record" and the
        // value "a=b". An equals sign with nothing after it still counts as a value, an empty one.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            has_value = true;
        }
        auto flag = [&](bool& target) {
            if (has_value) {
                error = "option --" + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // Takes the part after the equals sign if there is one, otherwise the next argument,
        // whatever it looks like: "--script --headless" makes "--headless" the script's name.
        // Moving `i` on keeps the loop from reading that argument again as an option.
        auto take_value = [&]() {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                error = "option --" + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        bool ok = true;
        if (name == "help")
            ok = flag(options.help);
        else if (name == "version")
            ok = flag(options.version);
        else if (name == "headless")
            ok = flag(options.headless);
        else if (name == "timedemo")
            ok = flag(options.timedemo);
        else if (name == "aspect")
            ok = flag(options.aspect);
        else if (name == "fullscreen")
            ok = flag(options.fullscreen);
        else if (name == "calm")
            ok = flag(options.calm);
        else if (name == "colour-blind" || name == "color-blind")
            ok = flag(options.colour_blind);
        else if (name == "script" || name == "trace" || name == "dump" || name == "data-dir" ||
                 name == "config" || name == "record" || name == "play") {
            ok = take_value();
            // An empty string in these fields means "not given" in the rules further down, so an
            // empty value is refused here instead of being silently ignored.
            if (ok && value.empty()) {
                error = "option --" + name + " needs a non-empty value";
                ok = false;
            }
            if (ok) {
                // Ends in `data_dir` for the one name not listed. A new option added to the
                // condition above needs its own line here, or it would overwrite the data
                // directory. A repeated option keeps its last value.
                std::string& target = name == "script"   ? options.script
                                      : name == "trace"  ? options.trace
                                      : name == "dump"   ? options.dump
                                      : name == "record" ? options.record
                                      : name == "play"   ? options.play
                                      : name == "config" ? options.config
                                                         : options.data_dir;
                target = value;
            }
        } else if (name == "chart") {
            // Two values: the demo and the picture.
            ok = take_value();
            // `i` now stands on the demo, or still on the option itself in the form --chart=DEMO;
            // either way the picture is the next argument.
            if (ok && (i + 1 >= args.size() || value.empty() || args[i + 1].empty())) {
                error = "--chart takes a demo and a picture: --chart DEMO OUT.png";
                ok = false;
            }
            if (ok) {
                options.chart_demo = value;
                options.chart_out = args[++i];
            }
        } else if (name == "fps") {
            ok = take_value();
            // 0 is accepted here because --headless may still follow; the pair is judged after the
            // loop.
            if (ok && !parse_int(value, 0, 1000, options.fps)) {
                error = "--fps takes a number 0..1000, not '" + value + "'";
                ok = false;
            }
            options.fps_given = ok;
        } else if (name == "host") {
            options.host = true;
            // The port: --host=PORT, or a number right after --host.
            std::string digits;
            // With an equals sign the text must be a port. Without one, the next argument is taken
            // only if it is all digits: "--host --calm" keeps the default port, while "--host 90"
            // means port 90 and not a limit of 90 seconds. "--host 70000" is therefore refused as
            // a port, not read as a limit.
            if (has_value)
                digits = value;
            else if (i + 1 < args.size() && !args[i + 1].empty() &&
                     args[i + 1].find_first_not_of("0123456789") == std::string::npos)
                digits = args[++i];
            int port = 0;
            if (has_value || !digits.empty()) {
                ok = parse_int(digits, 1, 65535, port);
                if (ok)
                    options.port = static_cast<uint16_t>(port);
                else
                    error = "--host takes a port 1..65535, not '" + digits + "'";
            }
        } else if (name == "join") {
            ok = take_value();
            // Fills the host name and the same `port` field that --host uses; the two options
            // exclude each other below.
            if (ok && !net::parse_host_port(value, options.join_host, options.port)) {
                error = "--join takes HOST or HOST:PORT (PORT 1..65535), not '" + value + "'";
                ok = false;
            }
            // The text as typed is kept as well, since a non-empty `join` is what marks this side
            // as joining.
            if (ok) options.join = value;
        } else if (name == "input-delay") {
            ok = take_value();
            // 0 is a real choice here; only the default of -1 leaves the delay to be chosen from
            // the round trip.
            if (ok && !parse_int(value, 0, 8, options.input_delay)) {
                error = "--input-delay takes a number 0..8, not '" + value + "'";
                ok = false;
            }
        } else if (name == "net-log" || name == "net-verify") {
            ok = take_value();
            if (ok && value.empty()) {
                error = "option --" + name + " needs a non-empty value";
                ok = false;
            }
            if (ok) (name == "net-log" ? options.net_log : options.net_verify) = value;
        } else if (name == "test-flip-frame") {
            ok = take_value();
            // Read into an int because parse_int fills one, then widened. Frame 0 is valid, so
            // "not given" is the default of -1.
            int frame = 0;
            if (ok && !parse_int(value, 0, 1 << 30, frame)) {
                error = "--test-flip-frame takes a frame number, not '" + value + "'";
                ok = false;
            }
            options.test_flip_frame = frame;
        } else if (name == "scale") {
            ok = take_value();
            if (ok && !parse_int(value, 1, 16, options.scale)) {
                error = "--scale takes a number 1..16, not '" + value + "'";
                ok = false;
            }
        } else if (name == "p1" || name == "p2") {
            ok = take_value();
            // The second character of the name picks the entry: '1' - '1' is 0 for --p1 and '2' -
            // '1' is 1 for --p2.
            if (ok) options.side_given[name[1] - '1'] = true;
            if (ok && !bot::parse_side(value, options.side[name[1] - '1'])) {
                // At most 40 characters of the value are quoted, which keeps the message short.
                error = "--" + name + " takes cpu or cpu:LEVEL (LEVEL 1..6), not '" +
                        value.substr(0, 40) + "'";
                ok = false;
            }
        } else if (name.size() >= 2 && name[0] == 'p' && name[1] >= '0' && name[1] <= '9') {
            // Catches names such as --p3 or --p10 to point at the two sides that exist; --p1, --p2
            // and --play were taken by earlier branches.
            error = "unknown option --" + name + " (the sides are --p1 and --p2)";
            ok = false;
        } else {
            error = "unknown option --" + name;
            ok = false;
        }
        // The first bad option ends the parse with its message; `options` is then only partly
        // filled.
        if (!ok) return false;
    }
    // Help and version skip the rules between options, so "--help --script x" succeeds. Each
    // option must still be well formed by itself, and the time limit stays at its default.
    if (options.help || options.version) return true;
    if (!options.chart_demo.empty() &&
        (options.headless || options.timedemo || !options.play.empty() || !options.script.empty() ||
         options.network() || !options.trace.empty() || !options.dump.empty() ||
         !options.record.empty())) {
        error = "--chart goes alone: it plays the demo for its chart, nothing else";
        return false;
    }
    // Has to come before the headless rules: it lets --timedemo run a script without --headless,
    // and makes "--timedemo --fps 0" an error.
    if (options.timedemo) options.headless = true;
    if (options.headless && options.fps_given && options.fps == 0) {
        error = "--fps takes a number 1..1000 with --headless";
        return false;
    }
    if (!options.script.empty() && !options.headless) {
        error = "--script needs --headless";
        return false;
    }
    if (!options.play.empty() && options.headless &&
        (options.side_given[0] || options.side_given[1])) {
        error = "--p1 and --p2 with --play choose who plays after a take-over (T) in the window; "
                "a headless check plays the demo's own keys";
        return false;
    }
    // Only headless runs get this far with a script; without --headless the rule above has already
    // refused it.
    if (!options.script.empty() && !options.play.empty()) {
        error = "--script and --play cannot go together (a demo holds its own keys)";
        return false;
    }
    if (options.host && !options.join.empty()) {
        error = "--host and --join exclude each other";
        return false;
    }
    if (options.network()) {
        if (options.timedemo) {
            error = "--timedemo cannot play over the network";
            return false;
        }
        // Giving "--fps 35" is allowed, since it asks for what a network game does anyway.
        if (options.fps_given && options.fps != 35) {
            error = "a network game runs at 35 frames a second (no --fps)";
            return false;
        }
        // Only the joining side is refused a limit. The host's goes through to the conversion at
        // the end.
        if (!options.join.empty() && limit) {
            error = "the host sets the time limit: give LIMIT to --host";
            return false;
        }
        if (!options.trace.empty() || !options.dump.empty() || !options.play.empty()) {
            error = "--trace, --dump and --play are for games on one machine (use --net-log)";
            return false;
        }
        // Looks at who plays each side, not at whether --p1 or --p2 was typed.
        if (options.side[0].kind != bot::Seat::Kind::human ||
            options.side[1].kind != bot::Seat::Kind::human) {
            error = "--p1 and --p2 are for games on one machine: over the network each side "
                    "plays its own keys";
            return false;
        }
        options.fps = 35;
    } else if (!options.net_log.empty() || options.test_flip_frame >= 0) {
        // Reached only for a game on one machine, where these two options would have no effect.
        error = "--net-log and --test-flip-frame need --host or --join";
        return false;
    }
    // Null stands for no LIMIT. The text was not checked during the pass, so whatever was typed is
    // handed over as it is.
    options.time_limit = time_limit_from_argument(limit ? limit->c_str() : nullptr);
    return true;
}

// Plain text with no values filled in: the port 24640, the 35 frames a second and ranges such as
// 0..8 are written out here and also stand in Options and parse_options. --test-flip-frame is
// accepted but not listed.
std::string usage_text() {
    return "Usage: cellduel [LIMIT] [OPTIONS]\n"
           "A two-player duel of life-like cells on one keyboard.\n"
           "\n"
           "  LIMIT              game length in seconds (default 60; below 2 means 60)\n"
           "  --fps N            frames a second, 0 = as fast as the machine allows (default 35)\n"
           "  --scale N          window size as a multiple of 320 x 200, 1..16 (default: fit the "
           "desktop)\n"
           "  --aspect           show pixels 1.2 times as tall as wide, as a 4:3 monitor did "
           "(default off)\n"
           "  --fullscreen       start in fullscreen; F11 toggles it (default off)\n"
           "  --calm             the players' colours at a steady brightness instead of the\n"
           "                     pulsing, which flashes over the whole arena; F4 toggles it\n"
           "  --colour-blind     the players in blue and orange; F5 toggles it\n"
           "  --config FILE      the window's settings (keys, pads, display) from FILE\n"
           "                     (default $XDG_CONFIG_HOME/cellduel/cellduel.ini, written\n"
           "                     with comments on the first run)\n"
           "  --data-dir DIR     read the pictures from DIR only (default: current directory,\n"
           "                     then the installed data directory, then beside the program)\n"
           "  --headless         run without a window, on a virtual clock (default off)\n"
           "  --script FILE      with --headless: the keyboard script to play (default: press "
           "space)\n"
           "  --trace FILE       write one line of state per frame to FILE (default none)\n"
           "  --dump FILE.png    write the last frame to FILE.png (default none)\n"
           "  --p1 cpu[:LEVEL]   the computer plays player 1 (green), LEVEL 1 easy .. 6 hardest,\n"
           "                     default 3; both sides computers make a demo (default: a person)\n"
           "  --p2 cpu[:LEVEL]   the computer plays player 2 (red)\n"
           "  --timedemo         run headless as fast as possible and report the frame rate\n"
           "  --record FILE      keep the demo of this game in FILE (window games are also\n"
           "                     kept in ~/.local/share/cellduel/demos, the newest 100)\n"
           "  --play FILE        play the demo FILE in the window; with --headless check it\n"
           "                     frame by frame and say whether it plays the same\n"
           "  --chart DEMO OUT.png  write a chart of each player's cells over DEMO's game\n"
           "  --host [PORT]      wait for an opponent on UDP PORT (default 24640) and play\n"
           "                     player 1; put LIMIT before --host\n"
           "  --join HOST[:PORT] play player 2 against the host at HOST (default port 24640);\n"
           "                     an IPv6 address alone, or as [ADDRESS]:PORT\n"
           "  --input-delay N    network: frames between a key and its effect, 0..8 (default:\n"
           "                     chosen from the round trip, 1..8)\n"
           "  --net-log FILE     network: write every confirmed frame's inputs and hash\n"
           "  --net-verify FILE  play a net log offline and compare its hashes, then exit\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Controls:\n"
           "  Player 1: arrow keys move, keypad 5 (or /) steps the tool, Enter uses it\n"
           "  Player 2: A D W X move, S steps the tool, Ctrl uses it\n"
           "  Space leaves the title, Esc ends the game, P or Pause pauses it\n"
           "  F1 key test (on the title), F2 cursor rings, F3 cell counts, F4 calm colours,\n"
           "  F5 colour-blind colours, F11 fullscreen, F12 screenshot\n"
           "  Gamepads: the first to press a button plays player 1, the next player 2\n"
           "  Network game: either key set moves your own player\n"
           "Playing a demo: Space pause, . one frame, 1 2 3 4 5 speed 1x 2x 4x 8x flat out,\n"
           "  Left/Right 5 s back/on, Home/End start/end, T take over, Esc stop\n"
           "\n"
           "Exit status: 0 after a game, 1 when the game cannot run (no display, no memory,\n"
           "a failed write) or a checked demo diverges, 2 for a bad command line, script or\n"
           "demo.\n";
}

} // namespace cellduel
