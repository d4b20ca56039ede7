// The pictures the game opens, by the names it opens them with. Every list of
// them (the runners' disks, the picture program, the build's data files and
// the page's) comes from here; the build reads the names out of this file.
#pragma once

#include <string>
#include <vector>

namespace cellduel {

// The title screen, whose palette the whole game keeps.
inline constexpr char kTitlePicture[] = "vasktitl.pcx";
// The arena's background, shown through the title's palette.
inline constexpr char kArenaPicture[] = "vask2.pcx";

// Both, as a disk is read with them (pc::read_disk).
inline std::vector<std::string> picture_files() {
    return {kTitlePicture, kArenaPicture};
}

} // namespace cellduel
