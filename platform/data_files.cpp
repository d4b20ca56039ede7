/*
 * Picks the path for a data file by probing for regular files. A given data directory is used
 * without a probe; otherwise the current directory, the installed one, the executable's own and
 * its data/ subdirectory are tried in turn, with the bare name as the last resort.
 */
#include "data_files.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

bool is_file(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string executable_dir() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

} // namespace

std::string find_data_file(const std::string& data_dir, const std::string& name) {
    if (!data_dir.empty()) return data_dir + "/" + name;
    if (is_file(name)) return name;
    const std::string installed = std::string(CELLDUEL_DATA_DIR) + "/" + name;
    if (is_file(installed)) return installed;
    const std::string dir = executable_dir();
    if (!dir.empty()) {
        for (const std::string& candidate : {dir + "/" + name, dir + "/data/" + name})
            if (is_file(candidate)) return candidate;
    }
    return name;
}

} // namespace pc
