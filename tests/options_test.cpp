#include "arena.h"
#include "game.h"
#include "options.h"

#include <gtest/gtest.h>

#include <memory>

#include <climits>

namespace cellduel {
namespace {

TEST(TimeLimitTest, ConvertsAsAtolWouldButSaturates) {
    struct Case {
        const char* argument;
        int32_t limit;
    };
    const Case cases[] = {
        {nullptr, 60},
        {"0", 60},
        {"1", 60},
        {"-5", 60},
        {"abc", 60},
        {"2", 2},
        {"", 60},
        {"-", 60},
        {"+", 60},
        {"  7", 7},
        {"\t9", 9},
        {"7x", 7},
        {"+30", 30},
        {"99999999999999999999", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-99999999999999999999", 60},
        {"2147483647", INT32_MAX},
        {" -3", 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(time_limit_from_argument(c.argument), c.limit)
            << (c.argument ? c.argument : "(none)");
}

TEST(WinnerTest, HighestTallyWinsAndTiesGoToTheLowerNumber) {
    struct Case {
        uint16_t one, two, three;
        int winner;
    };
    const Case cases[] = {{0, 0, 0, 1}, {5, 5, 5, 1}, {4, 5, 5, 2},         {5, 4, 5, 1},
                          {4, 4, 5, 3}, {0, 1, 0, 2}, {65535, 65534, 0, 1}, {1, 65535, 65535, 2}};
    auto game = std::make_unique<Game>();
    for (const Case& c : cases) {
        game->tally[1] = c.one, game->tally[2] = c.two, game->tally[3] = c.three;
        EXPECT_EQ(winner(*game), c.winner) << c.one << " " << c.two << " " << c.three;
    }
}

TEST(OptionsTest, LongOptionsAndPositionals) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options(
        {"--headless", "--fps=50", "-5", "--script", "s.txt", "9", "--trace=t"}, o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.fps, 50);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.trace, "t");
    EXPECT_EQ(o.time_limit, 60); // "-5" is the first positional, and below 2
    ASSERT_TRUE(parse_options({"--", "--help"}, o, error));
    EXPECT_FALSE(o.help);
    ASSERT_TRUE(parse_options({"-h"}, o, error));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(parse_options({"--fps", "0"}, o, error)); // uncapped, in a window
    EXPECT_EQ(o.fps, 0);
}

TEST(OptionsTest, BadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},           {"--script"},      {"--fps"},
        {"--fps", "abc"},      {"--fps", "1001"}, {"--headless", "--fps", "0"},
        {"--headless=yes"},    {"--scale", "0"},  {"--trace="},
        {"--script", "s.txt"}, // a script needs --headless
    };
    for (const auto& args : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse_options(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace cellduel
