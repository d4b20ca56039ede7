// Any bytes as a keyboard script and as a demo. parse_script either accepts
// them, with the events in frame order and a title that presses space, or
// names the line and what is wrong in printable words. parse_demo likewise;
// a demo it accepts has its events and ticks in stamp order and a check for
// every frame, and reads back the same from its own text.
#include "demo.h"
#include "fuzz_input.h"
#include "script.h"

#include <algorithm>
#include <string>

namespace {

void check_error(std::string_view text, int line, const std::string& error) {
    const auto lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(line >= 1 && line <= lines);
    FUZZ_CHECK(!error.empty() && error.size() < 200);
    for (char c : error) FUZZ_CHECK(c >= 32 && c < 127);
}

void check_script(std::string_view text) {
    cellduel::Script script;
    int line = -1;
    std::string error;
    if (!cellduel::parse_script(text, script, line, error)) return check_error(text, line, error);
    for (size_t i = 1; i < script.frames.size(); ++i)
        FUZZ_CHECK(script.frames[i - 1].frame <= script.frames[i].frame);
    FUZZ_CHECK(std::find(script.title.begin(), script.title.end(), 57) != script.title.end());
    FUZZ_CHECK(!script.fps || (*script.fps >= 1 && *script.fps <= 1000));
}

void check_demo(std::string_view text) {
    using namespace cellduel::demo;
    Demo demo;
    int line = -1;
    std::string error;
    if (!parse_demo(text, demo, line, error)) return check_error(text, line, error);
    FUZZ_CHECK(demo.format >= 1 && demo.format <= kFormatVersion);
    FUZZ_CHECK(demo.frames == demo.checks.size());
    for (size_t i = 1; i < demo.events.size(); ++i)
        FUZZ_CHECK(!(demo.events[i].stamp < demo.events[i - 1].stamp));
    for (size_t i = 1; i < demo.ticks.size(); ++i)
        FUZZ_CHECK(!(demo.ticks[i].stamp < demo.ticks[i - 1].stamp));
    FUZZ_CHECK(!demo.virtual_clock || (demo.ticks.empty() && demo.fps >= 1));
    Demo again;
    FUZZ_CHECK(parse_demo(format_demo(demo), again, line, error));
    FUZZ_CHECK(format_demo(again) == format_demo(demo));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_script(text);
    check_demo(text);
    return 0;
}
