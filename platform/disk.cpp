/*
 * Loads named files whole into a shared, read-only Disk, each with its bytes and CRC-32. read_disk
 * resolves each path and read_file reads it under a size limit; disk_of then adds the checksums
 * and takes over the list. A file that cannot be read stays in the list with found false and a
 * reason, so one failure does not stop the others.
 */
#include "disk.h"

#include "data_files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<zlib.h>)
#include <zlib.h>
#define CELLDUEL_HAVE_ZLIB 1
#endif

namespace pc {
namespace {

// Pictures are 64,000 pixels and a palette: anything far larger is no picture.
constexpr size_t kMaxPicture = size_t{16} << 20;

// Whole multiples read as MiB, the rest as bytes: 16777216 gives "16 MiB", 1000 gives "1000
// bytes".
std::string mib(size_t bytes) {
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                  : std::to_string(bytes) + " bytes";
}

} // namespace

// The pointer leads into files, so it lasts only as long as the Disk. Of two files with the same
// name the first wins.
const DiskFile* Disk::find(std::string_view name) const {
    for (const DiskFile& file : files)
        if (file.name == name) return &file;
    return nullptr;
}

std::shared_ptr<const Disk> read_disk(const std::vector<std::string>& names,
                                      const std::string& data_dir) {
    std::vector<DiskFile> files;
    for (const std::string& name : names) {
        DiskFile file;
        file.name = name;
        file.path = find_data_file(data_dir, name);
        std::string bytes;
        file.found = read_file(file.path, "picture", kMaxPicture, bytes, file.reason);
        if (file.found) file.bytes.assign(bytes.begin(), bytes.end());
        files.push_back(std::move(file));
    }
    return disk_of(std::move(files));
}

std::shared_ptr<const Disk> disk_of(std::vector<DiskFile> files) {
    auto disk = std::make_shared<Disk>();
    for (DiskFile& file : files) {
        file.crc = crc32_of(file.bytes.data(), file.bytes.size());
        disk->files.push_back(std::move(file));
    }
    return disk;
}

bool read_file(const std::string& path, const char* what, size_t max_bytes, std::string& bytes,
               std::string& reason) {
    bytes.clear();
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type check below
    // then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Asking the open descriptor rather than the path makes the answer apply to the very file that
    // is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return false;
    }
    const std::string too_large = std::string(what) + " larger than " + mib(max_bytes);
    if (static_cast<uintmax_t>(info.st_size) > max_bytes) {
        reason = too_large;
        ::close(fd);
        return false;
    }
    bool read = true;
    try {
        bytes.reserve(static_cast<size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                reason = std::strerror(errno);
                read = false;
                break;
            }
            if (n == 0) break;
            if (bytes.size() + static_cast<size_t>(n) > max_bytes) { // it grew as it was read
                reason = too_large;
                read = false;
                break;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        reason = std::string(what) + " too large to hold in memory";
        read = false;
    }
    ::close(fd);
    // Swapping with an empty string gives the memory back as well; clear() would keep the
    // capacity.
    if (!read) std::string().swap(bytes);
    return read;
}

// Passing an earlier result as crc continues that checksum over more data. With size 0, data is
// not read and crc comes back unchanged.
uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc) {
#ifdef CELLDUEL_HAVE_ZLIB
    uLong value = crc;
    while (size > 0) {
        // zlib takes the length as a uInt, which can be narrower than size_t, so 3 GiB goes in as
        // three chunks of 2^30 bytes.
        const auto chunk = static_cast<uInt>(size > (1u << 30) ? (1u << 30) : size);
        value = crc32(value, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(value);
#else
    // Without zlib (the browser build): the same CRC, a byte at a time from a table.
    static constexpr auto kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, which applies the
            // polynomial without a branch: c = 1 becomes 0xEDB88320, c = 2 becomes 1.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            table[i] = c;
        }
        return table;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
#endif
}

} // namespace pc
