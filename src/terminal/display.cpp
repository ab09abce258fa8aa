#include "terminal/display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc_keyboard.h"
#include "terminal/glyphs.h"
#include "terminal/locale_charset.h"
#include "terminal/size_notice.h"
#include "terminal/terminfo.h"
#include "text/utf8.h"

namespace tildoc::terminal {
namespace {

using terminfo::AppendPadded;
using terminfo::Padded;

std::string Capability(const char* name) { return terminfo::String(name); }

std::string WithNumber(const char* name, int number) {
  return Padded(terminfo::Expand(Capability(name), number));
}

void WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

// Breaks a text into lines of at most width columns at spaces.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Display::Display() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw TerminalError("standard input and output must be a terminal");
  }
  if (tcgetattr(STDIN_FILENO, &shell_modes_) != 0) {
    throw TerminalError(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }
  utf8_ = LocaleIsUtf8();
  const char* type = std::getenv("TERM");
  const std::string refused =
      std::string("cannot use the terminal type '") + (type ? type : "") + "'";
  // Only the terminfo entry: the frames are this program's own, and the
  // screen library's set-up costs more than the rest of the start.
  if (!terminfo::SetUp()) throw TerminalError(refused);
  // A terminal that cannot place its cursor cannot show a page.
  if (Capability("cup").empty()) throw TerminalError(refused + " (it cannot place the cursor)");
  writer_ = std::make_unique<FrameWriter>(TerminalCapabilities::FromTerminfo());
  const int colours = terminfo::Number("colors");
  const bool can_colour = (!Capability("setaf").empty() && !Capability("setab").empty()) ||
                          (!Capability("setf").empty() && !Capability("setb").empty());
  if (colours > 0 && can_colour) {
    depth_ = colours >= 256  ? ColourDepth::Full
             : colours >= 16 ? ColourDepth::Sixteen
             : colours >= 8  ? ColourDepth::Eight
                             : ColourDepth::None;
  }
  alternate_screen_ = !Capability("smcup").empty();
  ReadSize();
  // Every key reaches the viewer: no signals from Ctrl-C or Ctrl-\, no flow
  // control eating Ctrl-S and Ctrl-Q, CR as Enter, all eight bits; and no
  // LF turned into CR LF on the way out.
  program_modes_ = shell_modes_;
  program_modes_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  program_modes_.c_lflag |= NOFLSH;
  program_modes_.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  program_modes_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  program_modes_.c_cflag |= CS8;
  program_modes_.c_cc[VMIN] = 1;
  program_modes_.c_cc[VTIME] = 0;
  std::string whole_region;
  if (const std::string region = Capability("csr"); !region.empty()) {
    whole_region = terminfo::Expand(region, 0, rows_ - 1);
  }
  reset_ = Padded(whole_region) + Padded(Capability("sgr0")) + Padded(Capability("cnorm")) +
           Padded(Capability("rmkx")) + Padded(Capability("rmcup"));
  Enter();
  open_ = true;
}

Display::~Display() { Close(nullptr); }

void Display::ReadSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
    return;
  }
  // No size from the terminal: what the environment or the entry says.
  auto number = [](const char* variable, const char* capability, int fallback) {
    if (const char* text = std::getenv(variable); text != nullptr) {
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (end != text && *end == '\0' && value > 0 && value <= 0x7FFF)
        return static_cast<int>(value);
    }
    const int value = terminfo::Number(capability);
    return value > 0 ? value : fallback;
  };
  rows_ = number("LINES", "lines", 24);
  columns_ = number("COLUMNS", "cols", 80);
}

void Display::Enter() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &program_modes_);
  // The alternate screen, plain text attributes, no insert mode, wrapping at
  // the margin and the cursor keys in application mode, as terminfo says.
  std::string out;
  for (const char* name : {"smcup", "sgr0", "rmir", "smam", "smkx"}) {
    AppendPadded(out, Capability(name));
  }
  WriteAll(out);
  terminal_.Forget();
  terminal_.style_known = true;
  frame_valid_ = false;
  notice_shown_ = false;
}

void Display::Leave() {
  terminal_.rows = rows_;
  terminal_.columns = columns_;
  Emit(writer_->Release(terminal_));
  terminal_.Forget();
  // The cursor to the bottom line first: without an alternate screen, what
  // follows goes below the page.
  std::string out = Padded(Capability("op")) + Padded(Capability("rmkx"));
  if (const std::string move = Capability("cup"); !move.empty()) {
    AppendPadded(out, terminfo::Expand(move, rows_ - 1, 0));
  }
  AppendPadded(out, Capability("rmcup"));
  WriteAll(out);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes_);
}

