// The emulated PC's text screen on the controlling terminal, through its
// terminfo entry: every cell of the 80x25 frame buffer at the top left, the cursor
// where the BIOS cursor is, and only what changed sent to the terminal.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "terminal/colours.h"
#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"

namespace tildoc::terminal {

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int text_rows = 25;
inline constexpr int text_columns = 80;

class Display {
 public:
  // Takes the terminal on standard input and output. Throws TerminalError.
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Shows the PC's screen where it differs from what the terminal shows
  // (everything with force), or the notice while the terminal is too small.
  void Draw(const pc::Pc& pc, bool force = false);
  // The terminal changed size: follow it and draw everything again.
  void Resize();
  void Beep();

  // A line of code page 437 text shown in place of the PC's footer row, in
  // white on red, until it is set empty again.
  void set_footer_message(std::string cp437) { footer_message_ = std::move(cp437); }

  // Lines of the viewer's own over the top of the screen, for a question;
  // the cursor waits after the last one. The next Draw takes them away.
  // Returns whether the terminal showed every line whole.
  bool ShowQuestion(const std::vector<std::string>& lines);

  // Hands the terminal to another program and takes it back.
  void Suspend();
  void Resume();
  bool suspended() const { return suspended_; }
  // The viewer's own terminal modes, for reading a key while suspended.
  void RawInput();

  // Gives the terminal back for good. With a PC, its screen is left on the
  // terminal's normal screen, down to the cursor's row, as it stays on DOS.
  void Close(const pc::Pc* final_screen);

  // For the signal handlers: the shell's terminal modes and what undoes ours.
  const termios& shell_modes() const { return shell_modes_; }
  const std::string& reset_string() const { return reset_; }
  bool utf8() const { return utf8_; }
  // Writes to the terminal while suspended.
  void WriteText(const std::string& bytes);
  // Clears the terminal while suspended.
  void ClearTerminal();

 private:
  struct Look {
    bool visible;
    CellStyle style;  // for the frame writer
  };
  using Frame = std::array<pc::Cell, text_rows * text_columns>;

  const Look& LookOf(uint8_t attribute, bool monochrome);
  // The terminal's size, from the terminal where it tells it.
  void ReadSize();
  // Takes the terminal for the viewer's screen, and gives it back.
  void Enter();
  void Leave();
  void DrawNotice(int rows, int columns);
  void ShowFrame(const TerminalFrame& frame);
  std::string FinalScreen(const pc::Pc& pc) const;
  std::string StyleSequence(const CellStyle& style) const;
  // Sends bytes to the terminal, terminfo strings through tputs.
  void Emit(const TerminalBytes& bytes);
  char32_t GlyphOf(pc::Cell cell, const Look& look) const;

  termios shell_modes_{};
  termios program_modes_{};
  int rows_ = text_rows, columns_ = text_columns;
  std::string reset_;
  bool utf8_ = true;
  bool alternate_screen_ = false;
  ColourDepth depth_ = ColourDepth::None;
  bool open_ = false;
  bool suspended_ = false;

  // What the terminal shows now.
  bool frame_valid_ = false;
  Frame frame_{};
  int cursor_row_ = -1, cursor_column_ = -1;
  bool monochrome_ = false;
  bool notice_shown_ = false;
  std::string footer_message_;
  int notice_rows_ = 0, notice_columns_ = 0;

  std::array<Look, 256> looks_[2]{};
  std::array<bool, 256> look_known_[2]{};

  // Every frame goes to the terminal through the frame writer: the
  // document's, the notice and a question over the document.
  std::unique_ptr<FrameWriter> writer_;
  TerminalState terminal_;
  TerminalFrame next_{text_rows, text_columns};
};

}  // namespace tildoc::terminal
