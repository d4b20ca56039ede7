// Any bytes as a command line, split at NUL bytes into arguments: parse_options
// either gives options within their ranges or a message for the usage line;
// every argument read as a time limit gives what atol would, saturated.
#include "fuzz_input.h"
#include "game.h"
#include "options.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Blanks and tabs, a sign, decimal digits; saturated at 2^31 - 1; below 2 is 60.
int32_t expected_limit(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 60;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    if (negative || value < 2) return 60;
    return static_cast<int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        args.emplace_back();
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0)
                args.emplace_back();
            else
                args.back() += static_cast<char>(data[i]);
        }
    }
    for (const std::string& arg : args)
        FUZZ_CHECK(cellduel::time_limit_from_argument(arg.c_str()) == expected_limit(arg));

    cellduel::Options options;
    std::string error;
    if (!cellduel::parse_options(args, options, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    if (options.help || options.version) return 0;
    FUZZ_CHECK(options.time_limit >= 2);
    FUZZ_CHECK(options.fps >= 0 && options.fps <= 1000);
    FUZZ_CHECK(options.scale >= 0 && options.scale <= 16);
    FUZZ_CHECK(!options.headless || options.fps >= 1);
    FUZZ_CHECK(options.script.empty() || options.headless);
    FUZZ_CHECK(!options.timedemo || options.headless);
    return 0;
}
