#include "terminal/screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
// term.h names every capability as a macro; these two collide with ordinary words.
#undef columns
#undef lines

#include "platform/pc/pc_keyboard.h"
#include "terminal/glyphs.h"
#include "terminal/size_notice.h"

namespace tildoc::terminal {
namespace {

// A terminfo string capability, empty when the terminal has none.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// Where tputs puts its bytes: the frame being sent.
std::string* tputs_target = nullptr;

int AppendByte(int byte) {
  tputs_target->push_back(static_cast<char>(byte));
  return byte;
}

// A terminfo string as the terminal is to get it: its padding done by
// tputs, never sent as text.
void AppendPadded(std::string& out, const std::string& capability) {
  if (capability.empty()) return;
  tputs_target = &out;
  tputs(capability.c_str(), 1, AppendByte);
  tputs_target = nullptr;
}

std::string Padded(const std::string& capability) {
  std::string out;
  AppendPadded(out, capability);
  return out;
}

std::string WithNumber(const char* name, int number) {
  const std::string format = Capability(name);
  if (format.empty()) return {};
  const char* value = tiparm(format.c_str(), number);
  return value != nullptr ? Padded(value) : std::string();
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
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* type = std::getenv("TERM");
  const std::string refused =
      std::string("cannot use the terminal type '") + (type ? type : "") + "'";
  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) throw TerminalError(refused);
  set_term(curses_);
  // A terminal that cannot place its cursor cannot show a page. Such a
  // type has nothing for ncurses to send on starting, or on leaving.
  if (Capability("cup").empty()) {
    delscreen(curses_);
    curses_ = nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes_);
    throw TerminalError(refused + " (it cannot place the cursor)");
  }
  open_ = true;
  writer_ = std::make_unique<FrameWriter>(TerminalCapabilities::FromTerminfo());
  // Starting, ncurses has reset the terminal's colours and scroll region.
  terminal_.style_known = true;
  if (!Capability("csr").empty()) {
    terminal_.region_top = 0;
    terminal_.region_bottom = LINES - 1;
  }
  // Every key reaches the viewer: no signals from Ctrl-C or Ctrl-\, no flow
  // control eating Ctrl-S and Ctrl-Q, CR as Enter, all eight bits.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON | IXOFF | INLCR | IGNCR | ICRNL);
  modes.c_cflag |= CS8;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();
  // Cursor keys in application mode, as terminfo describes them.
  keypad(stdscr, TRUE);
  // Let ncurses scroll the terminal when a window's lines move.
  idlok(stdscr, TRUE);
  idcok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    // Pair 0 is the terminal's own colours: the notice and the space beyond
    // 80x25 look like the rest of the terminal, and resetting to it costs less.
    use_default_colors();
    depth_ = COLORS >= 256  ? ColourDepth::Full
             : COLORS >= 16 ? ColourDepth::Sixteen
             : COLORS >= 8  ? ColourDepth::Eight
                            : ColourDepth::None;
  }
  alternate_screen_ = !Capability("smcup").empty();
  std::string whole_region;
  if (const std::string region = Capability("csr"); !region.empty()) {
    if (const char* text = tiparm(region.c_str(), 0, LINES - 1)) whole_region = text;
  }
  reset_ = Padded(whole_region) + Padded(Capability("sgr0")) + Padded(Capability("cnorm")) +
           Padded(Capability("rmkx")) + Padded(Capability("rmcup"));
  erase();
}

Display::~Display() { Close(nullptr); }

short Display::PairFor(int16_t foreground, int16_t background) {
  const auto key = std::make_pair(foreground, background);
  if (auto found = pairs_.find(key); found != pairs_.end()) return found->second;
  const int next = static_cast<int>(pairs_.size()) + 1;
  // Out of pairs (an 8-colour terminal with all 64 in use): the default pair.
  if (next >= COLOR_PAIRS || next > 0x7FFF) return 0;
  const short pair = static_cast<short>(next);
  init_pair(pair, foreground, background);
  pairs_.emplace(key, pair);
  return pair;
}

