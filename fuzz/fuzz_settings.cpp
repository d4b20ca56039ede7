// Any bytes as a settings file (cellduel.ini), then as key events for the
// input mapper built from what was read. The settings keep every key to one
// action; the mapper's bytes are whole keyboard bytes (0xE0 only as a prefix)
// and, once everything is let go and two frames have passed, every key it
// pressed is released again.
#include "input_mapper.h"
#include "settings.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace cellduel::window;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text up to the first 0xFF byte; the key events after it.
    size_t split = 0;
    while (split < size && data[split] != 0xFF) ++split;
    const std::string text(reinterpret_cast<const char*>(data), split);
    std::vector<std::string> warnings;
    const Settings settings = parse_settings(text, "fuzz.ini", warnings);

    bool seen[2 * kExtended] = {};
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a)
            for (PhysicalKey key : settings.keys[p][a]) {
                if (key >= 2 * kExtended || seen[key]) std::abort();
                seen[key] = true;
            }

    InputMapper mapper(settings);
    uint8_t down[128] = {};
    auto deliver = [&](const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == 0xE0) {
                if (i + 1 == bytes.size() || bytes[i + 1] == 0xE0) std::abort(); // a lone prefix
                continue;
            }
            down[bytes[i] & 0x7F] = bytes[i] < 0x80;
        }
    };
    for (size_t i = split + 1; i + 1 < size; i += 2) {
        const uint8_t what = data[i], value = data[i + 1];
        switch (what & 3) {
        case 0:
            mapper.key(static_cast<PhysicalKey>(value | ((what & 4) ? kExtended : 0)),
                       (what & 8) != 0, (what & 16) != 0);
            break;
        case 1:
            mapper.action((what >> 2) & 1, static_cast<Action>(value % kActionCount),
                          (what & 8) != 0);
            break;
        default:
            deliver(mapper.take((what & 4) != 0));
            break;
        }
    }
    mapper.release_all();
    for (int i = 0; i < 2 * (3 + 2); ++i) deliver(mapper.take(i % 2 == 0));
    for (int p = 0; p < kPlayerCount; ++p)
        for (int a = 0; a < kActionCount; ++a)
            if (down[kGameKeys[p][a]]) std::abort();
    return 0;
}
