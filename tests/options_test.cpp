/*
 * Checks how command line words become settings, and how three tallies become a winner. Most tests
 * walk a table of cases: parse_options gets the words without a program name, fills an Options and
 * returns true, or returns false with a message in error. The time limit has its own conversion,
 * tested directly first and then again through the parsed options. Network options get separate
 * tables, because they bring defaults of their own and exclude many of the local ones.
 */
#include "arena.h"
#include "game.h"
#include "options.h"

#include <gtest/gtest.h>

#include <memory>

#include <climits>

namespace cellduel {
namespace {

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit. A result below 2, or no number at all, gives the default of 60.
TEST(TimeLimitTest, ConvertsAsAtolWouldButSaturates) {
    struct Case {
        const char* argument;
        int32_t limit;
    };
    // The large values show why it must saturate: 2147483648 wrapped to 32 bits would be negative,
    // hence below 2, and would give 60 instead of the largest limit.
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
    // A later player wins only with a strictly higher tally: {4, 5, 5} goes to 2, not 3. The rows
    // with 65535 catch a signed comparison, which would read it as -1 and give the first of them
    // to player 3.
    const Case cases[] = {{0, 0, 0, 1}, {5, 5, 5, 1}, {4, 5, 5, 2},         {5, 4, 5, 1},
                          {4, 4, 5, 3}, {0, 1, 0, 2}, {65535, 65534, 0, 1}, {1, 65535, 65535, 2}};
    auto game = std::make_unique<Game>();
    for (const Case& c : cases) {
        // Players count from 1, so tally[0] plays no part here.
        game->tally[1] = c.one, game->tally[2] = c.two, game->tally[3] = c.three;
        EXPECT_EQ(winner(*game), c.winner) << c.one << " " << c.two << " " << c.three;
    }
}

TEST(OptionsTest, LongOptionsAndPositionals) {
    Options o;
    std::string error;
    // Values may follow an equals sign or stand as the next word. A dash before a digit does not
    // make "-5" an option, and the second positional, "9", does not replace it as the limit.
    ASSERT_TRUE(parse_options(
        {"--headless", "--fps=50", "-5", "--script", "s.txt", "9", "--trace=t"}, o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.fps, 50);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.trace, "t");
    EXPECT_EQ(o.time_limit, 60); // "-5" is the first positional, and below 2
    // After "--" even "--help" is a plain positional.
    ASSERT_TRUE(parse_options({"--", "--help"}, o, error));
    EXPECT_FALSE(o.help);
    ASSERT_TRUE(parse_options({"-h"}, o, error));
    EXPECT_TRUE(o.help);
    // The same Options served the headless call above. A headless game refuses 0 frames a second,
    // so this passes only because each call starts again from the defaults.
    ASSERT_TRUE(parse_options({"--fps", "0"}, o, error)); // uncapped, in a window
    EXPECT_EQ(o.fps, 0);
    // The window's display settings and settings file.
    ASSERT_TRUE(parse_options({"--calm", "--colour-blind", "--config", "my.ini"}, o, error));
    EXPECT_TRUE(o.calm && o.colour_blind);
    EXPECT_EQ(o.config, "my.ini");
    // The other spelling sets the same field, and calm from the call before is gone.
    ASSERT_TRUE(parse_options({"--color-blind"}, o, error));
    EXPECT_TRUE(o.colour_blind && !o.calm);
}

TEST(OptionsTest, BadCommandLines) {
    // Among these are options whose value is missing or empty, numbers out of range, and plain
    // switches that were given a value.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},           {"--script"},      {"--fps"},
        {"--fps", "abc"},      {"--fps", "1001"}, {"--headless", "--fps", "0"},
        {"--headless=yes"},    {"--scale", "0"},  {"--trace="},
        {"--script", "s.txt"}, // a script needs --headless
        {"--config="},         {"--config"},      {"--calm=yes"},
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

namespace cellduel {
namespace {

TEST(OptionsTest, NetworkGames) {
    // What is not given shows as a default: port 24640, input delay -1 and limit 60.
    struct Case {
        std::vector<std::string> args;
        bool host;
        std::string join_host;
        uint16_t port;
        int input_delay;
        int32_t limit;
    };
    // --host takes a following word as its port but leaves a following option alone. In the second
    // row 90 comes before it and is the time limit, while 5000 is the port.
    const Case cases[] = {
        {{"--host"}, true, "", 24640, -1, 60},
        {{"90", "--host", "5000"}, true, "", 5000, -1, 90},
        {{"--host=7", "--input-delay", "0"}, true, "", 7, 0, 60},
        {{"--host", "--input-delay=8"}, true, "", 24640, 8, 60},
        {{"--join", "example.org"}, false, "example.org", 24640, -1, 60},
        {{"--join=10.0.0.2:3000", "--headless", "--script", "k"}, false, "10.0.0.2", 3000, -1, 60},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(parse_options(c.args, o, error)) << c.args[0] << ": " << error;
        EXPECT_TRUE(o.network());
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.join_host, c.join_host);
        EXPECT_EQ(o.port, c.port);
        EXPECT_EQ(o.input_delay, c.input_delay);
        EXPECT_EQ(o.time_limit, c.limit);
    }
}

TEST(OptionsTest, BadNetworkCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The numbers sit just outside their ranges: ports 0 and 65536, and input delay 9 where the
    // test above accepts 0 and 8. 65536 would become 0 if it were cut to 16 bits.
    const Case cases[] = {
        {{"--host", "--join", "a"}, "--host and --join exclude each other"},
        {{"--host=0"}, "--host takes a port 1..65535, not '0'"},
        {{"--host", "65536"}, "--host takes a port 1..65535, not '65536'"},
        {{"--join", "a:"}, "--join takes HOST or HOST:PORT (PORT 1..65535), not 'a:'"},
        {{"--join"}, "option --join needs a value"},
        {{"--join", "a", "30"}, "the host sets the time limit: give LIMIT to --host"},
        {{"--host", "--input-delay", "9"}, "--input-delay takes a number 0..8, not '9'"},
        {{"--host", "--fps", "60"}, "a network game runs at 35 frames a second (no --fps)"},
        {{"--host", "--timedemo"}, "--timedemo cannot play over the network"},
        {{"--host", "--trace", "t"},
         "--trace, --dump and --play are for games on one machine (use --net-log)"},
        {{"--join", "a", "--play", "d.demo"},
         "--trace, --dump and --play are for games on one machine (use --net-log)"},
        {{"--net-log", "x"}, "--net-log and --test-flip-frame need --host or --join"},
        {{"--host", "--p2", "cpu"},
         "--p1 and --p2 are for games on one machine: over the network each side plays its own "
         "keys"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse_options(c.args, o, error)) << c.error;
        // The whole text is compared, so rewording a message in the parser means changing this
        // table as well.
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace cellduel
