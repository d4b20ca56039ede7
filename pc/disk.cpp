/*
 * Turns a list of names into an in-memory disk, shared and read-only to its holders. read_disk
 * finds and reads each name, then passes the entries to disk_of, which adds the CRCs; bytes
 * already in memory enter at disk_of. A file that cannot be read keeps its entry, with the reason.
 */
#include "disk.h"

#include "data_files.h"
#include "files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

// With duplicate names the first entry wins. The pointer is into this disk's vector, so it must
// not outlive the disk.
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
        // Replaces any CRC the caller set; an entry without bytes gets 0.
        file.crc = crc32_of(file.bytes.data(), file.bytes.size());
        disk->files.push_back(std::move(file));
    }
    return disk;
}

uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc) {
#ifdef CELLDUEL_HAVE_ZLIB
    uLong value = crc;
    while (size > 0) {
        // zlib takes the length as a uInt, which can be narrower than size_t, so input goes in
        // pieces of at most 1 GiB.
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
            // The subtraction makes a mask of all ones when the low bit is set, else zero. For i =
            // 128, seven plain shifts leave 1 and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            table[i] = c;
        }
        return table;
    }();
    // This undoes the inversion at the return, so a CRC passed back in carries on as if the bytes
    // were joined.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
#endif
}

} // namespace pc
