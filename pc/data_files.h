// Where the game's pictures are found.
#pragma once

#include <string>

namespace pc {

// The path to open for data file `name`: in `data_dir` (--data-dir) if one is
// given (there only); otherwise the first that exists of the current directory,
// the installed data directory, the data directory beside the executable's
// (bin/../share/cellduel, for an install moved or staged elsewhere) and the
// executable's own directory (and its data/ subdirectory); otherwise `name`
// itself, in the current directory, after a message naming every directory.
std::string find_data_file(const std::string& data_dir, const std::string& name);

} // namespace pc