const Display::Look& Display::LookOf(uint8_t attribute, bool monochrome) {
  const size_t mode = monochrome ? 1 : 0;
  Look& look = looks_[mode][attribute];
  if (look_known_[mode][attribute]) return look;
  const CellStyle style =
      monochrome ? MonochromeStyle(attribute, depth_) : ColourStyle(attribute, depth_);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.underline) attributes |= A_UNDERLINE;
  if (style.reverse) attributes |= A_REVERSE;
  look.attributes = static_cast<unsigned>(attributes);
  look.pair = style.foreground >= 0 ? PairFor(style.foreground, style.background) : short{0};
  look.visible = style.visible;
  look.style = style;
  look.style.visible = true;
  look_known_[mode][attribute] = true;
  return look;
}

void Display::Draw(const pc::Pc& pc, bool force) {
  if (!open_ || suspended_) return;
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (rows < text_rows || columns < text_columns) {
    if (!notice_shown_ || rows != notice_rows_ || columns != notice_columns_)
      DrawNotice(rows, columns);
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    frame_valid_ = false;
    erase();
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
  // Whatever ncurses still holds goes first.
  std::fflush(stdout);
  WriteAll(out);
}

char32_t Display::GlyphOf(pc::Cell cell, const Look& look) const {
  if (!look.visible) return U' ';
  return utf8_ ? CellGlyph(cell.character) : static_cast<char32_t>(AsciiGlyph(cell.character));
}

void Display::MirrorIntoCurses() {
  if (!frame_valid_) return;
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const pc::Cell cell = frame_[static_cast<size_t>(row * text_columns + column)];
      const Look& look = LookOf(cell.attribute, monochrome_);
      wchar_t text[2] = {static_cast<wchar_t>(GlyphOf(cell, look)), L'\0'};
      cchar_t wide{};
      setcchar(&wide, text, static_cast<attr_t>(look.attributes), look.pair, nullptr);
      mvadd_wch(row, column, &wide);
    }
  }
}

void Display::BeforeCursesDraws() {
  getmaxyx(stdscr, terminal_.rows, terminal_.columns);
  Emit(writer_->Release(terminal_));
  terminal_.Forget();
  // ncurses' idea of the screen is stale: it draws all of it afresh, and
  // finds the cursor visible, as the release left it.
  clearok(curscr, TRUE);
  curs_set(1);
}

void Display::DrawNotice(int rows, int columns) {
  BeforeCursesDraws();
  erase();
  const std::vector<std::string> sentences = SizeNotice(rows, columns, HaveResizeProgram());
  std::vector<std::string> lines;
  for (const std::string& sentence : sentences) {
    for (std::string& line : Wrap(sentence, columns)) lines.push_back(std::move(line));
  }
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows; ++i) {
    const int left = std::max(0, (columns - static_cast<int>(lines[i].size())) / 2);
    mvaddnstr(top + static_cast<int>(i), left, lines[i].c_str(), columns - left);
  }
  curs_set(0);
  refresh();
  notice_shown_ = true;
  notice_rows_ = rows;
  notice_columns_ = columns;
  frame_valid_ = false;
}

void Display::Resize() {
  if (!open_ || suspended_) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  erase();
  frame_valid_ = false;
  notice_shown_ = false;
  terminal_.Forget();
}

void Display::Beep() {
  if (suspended_) {
    WriteText("\a");
  } else if (open_) {
    beep();
  }
}

bool Display::ShowQuestion(const std::vector<std::string>& lines) {
  if (!open_ || suspended_) return false;
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  const int width = std::max(1, std::min(columns, text_columns));
  // Every glyph is one column wide: lines break after width characters.
  std::vector<std::string> broken;
  for (const std::string& line : lines) {
    std::string part;
    int length = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const bool starts_character = (static_cast<uint8_t>(line[i]) & 0xC0) != 0x80;
      if (starts_character && length == width) {
        broken.push_back(part);
        part.clear();
        length = 0;
      }
      if (starts_character) ++length;
      part += line[i];
    }
    broken.push_back(part);
  }
  // ncurses draws the whole screen again: the document under the question.
  MirrorIntoCurses();
  BeforeCursesDraws();
  int row = 0;
  attrset(A_REVERSE);
  for (const std::string& line : broken) {
    if (row >= rows) break;
    mvhline(row, 0, ' ', width);
    mvaddstr(row, 0, line.c_str());
    ++row;
  }
  attrset(A_NORMAL);
  curs_set(1);
  refresh();
  frame_valid_ = false;
  return static_cast<int>(broken.size()) <= rows;
}

