// The per-frame trace line.
#pragma once

#include "game.h"

#include <cstdint>
#include <string>

namespace cellduel {

// One trace line (without its line end) for the state as the frame leaves it:
// frame=F elapsed=E p1=X,Y,T,S0,S1,S2,S3 p2=... tally=A,B,C arena=CRC fb=CRC dac=CRC screen=CRC
// (F is the frame just played, game.frame - 1).
std::string trace_line(const Game& game);

} // namespace cellduel
