#include "test_report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pc {
namespace {

// The report's descriptor: -1 when none is wanted or it cannot be opened.
int report_fd() {
    static const int fd = [] {
        const char* path = std::getenv("CELLDUEL_TEST_REPORT");
        if (!path || !*path) return -1;
        const int opened = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
        if (opened < 0)
            std::fprintf(stderr, "cellduel: %s: cannot write the test report: %s\n", path,
                         std::strerror(errno));
        return opened;
    }();
    return fd;
}

} // namespace

bool test_report_wanted() {
    return report_fd() >= 0;
}

void test_report(const char* format, ...) {
    const int fd = report_fd();
    if (fd < 0) return;
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    size_t size = std::strlen(line);
    line[size++] = '\n';
    // One write for the whole line, so that a reader never sees half of one.
    while (::write(fd, line, size) < 0 && errno == EINTR) {
    }
}

} // namespace pc
