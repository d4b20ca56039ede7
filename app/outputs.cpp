/*
 * Checks where a run's results may be written and then writes the trace, the last picture and
 * standard output. The order is guard_standard_streams() before other files are opened, then
 * plan(), begin(), trace() for each line, and finish(). plan() only looks and remembers; begin()
 * opens the trace, as a temporary file, in place or on a standard stream. Trace errors are
 * remembered, not reported at once, so the game goes on and finish() turns them into a message and
 * exit status 1.
 */
#include "outputs.h"

#include "files.h"
#include "png_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace cellduel {
namespace {

using pc::directory_of;
using pc::locate;
using pc::Place;
using pc::temp_beside;

// Descriptors 0..2 that were closed at start-up and hold /dev/null for us.
bool g_placeholder[3] = {};

constexpr size_t kTraceBuffer = 64 * 1024;

// Compares device and inode, so another name for the same file is found too. Descriptors filled at
// start-up are left out, or a trace to /dev/null would count as standard output. If both streams
// go to one file, the answer is 1.
int stream_holding(const Place& place) {
    for (int fd : {1, 2}) {
        struct stat info;
        if (!g_placeholder[fd] && place.exists && ::fstat(fd, &info) == 0 &&
            info.st_dev == place.dev && info.st_ino == place.ino)
            return fd;
    }
    return -1;
}

void report(const std::string& what, const std::string& reason) {
    std::fprintf(stderr, "cellduel: %s: %s\n", what.c_str(), reason.c_str());
}

} // namespace

// A closed descriptor 0, 1 or 2 would be given to the next file opened, and messages would then
// land in that file. Hence this must run before anything else is opened or printed.
void guard_standard_streams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held != fd && held >= 0) {
            ::dup2(held, fd);
            ::close(held);
        }
        g_placeholder[fd] = true;
    }
    // The result lines go out at the end, after the trace, even on a terminal.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    // With both signals ignored, a closed pipe or a file size limit makes the write fail with an
    // error that can be reported, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool finish_stdout() {
    int error = 0;
    if (std::fflush(stdout) != 0)
        error = errno;
    else if (std::ferror(stdout))
        error = EIO; // an earlier flush failed; its reason is gone
    // Closing can fail even after a good flush; an earlier error is kept. Nothing may be printed
    // to stdout after this.
    if (std::fclose(stdout) != 0 && !error) error = errno;
    if (!error) return true;
    report("standard output", std::strerror(error));
    return false;
}

// finish() clears both members, so this acts only when a run ends without it: the unfinished
// temporary file goes and the target keeps its old content.
Outputs::~Outputs() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool Outputs::plan(const OutputPaths& paths, const std::vector<NamedInput>& inputs) {
    struct Planned {
        const char* option;
        const std::string& path;
        Target* target; // the trace's and the dump's are kept; the others are written by name
        bool whole;     // renamed into place: never a device, a pipe or a stream
        Place place;
    };
    Target record, net_log;
    Planned outputs[] = {{"--trace", paths.trace, &trace_, false, {}},
                         {"--dump", paths.dump, &dump_, true, {}},
                         {"--record", paths.record, &record, true, {}},
                         {"--net-log", paths.net_log, &net_log, true, {}}};
    for (Planned& out : outputs) {
        if (out.path.empty()) continue;
        std::string error;
        if (!locate(out.path, out.place, error)) {
            report(out.path, error);
            return false;
        }
        const Place& at = out.place;
        const std::string dir = directory_of(at.file);
        if (at.exists && S_ISDIR(at.mode))
            error = std::strerror(EISDIR);
        else if (at.exists && ::access(at.file.c_str(), W_OK) != 0)
            error = std::strerror(errno);
        else if (out.whole && at.exists && !S_ISREG(at.mode)) // the rename would replace it
            error = "not a regular file";
        else if (out.whole && stream_holding(at) >= 0)
            error = std::string(out.option) + (stream_holding(at) == 1
                                                   ? " names the same file as the standard output"
                                                   : " names the same file as the standard error");
        bool in_place = at.exists && !S_ISREG(at.mode); // a device or a pipe: written as it is
        // A temporary file and a rename need write and search rights on the directory; rights on
        // the file alone are not enough. An existing trace file in a read-only directory is
        // therefore written in place.
        if (error.empty() && !in_place && stream_holding(at) < 0 &&
            ::access(dir.c_str(), W_OK | X_OK) != 0) { // the directory takes no new file
            error = std::strerror(errno);
            // A trace may still be written into a file it may write, once the game runs.
            if (!out.whole && at.exists) {
                in_place = true;
                error.clear();
            }
        }
        if (!error.empty()) {
            report(out.path, error);
            return false;
        }
        // `path` is the name as given, for messages; `place` is the one opened or renamed to.
        out.target->path = out.path;
        out.target->place = at.file;
        out.target->stream = stream_holding(at);
        out.target->direct = in_place;
    }
    // Runs after the loop above because both places of a pair must be located first.
    for (size_t later = 1; later < std::size(outputs); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier) {
            const Planned &a = outputs[earlier], &b = outputs[later];
            if (!a.path.empty() && !b.path.empty() && a.place.same_as(b.place)) {
                report(b.path, std::string(b.option) + " names the same file as " + a.option);
                return false;
            }
        }
    for (const NamedInput& input : inputs) {
        Place in;
        std::string error;
        // An input that is empty or cannot be located is skipped without a message. The others
        // must not be overwritten by an output.
        if (input.path.empty() || !locate(input.path, in, error)) continue;
        for (const Planned& out : outputs) {
            if (!out.path.empty() && out.place.same_as(in)) {
                report(out.path,
                       std::string(out.option) + " names the same file as " + input.option);
                return false;
            }
        }
    }
    return true;
}