void Display::Suspend() {
  if (!open_ || suspended_) return;
  getmaxyx(stdscr, terminal_.rows, terminal_.columns);
  Emit(writer_->Release(terminal_));
  terminal_.Forget();
  keypad(stdscr, FALSE);
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void Display::RawInput() {
  termios modes = shell_modes_;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void Display::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  keypad(stdscr, TRUE);
  clearok(curscr, TRUE);
  frame_valid_ = false;
  notice_shown_ = false;
  // The terminal may have changed size while another program had it.
  Resize();
  // ncurses takes its modes back (alternate screen, keypad) at its next
  // update; it clears the screen for the frame that follows.
  refresh();
  terminal_.Forget();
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
  const int width = std::min(COLS, text_columns);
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
  if (!suspended_) {
    getmaxyx(stdscr, terminal_.rows, terminal_.columns);
    Emit(writer_->Release(terminal_));
    keypad(stdscr, FALSE);
    endwin();
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes_);
  if (final_screen != nullptr && alternate_screen_) {
    WriteText(FinalScreen(*final_screen));
  } else if (final_screen != nullptr) {
    // Without an alternate screen the terminal shows the last screen
    // already; the shell's prompt goes below the cursor's row, as on DOS.
    const std::string move = Capability("cup");
    const int row = std::min<int>(final_screen->cursor().row + 1, std::min(LINES, text_rows) - 1);
    if (!move.empty()) {
      if (const char* text = tiparm(move.c_str(), row, 0)) WriteText(Padded(text));
    }
  }
  std::fflush(stdout);
  delscreen(curses_);
  curses_ = nullptr;
  open_ = false;
  suspended_ = false;
}

void AddTerminfoKeys(KeyDecoder& decoder) {
  using keyboard::Special;
  struct Entry {
    const char* capability;
    Special key;
    bool shift;
  };
  static constexpr Entry entries[] = {
      {"kcuu1", Special::Up, false},
      {"kcud1", Special::Down, false},
      {"kcub1", Special::Left, false},
      {"kcuf1", Special::Right, false},
      {"khome", Special::Home, false},
      {"kend", Special::End, false},
      {"kpp", Special::PgUp, false},
      {"knp", Special::PgDn, false},
      {"kich1", Special::Ins, false},
      {"kdch1", Special::Del, false},
      {"kcbt", Special::Tab, true},
      {"kent", Special::Enter, false},
      {"kLFT", Special::Left, true},
      {"kRIT", Special::Right, true},
      {"kHOM", Special::Home, true},
      {"kEND", Special::End, true},
      {"kf1", Special::F1, false},
      {"kf2", Special::F2, false},
      {"kf3", Special::F3, false},
      {"kf4", Special::F4, false},
      {"kf5", Special::F5, false},
      {"kf6", Special::F6, false},
      {"kf7", Special::F7, false},
      {"kf8", Special::F8, false},
      {"kf9", Special::F9, false},
      {"kf10", Special::F10, false},
      {"kf11", Special::F11, false},
      {"kf12", Special::F12, false},
      // terminfo numbers the shifted function keys on from 13.
      {"kf13", Special::F1, true},
      {"kf14", Special::F2, true},
      {"kf15", Special::F3, true},
      {"kf16", Special::F4, true},
      {"kf17", Special::F5, true},
      {"kf18", Special::F6, true},
      {"kf19", Special::F7, true},
      {"kf20", Special::F8, true},
      {"kf21", Special::F9, true},
      {"kf22", Special::F10, true},
  };
  for (const Entry& entry : entries) {
    const std::string sequence = Capability(entry.capability);
    if (sequence.empty()) continue;
    if (const std::optional<Key> key = keyboard::SpecialKey(entry.key, {.shift = entry.shift})) {
      decoder.AddSequence(sequence, *key);
    }
  }
}

}  // namespace tildoc::terminal
