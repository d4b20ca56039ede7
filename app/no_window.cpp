// A build without a window: its ways of playing say so.
#include "modes.h"

#include <cstdio>

namespace cellduel::app {
namespace {

void no_window() {
    std::fprintf(stderr, "cellduel: built without a window; run with --headless\n");
}

} // namespace

std::string settings_path(const Options&) {
    return {};
}

bool play_window(Play& play) {
    no_window();
    play.status = 1;
    return false;
}

bool watch_demo(Play& play) {
    no_window();
    play.status = 1;
    return false;
}

std::unique_ptr<LocalSide> network_window(const Options&, uint32_t&) {
    no_window();
    return nullptr;
}

} // namespace cellduel::app