const Display::Look& Display::LookOf(uint8_t attribute, bool monochrome) {
  const size_t mode = monochrome ? 1 : 0;
  Look& look = looks_[mode][attribute];
  if (look_known_[mode][attribute]) return look;
  const CellStyle style =
      monochrome ? MonochromeStyle(attribute, depth_) : ColourStyle(attribute, depth_);
  look.visible = style.visible;
  look.style = style;
  look.style.visible = true;
  look_known_[mode][attribute] = true;
  return look;
}

void Display::Draw(const pc::Pc& pc, bool force) {
  if (!open_ || suspended_) return;
  const int rows = rows_, columns = columns_;
  if (rows < text_rows || columns < text_columns) {
    if (!notice_shown_ || rows != notice_rows_ || columns != notice_columns_)
      DrawNotice(rows, columns);
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    frame_valid_ = false;
  }
  const bool monochrome = pc.video_mode() == 7;
  if (monochrome != monochrome_ || force) frame_valid_ = false;
  // Drawn again from nothing: something else may have drawn on the terminal.
  if (force) terminal_.Forget();
  monochrome_ = monochrome;

  bool changed = !frame_valid_;
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      pc::Cell cell = pc.cell(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      if (row == text_rows - 1 && !footer_message_.empty()) {
        const auto at = static_cast<size_t>(column);
        cell = {at < footer_message_.size() ? static_cast<uint8_t>(footer_message_[at])
                                            : static_cast<uint8_t>(' '),
                0x4F};
      }
      pc::Cell& shown = frame_[static_cast<size_t>(row * text_columns + column)];
      if (frame_valid_ && shown.character == cell.character && shown.attribute == cell.attribute)
        continue;
      shown = cell;
      changed = true;
      const Look& look = LookOf(cell.attribute, monochrome);
      TerminalCell& next = next_.at(row, column);
      next.glyph = GlyphOf(cell, look);
      next.style = look.style;
    }
  }
  const bios::CursorPosition cursor = pc.cursor();
  if (!changed && cursor.row == cursor_row_ && cursor.column == cursor_column_) return;
  frame_valid_ = true;
  cursor_row_ = cursor.row;
  cursor_column_ = cursor.column;
  // A cursor placed off the screen is how a PC program hides it.
  const bool shown = cursor.row < text_rows && cursor.column < text_columns;
  next_.cursor_row = shown ? cursor.row : -1;
  next_.cursor_column = shown ? cursor.column : -1;
  terminal_.rows = rows;
  terminal_.columns = columns;
  Emit(writer_->Write(terminal_, next_));
}

void Display::Emit(const TerminalBytes& bytes) {
  if (bytes.empty()) return;
  std::string out;
  for (const TerminalBytes::Piece& piece : bytes.pieces()) {
    if (piece.capability) {
      AppendPadded(out, piece.bytes);
    } else {
      out += piece.bytes;
    }
  }
  std::fflush(stdout);
  WriteAll(out);
}

char32_t Display::GlyphOf(pc::Cell cell, const Look& look) const {
  if (!look.visible) return U' ';
  return utf8_ ? CellGlyph(cell.character) : static_cast<char32_t>(AsciiGlyph(cell.character));
}

void Display::ShowFrame(const TerminalFrame& frame) {
  terminal_.rows = rows_;
  terminal_.columns = columns_;
  Emit(writer_->Write(terminal_, frame));
}

void Display::DrawNotice(int rows, int columns) {
  const std::vector<std::string> sentences = SizeNotice(rows, columns, HaveResizeProgram());
  std::vector<std::string> lines;
  for (const std::string& sentence : sentences) {
    for (std::string& line : Wrap(sentence, columns)) lines.push_back(std::move(line));
  }
  TerminalFrame notice(rows, columns);
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows; ++i) {
    const std::string& line = lines[i];
    const int length = std::min(columns, static_cast<int>(line.size()));
    const int left = std::max(0, (columns - length) / 2);
    for (int c = 0; c < length && left + c < columns; ++c) {
      // The notice is ASCII; anything else would not be one column.
      const auto byte = static_cast<unsigned char>(line[static_cast<size_t>(c)]);
      notice.at(top + static_cast<int>(i), left + c).glyph =
          byte >= 0x20 && byte < 0x7F ? static_cast<char32_t>(byte) : U'?';
    }
  }
  ShowFrame(notice);
  notice_shown_ = true;
  notice_rows_ = rows;
  notice_columns_ = columns;
  frame_valid_ = false;
}

void Display::Resize() {
  if (!open_ || suspended_) return;
  ReadSize();
  frame_valid_ = false;
  notice_shown_ = false;
  terminal_.Forget();
}

void Display::Beep() {
  if (suspended_) {
    WriteText("\a");
  } else if (open_) {
    const std::string bell = Padded(Capability("bel"));
    WriteAll(bell.empty() ? std::string("\a") : bell);
  }
}

