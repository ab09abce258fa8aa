// A real terminal emulator (libvterm) fed the frame writer's bytes: after
// every frame it must show each cell and the cursor as the frame says, for a
// given terminal type (its terminfo entry) and size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "terminal/colours.h"
#include "terminal/frame_writer.h"

namespace tildoc::test {

// The terminal types the viewer is checked on; the last one has neither
// scroll regions nor insert and delete line.
const std::vector<std::string>& OracleTerminalTypes();

class TerminalOracle {
 public:
  // Throws std::runtime_error when the type has no terminfo entry.
  TerminalOracle(const std::string& type, int rows, int columns);
  ~TerminalOracle();
  TerminalOracle(const TerminalOracle&) = delete;
  TerminalOracle& operator=(const TerminalOracle&) = delete;

  // Writes the frame (at the top left) and compares the emulator's screen
  // with it: empty when they agree, else what differs, a line each.
  std::string Show(const terminal::TerminalFrame& frame);
  // The terminal takes a new size; what it showed is then unknown to the
  // writer, as after a real resize.
  void Resize(int rows, int columns);

  // The PC's screen as the viewer gives it to the writer on this terminal.
  terminal::TerminalFrame FrameOf(const pc::Pc& pc) const;

  // Bytes straight into the emulator, checked as the writer's are; what it
  // found wrong on the way.
  std::string Feed(const std::string& bytes);
  // The emulator's screen against a frame, as Show compares it.
  std::string Compare(const terminal::TerminalFrame& frame) const;

  const std::string& type() const { return type_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  terminal::ColourDepth depth() const { return depth_; }
  size_t bytes_written() const { return bytes_written_; }

 private:
  struct Emulator;
  void Select() const;

  std::string type_;
  int rows_, columns_;
  terminal::ColourDepth depth_ = terminal::ColourDepth::None;
  bool can_hide_cursor_ = false;
  bool wraps_at_once_ = false;
  bool back_colour_erase_ = false;
  // The attributes the terminal can show.
  bool bold_ = false, blink_ = false, underline_ = false, reverse_ = false;
  bool foreground_ = false, background_ = false;
  std::unique_ptr<terminal::FrameWriter> writer_;
  terminal::TerminalState state_;
  std::unique_ptr<Emulator> emulator_;
  size_t bytes_written_ = 0;
};

}  // namespace tildoc::test
