#include "options.h"

#include "game.h"
#include "script.h"

namespace cellduel {
namespace {

bool parse_int(const std::string& text, int low, int high, int& value) {
    uint64_t n = 0;
    if (!pc::parse_number(text, static_cast<uint64_t>(high), n) || n < static_cast<uint64_t>(low))
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
    options = Options{};
    const std::string* limit = nullptr;
    bool only_positional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (only_positional || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (arg == "-h" && !only_positional) {
                options.help = true;
                continue;
            }
            if (!limit) limit = &arg; // "-5" and "-" are positional too
            continue;
        }
        if (arg == "--") {
            only_positional = true;
            continue;
        }
        std::string name = arg.substr(2), value;
        bool has_value = false;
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
        else if (name == "script" || name == "trace" || name == "dump" || name == "data-dir" ||
                 name == "record" || name == "play") {
            ok = take_value();
            if (ok && value.empty()) {
                error = "option --" + name + " needs a non-empty value";
                ok = false;
            }
            if (ok) {
                std::string& target = name == "script"   ? options.script
                                      : name == "trace"  ? options.trace
                                      : name == "dump"   ? options.dump
                                      : name == "record" ? options.record
                                      : name == "play"   ? options.play
                                                         : options.data_dir;
                target = value;
            }
        } else if (name == "fps") {
            ok = take_value();
            if (ok && !parse_int(value, 0, 1000, options.fps)) {
                error = "--fps takes a number 0..1000, not '" + value + "'";
                ok = false;
            }
            options.fps_given = ok;
        } else if (name == "scale") {
            ok = take_value();
            if (ok && !parse_int(value, 1, 16, options.scale)) {
                error = "--scale takes a number 1..16, not '" + value + "'";
                ok = false;
            }
        } else {
            error = "unknown option --" + name;
            ok = false;
        }
        if (!ok) return false;
    }
    if (options.help || options.version) return true;
    if (options.timedemo) options.headless = true;
    if (options.headless && options.fps_given && options.fps == 0) {
        error = "--fps takes a number 1..1000 with --headless";
        return false;
    }
    if (!options.script.empty() && !options.headless) {
        error = "--script needs --headless";
        return false;
    }
    if (!options.script.empty() && !options.play.empty()) {
        error = "--script and --play cannot go together (a demo holds its own keys)";
        return false;
    }
    options.time_limit = time_limit_from_argument(limit ? limit->c_str() : nullptr);
    return true;
}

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
           "  --data-dir DIR     read the pictures from DIR only (default: current directory,\n"
           "                     then the installed data directory, then beside the program)\n"
           "  --headless         run without a window, on a virtual clock (default off)\n"
           "  --script FILE      with --headless: the keyboard script to play (default: press "
           "space)\n"
           "  --trace FILE       write one line of state per frame to FILE (default none)\n"
           "  --dump FILE.png    write the last frame to FILE.png (default none)\n"
           "  --timedemo         run headless as fast as possible and report the frame rate\n"
           "  --record FILE      keep the demo of this game in FILE (window games are also\n"
           "                     kept in ~/.local/share/cellduel/demos, the newest 100)\n"
           "  --play FILE        play the demo FILE in the window; with --headless check it\n"
           "                     frame by frame and say whether it plays the same\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Controls:\n"
           "  Player 1: arrow keys move, keypad 5 (or /) steps the tool, Enter uses it\n"
           "  Player 2: A D W X move, S steps the tool, Ctrl uses it\n"
           "  Space leaves the title, Esc ends the game, P or Pause pauses;\n"
           "  F11 fullscreen, F12 screenshot\n"
           "Playing a demo: Space pause, . one frame, 1 2 3 4 5 speed 1x 2x 4x 8x flat out,\n"
           "  Left/Right 5 s back/on, Home/End start/end, T take over, Esc stop\n"
           "\n"
           "Exit status: 0 after a game, 1 when the game cannot run (no display, no memory,\n"
           "a failed write) or a checked demo diverges, 2 for a bad command line, script or\n"
           "demo.\n";
}

} // namespace cellduel
