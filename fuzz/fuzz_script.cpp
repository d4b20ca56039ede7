// Any bytes as a keyboard script: parse_script either accepts them, with the
// events in frame order and a title that presses space, or names the line and
// what is wrong in printable words.
#include "fuzz_input.h"
#include "script.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pc::Script script;
    int line = -1;
    std::string error;
    if (pc::parse_script(text, script, line, error)) {
        for (size_t i = 1; i < script.frames.size(); ++i)
            FUZZ_CHECK(script.frames[i - 1].frame <= script.frames[i].frame);
        FUZZ_CHECK(std::find(script.title.begin(), script.title.end(), 57) != script.title.end());
        FUZZ_CHECK(!script.fps || (*script.fps >= 1 && *script.fps <= 1000));
        return 0;
    }
    const auto lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(line >= 1 && line <= lines);
    FUZZ_CHECK(!error.empty() && error.size() < 200);
    for (char c : error) FUZZ_CHECK(c >= 32 && c < 127);
    return 0;
}
