// A scratch directory for a test's files, removed afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cellduel::testing {

// Use one object per directory and do not copy it: each destructor removes the whole tree at its
// path.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/cellduel-test-XXXXXX";
        // mkdtemp fills in the X characters in place, so the pattern must be a writable array.
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    // Replaces an existing file's contents; the parent directory must already exist.
    static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty.
    static std::vector<uint8_t> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string path_;
};

} // namespace cellduel::testing