bool Display::ShowQuestion(const std::vector<std::string>& lines) {
  if (!open_ || suspended_) return false;
  const int rows = std::min(rows_, text_rows);
  const int width = std::max(1, std::min(columns_, text_columns));
  // Every glyph is one column wide: lines break after width characters.
  std::vector<std::u32string> broken;
  for (const std::string& line : lines) {
    std::u32string part;
    for (size_t i = 0; i < line.size();) {
      const text::Utf8Step step = text::DecodeUtf8(std::string_view(line).substr(i));
      const bool character = step.kind == text::Utf8Step::Kind::Character;
      if (static_cast<int>(part.size()) == width) {
        broken.push_back(part);
        part.clear();
      }
      // No control character reaches the terminal: a tab is a space here.
      const char32_t glyph = character ? step.character : U'?';
      const bool control = glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
      part.push_back(glyph == U'\t' ? U' ' : control ? U'?' : glyph);
      i += std::max<size_t>(1, step.length);
    }
    broken.push_back(part);
  }
  // The document stays under the question where it is on the terminal.
  TerminalFrame frame(rows, width);
  if (frame_valid_ && !notice_shown_ && rows == text_rows && width == text_columns) {
    frame.cells = next_.cells;
  }
  CellStyle question;
  question.reverse = true;
  int row = 0;
  for (const std::u32string& line : broken) {
    if (row >= rows) break;
    for (int column = 0; column < width; ++column) {
      TerminalCell& cell = frame.at(row, column);
      cell.glyph =
          column < static_cast<int>(line.size()) ? line[static_cast<size_t>(column)] : U' ';
      cell.style = question;
    }
    ++row;
  }
  // The cursor waits after the last line's text.
  if (row > 0) {
    const int length = static_cast<int>(broken[static_cast<size_t>(row - 1)].size());
    if (length < width) {
      frame.cursor_row = row - 1;
      frame.cursor_column = length;
    } else if (row < rows) {
      frame.cursor_row = row;
      frame.cursor_column = 0;
    } else {
      frame.cursor_row = row - 1;
      frame.cursor_column = width - 1;
    }
  }
  ShowFrame(frame);
  frame_valid_ = false;
  return static_cast<int>(broken.size()) <= rows;
}

void Display::Suspend() {
  if (!open_ || suspended_) return;
  Leave();
  suspended_ = true;
}

void Display::RawInput() { tcsetattr(STDIN_FILENO, TCSANOW, &program_modes_); }

void Display::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  Enter();
  // The terminal may have changed size while another program had it.
  Resize();
}

void Display::WriteText(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void Display::ClearTerminal() {
  const std::string clear = Padded(Capability("clear"));
  WriteText(clear.empty() ? std::string("\r\n") : clear);
}

std::string Display::StyleSequence(const CellStyle& style) const {
  std::string sequence;
  if (style.foreground >= 0) sequence += WithNumber("setaf", style.foreground);
  if (style.background >= 0) sequence += WithNumber("setab", style.background);
  if (style.bold) sequence += Padded(Capability("bold"));
  if (style.blink) sequence += Padded(Capability("blink"));
  if (style.underline) sequence += Padded(Capability("smul"));
  if (style.reverse) sequence += Padded(Capability("rev"));
  return sequence;
}

std::string Display::FinalScreen(const pc::Pc& pc) const {
  const bool monochrome = pc.video_mode() == 7;
  const int last_row = std::min<int>(pc.cursor().row, text_rows - 1);
  const int width = std::min(columns_, text_columns);
  const std::string plain = Padded(Capability("sgr0"));
  std::string out;
  for (int row = 0; row <= last_row; ++row) {
    bool first = true;
    CellStyle previous;
    for (int column = 0; column < width; ++column) {
      const pc::Cell cell = pc.cell(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      const CellStyle style = monochrome ? MonochromeStyle(cell.attribute, depth_)
                                         : ColourStyle(cell.attribute, depth_);
      if (first || !(style == previous)) {
        out += plain + StyleSequence(style);
        previous = style;
        first = false;
      }
      if (!style.visible) {
        out += ' ';
      } else if (utf8_) {
        AppendUtf8(out, CellGlyph(cell.character));
      } else {
        out += AsciiGlyph(cell.character);
      }
    }
    out += plain + "\r\n";
  }
  return out;
}

void Display::Close(const pc::Pc* final_screen) {
  if (!open_) return;
  if (!suspended_) Leave();
  tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes_);
  if (final_screen != nullptr && alternate_screen_) {
    WriteText(FinalScreen(*final_screen));
  } else if (final_screen != nullptr) {
    // Without an alternate screen the terminal shows the last screen
    // already; the shell's prompt goes below the cursor's row, as on DOS.
    const std::string move = Capability("cup");
    const int row = std::min<int>(final_screen->cursor().row + 1, std::min(rows_, text_rows) - 1);
    if (!move.empty()) {
      WriteText(Padded(terminfo::Expand(move, row, 0)));
    }
  }
  std::fflush(stdout);
  open_ = false;
  suspended_ = false;
}

}  // namespace tildoc::terminal
