// The disk the program sees: each file it may open, read once by the runner
// before the game starts. A game never reads the real file system; it opens
// its pictures from here, so every copy of a game sees the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct DiskFile {
    std::string name;   // as the program opens it ("vasktitl.pcx")
    std::string path;   // where the runner found it
    bool found = false; // false: the open fails
    std::string reason; // why it could not be read (when !found)
    std::vector<uint8_t> bytes;
    uint32_t crc = 0; // CRC-32 of the bytes
};

struct Disk {
    std::vector<DiskFile> files;
    // The file the program opens as `name`, or null when there is no such entry.
    const DiskFile* find(std::string_view name) const;
};

// Reads each of `names` from where find_data_file finds it for `data_dir`. A file that is
// missing or is not a regular file (a directory, a pipe, a device) is on the
// disk as not found, with the reason. Never blocks on a pipe.
std::shared_ptr<const Disk> read_disk(const std::vector<std::string>& names,
                                      const std::string& data_dir);

// A disk made of bytes in memory (tests, fuzzers).
std::shared_ptr<const Disk> disk_of(std::vector<DiskFile> files);

// CRC-32 (the one of zlib and PNG); with `crc`, that of the bytes before, it goes on from there.
uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc = 0);

} // namespace pc
