#include "web_keys.h"

#include "bindings.h"
#include "keys.h"

namespace pc {

ScanCode scan_code_of_web_key(std::string_view code) {
    const cellduel::window::PhysicalKey key = cellduel::window::key_of_web_code(code);
    if (key == 0) return ScanCode{};
    // The "/" key (53 on a PC) sends player 1's step key (keypad 5) instead, for
    // keyboards without a keypad; no binding uses 53.
    if (key == 0x35) return ScanCode{cellduel::kPlayerKeys[0].step};
    return ScanCode{cellduel::window::make_code(key), cellduel::window::is_extended(key)};
}

ScanCode page_key_of_web_key(std::string_view code) {
    if (code == kPagePlayer2Use) return ScanCode{cellduel::kPlayerKeys[1].use};
    const ScanCode key = scan_code_of_web_key(code);
    if (key.code == cellduel::kPlayerKeys[1].use) return ScanCode{}; // either Ctrl
    return key;
}

int key_bytes(ScanCode key, bool down, uint8_t bytes[2]) {
    if (key.code == 0 || key.code > 127) return 0;
    int n = 0;
    if (key.extended) bytes[n++] = 0xE0;
    bytes[n++] = static_cast<uint8_t>(key.code | (down ? 0 : 0x80));
    return n;
}

} // namespace pc
