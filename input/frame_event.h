// A key byte delivered at the start of a frame of play: what a script's "at F"
// lines, a tournament's players and a match's record hold, and what a
// network game's inputs become.
#pragma once

#include <cstdint>
#include <vector>

namespace cellduel {

struct FrameEvent {
    uint64_t frame = 0; // delivered at the start of this frame
    uint8_t byte = 0;
    friend bool operator==(const FrameEvent&, const FrameEvent&) = default;
};
using FrameEvents = std::vector<FrameEvent>; // in frame order

} // namespace cellduel
