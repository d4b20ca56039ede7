/*
 * Builds a demo while a game runs, and looks after the demo files on disk. A Recorder takes its
 * header from the game's set-up or from an earlier demo, gathers keys, ticks and quits under the
 * game's current stamp and one check a frame, and is closed by finish. The file functions find the
 * directory, choose an unused name, write and read demos, and delete the oldest; the deletion
 * depends on the name pattern that new_demo_path produces.
 */
#include "record.h"

#include "files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cellduel::demo {
namespace {

// Creates each leading part in turn: "/a/b" makes "/a", then "/a/b". The search starts one past
// the last slash, so a leading slash is never taken as a part by itself.
bool make_directories(const std::string& path, std::string& error) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            error = partial + ": " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST is also what mkdir gives when a plain file has the name, so the finished path is
    // tested once more.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path + ": not a directory";
        return false;
    }
    return true;
}

} // namespace

Recorder::Recorder(const GameConfig& config, const pc::Disk& disk,
                   const std::string& game_version) {
    demo_.game_version = game_version;
    for (const pc::DiskFile& file : disk.files)
        demo_.pictures.push_back({file.name, file.found, file.crc});
    demo_.start_tick = config.start_tick;
    demo_.fps = config.fps;
    demo_.time_limit = config.time_limit;
    demo_.virtual_clock = config.virtual_clock;
}

// Goes on from a demo at `cut`, keeping only what is stamped before it. A cut at 17.3 keeps checks
// 0 to 16, as frame 17 has to be played to its end again; a cut at the title keeps none.
Recorder::Recorder(const Demo& demo, const Stamp& cut) : demo_(demo) {
    std::erase_if(demo_.events, [&](const Event& e) { return !(e.stamp < cut); });
    std::erase_if(demo_.ticks, [&](const Tick& t) { return !(t.stamp < cut); });
    const uint64_t frames = cut.title ? 0 : cut.frame;
    if (demo_.checks.size() > frames) demo_.checks.resize(frames);
    demo_.frames = 0;
    demo_.final_hash = 0;
}

void Recorder::key(const Game& game, uint8_t byte) {
    demo_.events.push_back({stamp_of(game), EventKind::key, byte});
}

void Recorder::tick(const Game& game, uint32_t value) {
    demo_.ticks.push_back({stamp_of(game), value});
}

void Recorder::quit(const Game& game) {
    demo_.events.push_back({stamp_of(game), EventKind::quit, 0});
}

// Drops what was gathered but keeps the header.
void Recorder::restart() {
    demo_.events.clear();
    demo_.ticks.clear();
    demo_.checks.clear();
}

// Call this once for each frame, in order, since a check's index is its frame number.
void Recorder::frame(const Game& game) {
    demo_.checks.push_back(check_of(game));
}

// Belongs after the last frame(), because it takes the frame count from the checks.
void Recorder::finish(const Game& game) {
    demo_.frames = demo_.checks.size();
    demo_.final_hash = state_hash(game);
}

bool write_demo_file(const std::string& name, const Demo& demo, std::string& error) {
    return pc::replace_file(name, format_demo(demo), error);
}

std::string demo_directory(std::string& error) {
    std::string base;
    // A relative XDG_DATA_HOME is passed over in favour of HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        error = "neither XDG_DATA_HOME nor HOME is set";
        return "";
    }
    const std::string dir = base + "/cellduel/demos";
    if (!make_directories(dir, error)) return "";
    return dir;
}

std::string new_demo_path(const std::string& dir) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stem[64];
    std::strftime(stem, sizeof stem, "%Y-%m-%d-%H%M%S", &local);
    // The first name has no number, the next ones end in -2, -3 and so on. lstat does not follow
    // links, so even a dangling link counts as a taken name.
    for (int n = 1;; ++n) {
        std::string path = dir;
        path.append("/").append(stem);
        if (n > 1) path.append("-").append(std::to_string(n));
        path.append(".demo");
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) return path;
    }
}

namespace {

// The name new_demo_path gives, read back: YYYY-MM-DD-HHMMSS.demo or
// YYYY-MM-DD-HHMMSS-N.demo (N from 2). False for any other name.
bool own_demo_name(const std::string& name, std::string& stem, unsigned long& number) {
    static constexpr std::string_view kShape = "dddd-dd-dd-dddddd";
    if (name.size() < kShape.size() + 5 || name.compare(name.size() - 5, 5, ".demo") != 0)
        return false;
    for (size_t i = 0; i < kShape.size(); ++i)
        if (kShape[i] == 'd' ? name[i] < '0' || name[i] > '9' : name[i] != kShape[i]) return false;
    stem = name.substr(0, kShape.size());
    number = 1;
    const std::string rest = name.substr(kShape.size(), name.size() - 5 - kShape.size());
    if (rest.empty()) return true;
    // `rest` includes the dash, so at most nine digits follow, which fit an unsigned long of 32
    // bits. A leading zero is refused.
    if (rest.size() < 2 || rest.size() > 10 || rest[0] != '-' || rest[1] == '0') return false;
    number = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
        number = number * 10 + static_cast<unsigned long>(rest[i] - '0');
    }
    // The name without a suffix already stands for number 1, so "-1" is not a name of this
    // pattern.
    return number >= 2;
}

} // namespace

void keep_newest_demos(const std::string& dir, size_t keep, const std::string& written) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    struct Own {
        std::string stem;
        unsigned long number;
        std::string name;
    };
    std::vector<Own> demos;
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole string is the
    // name.
    const std::string kept = written.substr(written.rfind('/') + 1);
    while (dirent* entry = ::readdir(d)) {
        Own own{{}, 0, entry->d_name};
        if (own.name == kept || !own_demo_name(own.name, own.stem, own.number)) continue;
        struct stat info;
        if (::lstat((dir + "/" + own.name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        demos.push_back(std::move(own));
    }
    ::closedir(d);
    // The one just written counts among those kept, whatever its name says.
    const size_t others = kept.empty() ? keep : (keep > 0 ? keep - 1 : 0);
    if (demos.size() <= others) return;
    // Newest first, by the date and time in the name (-2, -3 ... after it).
    std::sort(demos.begin(), demos.end(), [](const Own& a, const Own& b) {
        // Stems have a fixed width with the year first, so comparing them as text orders them by
        // time.
        return a.stem != b.stem ? a.stem > b.stem : a.number > b.number;
    });
    // With `keep` at 10 and a file just written, others is 9, and the entries from index 9 on are
    // deleted.
    for (size_t i = others; i < demos.size(); ++i) ::unlink((dir + "/" + demos[i].name).c_str());
}

bool read_demo_file(const std::string& path, std::string& text, std::string& error) {
    return pc::read_file(path, "demo", size_t{256} << 20, text, error);
}

} // namespace cellduel::demo
