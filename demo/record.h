// Recording demos: an observer of a game's input that keeps the demo in
// memory, and writing it to a file safely (a temporary file renamed into
// place), by default into the user's data directory.
#pragma once

#include "demo.h"
#include "seam.h"

#include <string>

namespace cellduel::demo {

class Recorder final : public Observer {
  public:
    // A demo of a game started with `config` on `disk`.
    Recorder(const GameConfig& config, const pc::Disk& disk, const std::string& game_version);
    // A demo that begins as a copy of `demo` up to `cut` (the events and
    // ticks stamped before it, the checks of the frames before it), to be
    // played on from there.
    Recorder(const Demo& demo, const Stamp& cut);

    void key(const Game& game, uint8_t byte) override;
    void tick(const Game& game, uint32_t value) override;
    void quit(const Game& game) override;
    void restart() override;
    // After each frame of play: its check line.
    void frame(const Game& game) override;
    // At the end of the game, its result text taken (run_game takes it): the end line.
    void finish(const Game& game);

    // Notes that the computer plays `side` (0 or 1) at `level` (0: a person).
    void set_player(int side, int level) {
        demo_.players[side] = level > 0 ? "cpu:" + std::to_string(level) : std::string();
    }

    const Demo& demo() const { return demo_; }

  private:
    Demo demo_;
};

// Writes `demo` to `path` through a temporary file in the same directory,
// renamed over `path` once every byte is written (a link is followed to the
// file it names). False with `error` set when anything fails; nothing is left behind.
bool write_demo_file(const std::string& path, const Demo& demo, std::string& error);

// The directory where window games are kept: $XDG_DATA_HOME/cellduel/demos,
// or ~/.local/share/cellduel/demos; created when missing. "" with `error`
// when there is none.
std::string demo_directory(std::string& error);
// A new name in `dir` for a demo made now: YYYY-MM-DD-HHMMSS.demo (-2, -3, ... when taken).
std::string new_demo_path(const std::string& dir);
// Removes the oldest of the demos in `dir` that new_demo_path named (by the
// date and time in their names, never by the files' times) beyond the newest
// `keep`; `written`, the one just written, counts among those kept and is never
// removed. Other files, other demos among them, are left alone.
void keep_newest_demos(const std::string& dir, size_t keep, const std::string& written = "");

// Reads a demo file whole (at most 256 MiB). False with `error` set.
bool read_demo_file(const std::string& path, std::string& text, std::string& error);

} // namespace cellduel::demo
