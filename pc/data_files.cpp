#include "data_files.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pc {
namespace {

bool is_file(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string executable_dir() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The directories looked in without --data-dir, in order: the current one, the
// installed data directory, the one the executable's place implies (an install
// moved elsewhere, or staged under DESTDIR), the executable's own and its data/.
std::vector<std::string> search_dirs() {
    std::vector<std::string> dirs{".", CELLDUEL_DATA_DIR};
    const std::string exe = executable_dir();
    if (!exe.empty()) {
        for (const std::string& dir : {exe + "/" + CELLDUEL_DATA_FROM_BIN, exe, exe + "/data"}) {
            bool seen = false;
            for (const std::string& known : dirs) seen = seen || known == dir;
            if (!seen) dirs.push_back(dir);
        }
    }
    return dirs;
}

} // namespace

std::string find_data_file(const std::string& data_dir, const std::string& name) {
    if (!data_dir.empty()) return data_dir + "/" + name;
    const std::vector<std::string> dirs = search_dirs();
    for (const std::string& dir : dirs) {
        const std::string path = dir == "." ? name : dir + "/" + name;
        if (is_file(path)) return path;
    }
    std::string list;
    for (const std::string& dir : dirs) list += (list.empty() ? "" : ", ") + dir;
    std::fprintf(stderr, "cellduel: %s is in none of %s (--data-dir DIR names its directory)\n",
                 name.c_str(), list.c_str());
    return name;
}

} // namespace pc
