// Where the game's pictures are found.
#pragma once

#include <string>

namespace pc {

// Sets the directory given with --data-dir (empty: none), and the path of the
// running executable (argv[0] or /proc/self/exe) for the build-tree fallback.
void set_data_dir(const std::string& dir);

// The path to open for data file `name`: in the --data-dir if one was given
// (there only); otherwise the first that exists of the current directory, the
// installed data directory, the data directory beside the executable's
// (bin/../share/cellduel, for an install moved or staged elsewhere) and the
// executable's own directory (and its data/ subdirectory); otherwise `name`
// itself, in the current directory, after a message naming every directory.
std::string find_data_file(const std::string& name);

} // namespace pc
