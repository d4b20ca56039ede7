// What the program did, for tests that must know when it got somewhere (the
// window's title shown, a key seen, the game paused, a screenshot saved; a
// network game under way): when CELLDUEL_TEST_REPORT names a file, one line
// is appended to it for each such event, at once, in the order they happen.
// Without it nothing is written. The lines (tests/README.md lists them) are
// for tests only: they may change with the tests that read them.
#pragma once

namespace pc {

// True when the environment asks for a report (checked once).
bool test_report_wanted();

// Appends one line (printf-style, without its line end) when a report is wanted.
void test_report(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace pc
