#include "trace.h"

#include "png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace cellduel {
namespace {

uint32_t crc(const uint8_t* data, size_t size) {
    return pc::crc32_of(data, size);
}

// The arena and the ring around it that the rules read: rows 29..170, columns 89..230.
uint32_t arena_crc(const Game& game) {
    uLong value = crc32(0L, Z_NULL, 0);
    for (int y = 29; y <= 170; ++y) value = crc32(value, game.frame_buffer + y * 320 + 89, 142);
    return static_cast<uint32_t>(value);
}

void append_player(char*& out, const char* end, const char* name, const Player& p) {
    out += std::snprintf(out, static_cast<size_t>(end - out), " %s=%d,%d,%d,%d,%d,%d,%d", name, p.x,
                         p.y, p.tool, p.stock[0], p.stock[1], p.stock[2], p.stock[3]);
}

// A dump is renamed over the file a symbolic link points to, never over the
// link itself (e.g. /dev/stdout); a name that does not exist yet stays as it is.
std::string dump_target(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

} // namespace

std::string trace_line(const Game& game) {
    char line[400];
    char* out = line;
    const char* end = line + sizeof line;
    out += std::snprintf(out, sizeof line, "frame=%llu elapsed=%lld",
                         static_cast<unsigned long long>(game.frame - 1),
                         static_cast<long long>(game.elapsed));
    append_player(out, end, "p1", game.players[0]);
    append_player(out, end, "p2", game.players[1]);
    std::snprintf(out, static_cast<size_t>(end - out),
                  " tally=%u,%u,%u arena=%08x fb=%08x dac=%08x screen=%08x", game.tally[1],
                  game.tally[2], game.tally[3], arena_crc(game),
                  crc(game.frame_buffer, pc::kScreenBytes), crc(game.pc.dac, pc::kDacBytes),
                  crc(game.pc.screen, pc::kScreenBytes));
    return line;
}

bool write_dump(const Game& game, const std::string& path, std::string& error) {
    uint8_t palette[768];
    pc::dac_to_rgb(game.pc.dac, palette);
    return pc::write_indexed_png(dump_target(path), 320, 200, game.frame_buffer, palette, error);
}

bool check_writable(const std::string& name, std::string& error) {
    const std::string path = dump_target(name);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode) || ::access(path.c_str(), W_OK) != 0) {
            error = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno);
            return false;
        }
        // The rename would put a file in place of a device, a pipe or a socket (/dev/null).
        if (!S_ISREG(info.st_mode)) {
            error = "not a regular file";
            return false;
        }
    }
    // The file is written beside its final name and renamed, so the directory must take a new file.
    std::string probe = path + ".XXXXXX.tmp";
    int fd = ::mkstemps(probe.data(), 4);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace cellduel
