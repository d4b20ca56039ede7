/*
 * Reads and writes whole files through POSIX calls, reporting failures as text in a string.
 * Reading checks the opened descriptor, then copies up to a cap. Writing first asks locate where
 * the path really leads, fills a temporary file in that same directory, and renames it into place
 * as the last step.
 */
#include "files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

// Whole mebibytes are printed as such: 16777216 gives "16 MiB", 1000 gives "1000 bytes".
std::string mib(size_t bytes) {
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                  : std::to_string(bytes) + " bytes";
}

} // namespace

bool read_file(const std::string& path, const char* what, size_t max_bytes, std::string& bytes,
               std::string& reason) {
    bytes.clear();
    // O_NONBLOCK lets the open of a pipe with no writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is checked afterwards on the
    // descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Zeroed so that, if fstat fails, the mode below matches no file type.
    struct stat info {};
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
    // Both reserve and append can throw; catching here lets the descriptor still be closed below.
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
            // The size check above saw only one moment, so the cap is enforced again per chunk. A
            // file of exactly max_bytes passes.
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
    // Swapping with an empty string also releases the memory, which clear() need not do; a failed
    // read leaves no partial contents.
    if (!read) std::string().swap(bytes);
    return read;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/x" gives "/", since cutting at the slash would leave an empty string; "a/b" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool locate(const std::string& path, Place& place, std::string& error) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        place.exists = true;
        place.dev = info.st_dev;
        place.ino = info.st_ino;
        place.mode = info.st_mode;
        place.file = path;
        if (S_ISREG(info.st_mode)) {
            char* real = ::realpath(path.c_str(), nullptr);
            if (!real) {
                error = std::strerror(errno);
                return false;
            }
            place.file = real;
            std::free(real);
        }
        return true;
    }
    // Only a missing name goes on to the search below for a place to create it.
    if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    std::string name = path;
    // Links are followed by hand because realpath fails when the final target does not exist. The
    // walk ends at the first name that is not a link, and gives up with ELOOP if a link is still
    // found after 40 hops.
    for (int hops = 0;; ++hops) {
        struct stat link;
        if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        char target[4096];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
        if (hops == 40 || n <= 0) {
            error = std::strerror(n < 0 ? errno : ELOOP);
            return false;
        }
        // readlink adds no terminating null, so the length comes from n.
        const std::string to(target, static_cast<size_t>(n));
        // A relative target counts from the link's own directory: "a/link" pointing to "b" gives
        // "a/b".
        name = to[0] == '/' ? to : directory_of(name) + "/" + to;
    }
    if (name.back() == '/') { // a directory that does not exist cannot be created as a file
        error = std::strerror(EISDIR);
        return false;
    }
    char* real = ::realpath(directory_of(name).c_str(), nullptr);
    if (!real) {
        error = std::strerror(errno);
        return false;
    }
    const std::string dir(real);
    std::free(real);
    place.exists = false;
    // The root is dropped to avoid "//name". For a bare name rfind gives npos, and npos + 1 wraps
    // to 0, which keeps the whole name.
    place.file = (dir == "/" ? "" : dir) + "/" + name.substr(name.rfind('/') + 1);
    return true;
}

std::string temp_beside(const std::string& file) {
    // The same directory normally means the same file system, which rename needs.
    return directory_of(file) + "/.cellduel-XXXXXX";
}

bool replace_file(const std::string& path, const std::string& text, std::string& error) {
    Place at;
    if (!locate(path, at, error)) return false;
    if (at.exists && !S_ISREG(at.mode)) { // the rename would put a file in its place
        error = S_ISDIR(at.mode) ? std::strerror(EISDIR) : "not a regular file";
        return false;
    }
    std::string temp = temp_beside(at.file);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int failure = 0;
    // A write may take only part of the text, so the loop resumes at done. EINTR is retried, and a
    // write of 0 bytes becomes EIO so that the loop cannot spin.
    for (size_t done = 0; done < text.size() && !failure;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            failure = n == 0 ? EIO : errno;
    }
    // The mask can only be read by setting it, hence the second call to restore it. mkostemp makes
    // the file private to its owner; with a mask of 022 it becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // close can report a late write error, so it is checked before the rename; an earlier failure
    // keeps its own code.
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && std::rename(temp.c_str(), at.file.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temp.c_str());
        error = std::strerror(failure);
        return false;
    }
    return true;
}

} // namespace pc
