// What a run writes besides the game: the trace, the dump, the demo of
// --record, the net log and the lines on standard output. Every output is
// planned before the game (so a path that cannot be written, or that names an
// input or another output, stops the run with status 2 and nothing created),
// opened only once the game can run, written to a temporary file beside its
// name and renamed into place at the end (links followed to the file they
// name, dangling ones too), and every failure is reported with the reason the
// failing call itself gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cellduel {

// Call first in main: a closed descriptor 0, 1 or 2 is taken by /dev/null
// opened read-only, so no file of ours becomes stdin, stdout or stderr (and a
// write to a closed stdout still fails); stdout is held until finish_stdout;
// a write beyond the file size limit or into a closed pipe fails with its
// error instead of killing the program.
void guard_standard_streams();

// Flushes and closes stdout. False, with `cellduel: standard output: REASON`
// on stderr, when any of its writes failed.
bool finish_stdout();

// A file the run reads, e.g. {"--script", "game.script"}: no output may name it.
struct NamedInput {
    std::string option;
    std::string path;
};

// What the run writes, by option; an empty path is not written.
struct OutputPaths {
    std::string trace; // line by line: a device, a pipe or a stream may take it
    std::string dump;  // these three are whole files, renamed into place
    std::string record;
    std::string net_log;
};

class Outputs {
  public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs();

    // Before the game: checks that every output can be written, that no two
    // name one file and none names an input, however spelled (links, hard
    // links, ./ and ..), and that no whole file would replace a device, a pipe
    // or the standard output. Creates nothing. False after printing why (exit
    // status 2).
    bool plan(const OutputPaths& outputs, const std::vector<NamedInput>& inputs);

    // Once the game can run: opens the trace.
    void begin();

    // One trace line, without its line end.
    void trace(const std::string& line);

    // After the game: finishes the trace and moves it into place, writes the
    // dump of `frame` (320 x 200 bytes; nothing when null) with the DAC's
    // colours, then finishes stdout (the result lines). Returns `status`, or 1
    // when any of them failed, each failure reported on stderr.
    int finish(int status, const uint8_t* frame, const uint8_t* dac);

  private:
    struct Target {
        std::string path;    // as the user gave it
        std::string place;   // the file to replace (links followed), or the device to open
        bool direct = false; // opened as it is: a device, a pipe, a file in a locked directory
        int stream = -1;     // 1 or 2: the trace goes into our own stdout or stderr
    };
    void flush_trace();
    void fail_trace(int error);

    Target trace_, dump_;
    bool tracing_ = false;
    int fd_ = -1;
    std::string temp_;
    std::string buffer_;
    int trace_error_ = 0;
};

} // namespace cellduel
