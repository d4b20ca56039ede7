// A network game as a demo: the game both machines confirmed, played again
// from its record (the title's space, then each frame's key bytes from both
// players' inputs) and recorded, so it can be watched and checked like any
// other game.
#pragma once

#include "net_play.h"
#include "record.h"

#include <functional>
#include <memory>
#include <string>

namespace cellduel {

// The recorder of the game in `record`; `last` is left as the replay ends (the
// result, or the frame where a quit ended a game the other side left).
// `on_frame` (if set) sees the game after each frame.
std::unique_ptr<demo::Recorder>
record_network_game(const NetGameRecord& record, const std::string& version, Game& last,
                    const std::function<void(const Game&)>& on_frame = {});

} // namespace cellduel
