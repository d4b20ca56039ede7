// Screenshots: the machine's screen as an indexed PNG (its bytes through the
// pixel mask, the DAC's colours; nothing the window draws beyond it), under
// the next free name cellduel-0001.png, ... in the current directory. No SDL.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Saves `screen` (320 x 200) with `dac` and `mask` under the first free name
// from cellduel-`next`.png on, never replacing a file (nor a dangling link),
// and moves `next` past it. True with `name` set; false after saying why on
// stderr.
bool save_screenshot_file(const uint8_t* screen, const uint8_t* dac, uint8_t mask, int& next,
                          std::string& name);

} // namespace pc
