// What the fuzz targets share: a scratch file for inputs that the game reads
// from disk, and a check that stops the run when a promise is broken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace cellduel_fuzz {

// A file of this process's own in /dev/shm (or $TMPDIR when there is none),
// removed at exit.
class ScratchFile {
  public:
    explicit ScratchFile(const char* tag) {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        path_ = std::string(dir ? dir : "/tmp") + "/cellduel-fuzz-" + tag + "-" +
                std::to_string(::getpid());
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's contents with `size` bytes.
    void write(const uint8_t* data, size_t size) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (!file) std::abort();
        if (size && std::fwrite(data, 1, size, file) != size) std::abort();
        if (std::fclose(file) != 0) std::abort();
    }
    const char* path() const { return path_.c_str(); }

  private:
    std::string path_;
};

// A broken promise is a finding: say which and abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

} // namespace cellduel_fuzz
