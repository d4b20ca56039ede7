// Placeholder runner until the game is a value (the page's plumbing only).
#include "web.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {
uint8_t screen[64000];
uint8_t dac[768];
std::string line;
bool frame(double, void*) {
    for (auto b : pc::web::take_key_bytes()) screen[b] = 15;
    pc::web::show_picture(screen, dac, 0xFF);
    return true;
}
} // namespace

extern "C" {
void cellduel_add_file(const char*, const uint8_t*, int) {}
void cellduel_new_game(int, int) {
    for (int i = 0; i < 64000; ++i) screen[i] = static_cast<uint8_t>(i % 16);
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
    pc::web::tell_page("title", "");
}
void cellduel_watch_demo(const uint8_t*, int) {}
void cellduel_watch_script(const char*) {}
int cellduel_has_demo() {
    return 0;
}
void cellduel_download_demo() {}
const char* cellduel_state_line() {
    return "";
}
const char* cellduel_stats() {
    return "";
}
const char* cellduel_test_run(const char*, int) {
    return "";
}
double cellduel_bench_generation(int, int, int) {
    return 0;
}
}

int main() {
    std::array<bool, 128> keys{};
    keys[57] = true;
    pc::web::start_page(keys);
    pc::web::run_on_animation_frames(frame, nullptr);
}