void Outputs::begin() {
    if (trace_.path.empty() || tracing_) return;
    // Set before opening, so that finish() also reports a trace that could not be opened.
    tracing_ = true;
    if (trace_.stream >= 0) {
        // A descriptor of its own, numbered 3 or more, so closing the trace leaves the stream
        // open.
        fd_ = ::fcntl(trace_.stream, F_DUPFD_CLOEXEC, 3);
    } else if (trace_.direct) { // truncates a regular file, never a device
        fd_ = ::open(trace_.place.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_TRUNC);
    } else {
        // Beside the target, so the later rename stays on one file system. mkostemp() writes the
        // final name into this string.
        std::string name = temp_beside(trace_.place);
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            temp_ = name;
            // The mask can only be read by setting it, so it is put back at once. mkostemp() makes
            // a private file; with a mask of 022 the mode becomes 0644, as for a file created
            // normally.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
        }
    }
    if (fd_ < 0) fail_trace(errno);
    buffer_.reserve(kTraceBuffer + 512);
}

void Outputs::trace(const std::string& line) {
    if (!tracing_ || trace_error_) return;
    buffer_ += line;
    buffer_ += '\n';
    if (buffer_.size() >= kTraceBuffer) flush_trace();
}

// write() may take only part of the buffer, so the loop goes on from `done`. An interrupted call
// is tried again; any other error empties the buffer and ends the loop.
void Outputs::flush_trace() {
    size_t done = 0;
    while (done < buffer_.size() && !trace_error_) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            fail_trace(errno);
    }
    buffer_.clear();
}

void Outputs::fail_trace(int error) {
    // Keeps the first error. 0 means "no error" in this field, so an unknown reason becomes EIO.
    if (!trace_error_) trace_error_ = error ? error : EIO;
    buffer_.clear();
}

int Outputs::finish(int status, const uint8_t* frame, const uint8_t* dac) {
    if (tracing_) {
        if (fd_ >= 0) {
            flush_trace();
            // Closed before the rename, because close() can still report a failed write, and then
            // the target must not be replaced.
            if (::close(fd_) != 0) fail_trace(errno);
            fd_ = -1;
        }
        if (!temp_.empty()) {
            if (!trace_error_ && std::rename(temp_.c_str(), trace_.place.c_str()) != 0)
                fail_trace(errno);
            if (trace_error_) ::unlink(temp_.c_str());
            temp_.clear();
        }
        if (trace_error_) {
            report(trace_.path, std::strerror(trace_error_));
            status = 1;
        }
        tracing_ = false;
    }
    // A null `frame` means there is no picture to write, and the dump is left out without an
    // error.
    if (!dump_.path.empty() && frame) {
        uint8_t palette[768];
        pc::dac_to_rgb(dac, palette);
        std::string error;
        if (!pc::write_indexed_png(dump_.place, 320, 200, frame, palette, error)) {
            report(dump_.path, error);
            status = 1;
        }
    }
    // Comes last so that a failure to deliver the result lines also changes the exit status.
    if (!finish_stdout()) status = 1;
    return status;
}

} // namespace cellduel
