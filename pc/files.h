// Files as the programs read and write them, whole: one reader for every file
// read (pictures, scripts, demos, settings, net logs), one writer for every
// file written whole (demos, net logs; the dump's PNG writer works alike), and
// where a path leads once links are followed.
#pragma once

#include <string>
#include <sys/types.h>

namespace pc {

// The one reader of every file the programs read (pictures, scripts, demos,
// settings, net logs): `path` whole into `bytes`, at most `max_bytes` of it.
// A directory, a pipe, a socket or a device is refused without waiting for a
// writer or a key ("not a regular file"; a directory gets its errno text), so
// are a file past the cap ("WHAT larger than N MiB", `what` naming the kind of
// file: "script", "demo") and one that does not fit in memory ("WHAT too large
// to hold in memory"). False with `reason` set.
bool read_file(const std::string& path, const char* what, size_t max_bytes, std::string& bytes,
               std::string& reason);

// Where a path leads: an existing file (its device and inode), or a name
// still to be created (its directory's real path and the name).
struct Place {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    std::string file; // the real path of a regular file or of a name to create; else the path
    // Whether two places are one file, however their paths were spelled.
    bool same_as(const Place& other) const {
        if (exists != other.exists) return false;
        return exists ? dev == other.dev && ino == other.ino : file == other.file;
    }
};

// Follows `path` to what it names. A dangling symbolic link leads to the
// name it points at, which is where the file will be created. False with
// `error` when the path cannot lead anywhere (no such directory, a loop).
bool locate(const std::string& path, Place& place, std::string& error);

// The directory part of `path` ("." for a bare name).
std::string directory_of(const std::string& path);

// A template for mkstemp: a short name of our own in `file`'s directory,
// whatever the length of `file`'s name.
std::string temp_beside(const std::string& file);

// Writes `text` as the file `path` names: through a temporary file beside it,
// renamed over it once every byte is written, a link followed to the file it
// names (one that dangles: to the name it points at). Refuses a directory, a
// device or a pipe. False with `error` (the reason) when anything fails;
// nothing is left behind.
bool replace_file(const std::string& path, const std::string& text, std::string& error);

} // namespace pc
