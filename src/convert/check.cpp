/*
 * Encodes a document the way a build does, checks the encoded bytes for markup that is likely a
 * slip or would misbehave in the viewer, and formats the findings as text or JSON. CheckDocument
 * drives it: one Checker measures the size, walks the lines, and then compares what the walk noted
 * against the whole document. The walk fills shared lists of commands, wanted marks and named
 * keys, so the passes over marks, hidden commands and loops must come after it. Findings go into
 * one list, which is sorted and counted once the last check has run.
 */
#include "convert/check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "convert/command_reach.h"
#include "convert/split.h"
#include "core/image/layout.h"
#include "core/markup/markup.h"
#include "core/output/shell.h"
#include "text/compiler.h"
#include "text/host_text.h"
#include "text/json.h"
#include "text/utf8.h"

namespace tildoc::convert {
namespace {

// The prepared document as the markup scanners read it; past its end it
// reads as line ends, so no scan leaves it.
struct HostBytes {
  // A view, not a copy: the encoded bytes must outlive it.
  std::span<const uint8_t> bytes;
  uint8_t operator()(size_t at) const { return at < bytes.size() ? bytes[at] : line_feed; }
};

std::string Quote(std::span<const uint8_t> bytes, size_t most = 60) {
  TILDOC_GCC_BUG_105329_BEGIN
  return "'" + PrintableText(bytes, most) + "'";
  TILDOC_GCC_BUG_105329_END
}

// Any count but 1 takes the plural, so 0 gives "0 errors"; the word must be one that forms its
// plural with a plain "s".
std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// "~/S ~/B ... ~/0-~/9 ...": the commands, for a message about one that is not.
std::string CommandList() {
  std::string list;
  for (const char* letter = command_letters; *letter != 0; ++letter) {
    // The digits 1 to 9 are passed over because '0' stands for all ten: it is written as the range
    // "~/0-~/9" below.
    if (*letter > '0' && *letter <= '9') continue;
    if (!list.empty()) list += ' ';
    list += std::string("~/") + *letter;
    if (*letter == '0') list += "-~/9";
  }
  return list;
}

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool IsLetter(uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// What a warning of markup that looks like text says to do about it.
constexpr const char* text_fix = "; write '~~' for a tilde, or build with --plain";

// The line walk adds one for each command it meets, and CheckHiddenCommands adds those with hidden
// set; CheckLoops then reads both kinds from the same list.
struct CommandSeen {
  size_t tilde, end;  // the command's bytes in the document
  uint8_t letter;
  size_t column;  // shown columns before it on its line
  // Counted from 0 as an index into line_starts_, while a reported line counts from 1.
  size_t line = 0;
  // Set for a command that is text from the line's start: how it is met.
  std::optional<ViewStart> hidden;
};

// The commands that can bring their own line back into view: they end the
// drawing or leave a request that redraws.
bool CanLoop(uint8_t letter) {
  return (letter >= '0' && letter <= '9') || letter == 'T' || letter == 'X' || letter == 'Z' ||
         letter == open_brace || letter == 'U' || letter == 'D';
}

// Keeps references into the Encoded and the diagnostics it is given, so both must outlive it. Its
// lists and counts only grow, so one checker serves one document and one Run; SuggestPlain and
// CheckLoops read what Run gathered and must follow it.
class Checker {
 public:
  Checker(const Encoded& encoded, std::vector<Diagnostic>& out)
      : bytes_{encoded.bytes},
        columns_(encoded.columns),
        markup_written_(encoded.markup_written),
        source_lines_(encoded.source_lines),
        out_(out) {
    // One entry for the start and one after each line feed. "ab\r\ncd\r\n" has 8 bytes and gives
    // 0, 4, 8: two lines, and a last entry that marks the end of the second.
    line_starts_.push_back(0);
    for (size_t i = 0; i < encoded.bytes.size(); ++i) {
      if (encoded.bytes[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  size_t LineCount() const { return line_starts_.size(); }  // entries of the LineTable

  void Run() {
    // The last entry only bounds the line before it, hence line + 1. CheckLine goes first, as it
    // fills the lists CheckMarks reads and the commands that CheckHiddenCommands must not report
    // again.
    for (size_t line = 0; line + 1 < line_starts_.size(); ++line) CheckLine(line);
    CheckMarks();
    CheckHiddenCommands();
  }

  void CheckLoops(const LoopFinder& find_loops);

  // One line for a whole text whose tildes are mostly text, not markup.
  void SuggestPlain() {
    constexpr size_t fewest = 3;  // a tilde or two may well be slips
    if (accidental_ < fewest) return;
    // Counts tildes as a reader sees them: "~~~1" holds two, a doubled one and the one that begins
    // the code. Reading one byte past the end is fine here, since HostBytes answers with a line
    // feed.
    size_t tildes = 0;  // a doubled tilde is one
    for (size_t i = 0; i < bytes_.bytes.size(); ++i) {
      if (bytes_.bytes[i] != tilde) continue;
      ++tildes;
      if (bytes_(i + 1) == tilde) ++i;
    }
    // More than half must look like text: 3 of 5 tildes bring the suggestion, 3 of 6 do not.
    if (2 * accidental_ <= tildes) return;
    // First of its place, as it speaks for the whole text.
    out_.insert(out_.begin(),
                {1, 1, Severity::Warning,
                 std::to_string(accidental_) + " of the text's " + std::to_string(tildes) +
                     " tildes look like text, not markup: build it with --plain to show "
                     "every tilde as it is",
                 "plain-text"});
  }

  // Where the LineTable and the text stop fitting into the segment.
  size_t CheckSize(size_t room) {
    // Each LineTable entry takes two bytes: 8 bytes of text with 3 entries use 8 + 6 = 14. The
    // result is 1 when this fits, the number of parts when a split helps, and 0 when no split can.
    const size_t used = bytes_.bytes.size() + 2 * line_starts_.size();
    if (used <= room) return 1;
    size_t parts = 0;
    try {
      // As build names its parts: MANUAL.EXE, MANUAL2.EXE ...
      parts = SplitLines(bytes_.bytes, room, ContinuationRoom(12)).size();
    } catch (const ConvertError&) {
      parts = 0;  // a line that fits no part
    }
    // Finds the first line whose end no longer fits. Keeping the lines up to this one costs their
    // text, which ends at line_starts_[line + 1], and line + 2 entries with the end marker. With
    // starts 0, 4, 8 and room for 13, the first line needs 4 + 4 = 8 and fits, the second 8 + 6 =
    // 14 and does not, so the second is reported.
    size_t line = 0;
    while (line + 1 < line_starts_.size() && line_starts_[line + 1] + 2 * (line + 2) <= room) {
      ++line;
    }
    Emit(line_starts_[std::min(line, line_starts_.size() - 1)], Severity::Error,
         "the document is too big: its text and line table take " + GroupedNumber(used) +
             " bytes, and " + GroupedNumber(room) + " fit in the 64 KB segment; cut at least " +
             (used - room == 1 ? std::string("1 byte") : GroupedNumber(used - room) + " bytes") +
             " (it stops fitting at this line)" +
             (parts > 1 ? ", or build it with --split as " + std::to_string(parts) + " executables"
                        : std::string()),
         "too-big");
    return parts;
  }

 private:
  friend struct LineVisitor;

  // Turns a byte position into a line and column and adds the finding at the end of the list; the
  // order is put right by the sort in CheckDocument.
  void Emit(size_t position, Severity severity, std::string message, const char* name) {
    auto line = std::upper_bound(line_starts_.begin(), line_starts_.end(), position);
    size_t index = static_cast<size_t>(line - line_starts_.begin());
    // A line the converter broke reports the input's line it comes from.
    if (!source_lines_.empty()) index = source_lines_[std::min(index, source_lines_.size()) - 1];
    // Columns are looked up by byte; a position at the very end of the text has no entry and
    // reports column 1.
    const size_t column = position < columns_.size() ? columns_[position] : 1;
    out_.push_back({index, column, severity, std::move(message), name});
  }

  // Half open, from up to but not including to. Unlike a read through HostBytes, it has no guard
  // at the end of the text: both bounds must lie within it.
  std::span<const uint8_t> Range(size_t from, size_t to) const {
    return bytes_.bytes.subspan(from, to - from);
  }

  void Accidental(size_t position, const std::string& message) {
    // Escapes at positions listed in markup_written_ are neither warned of nor counted towards
    // SuggestPlain. The binary search needs that list in ascending order.
    if (std::binary_search(markup_written_.begin(), markup_written_.end(), position)) return;
    ++accidental_;
    Emit(position, Severity::Warning, message + text_fix, "accidental-markup");
  }

  void CheckLine(size_t line);
  void CheckCommand(const CommandSeen& command, std::span<const uint8_t> argument, bool braced,
                    bool closed);
  void CheckRawTail(size_t line_start, const CommandSeen& command);
  void NoteKeyNames(size_t tilde, std::span<const uint8_t> text);
  void CheckMarks();
  void CheckHiddenCommands();

  HostBytes bytes_;
  // Indexed by byte position in the encoded text, not by line.
  const std::vector<uint32_t>& columns_;
  const std::vector<size_t>& markup_written_;
  // When empty, lines are reported as counted; otherwise the entry at index n - 1 is the line to
  // report for encoded line n.
  const std::vector<uint32_t>& source_lines_;
  std::vector<Diagnostic>& out_;
  std::vector<size_t> line_starts_;
  // Digits jumped to by a command or named as a key, with the place to report.
  std::vector<std::pair<uint8_t, size_t>> wanted_marks_;
  // The digit is kept as a character, '0' to '9', with F10 stored as '0'; the second value is the
  // tilde of the command whose text names the key.
  std::vector<std::pair<uint8_t, size_t>> named_keys_;
  // In document order after the walk. CheckHiddenCommands appends to it and sorts it again, and
  // CheckLoops relies on that order.
  std::vector<CommandSeen> commands_;
  // Set by CheckLine before each walk, so that LineVisitor can note the line of a command.
  size_t current_line_ = 0;
  size_t accidental_ = 0;  // escapes that look like text
};

// The checker's side of the line walk the viewer draws with.
struct LineVisitor {
  // Place records where the walk stands, and the other callbacks read that position as the tilde
  // of their own escape.
  Checker& checker;
  size_t line_start;
  size_t place = 0;
  size_t column = 0;
  // One more than the last column shown, so it stays 0 for a line that shows nothing.
  size_t width = 0;

  void Place(size_t at_column, size_t position) {
    column = at_column;
    place = position;
  }
  void Show(uint8_t, size_t at_column) { width = at_column + 1; }
  void Colour(uint8_t attribute) {
    const HostBytes& bytes = checker.bytes_;
    const std::string written = Quote(checker.Range(place, place + 3));
    const uint8_t after = bytes(place + 3);
    // Tells a code that could be a decimal number, such as "~50" in "~50%", from one with a
    // hexadecimal letter, for which a following '%' or point means nothing.
    const bool decimal = IsDigit(bytes(place + 1)) && IsDigit(bytes(place + 2));
    // A word may well follow a colour code ("~1EColours"); a run of more
    // hexadecimal digits, or a decimal number's digit, sign or point may not.
    size_t hex_run = 0;
    // Looks through the whole run of letters and digits: in "~1EColours" the 'C' is hexadecimal
    // but the 'o' is not, which makes it a word. The loop ends at the latest past the end of the
    // text, where a line feed is read.
    bool word = false;
    for (size_t at = place + 3; IsDigit(bytes(at)) || IsLetter(bytes(at)); ++at) {
      if (HexValue(bytes(at)) < 0) word = true;
      ++hex_run;
    }
    // "~125" has a digit right after the code, "~1EAB" a run of two or more hexadecimal digits and
    // no word, "~50%" and "~10.5" a decimal code with a sign or fraction. "~10." at the end of a
    // sentence passes, as no digit follows the point.
    const bool number =
        IsDigit(after) || (!word && hex_run >= 2) ||
        (decimal &&
         (after == '%' || ((after == '.' || after == ',') && IsDigit(bytes(place + 4)))));
    if (number) {
      checker.Accidental(place, written + " is taken as a colour code, and a number follows it");
    } else if ((attribute >> 4) == (attribute & 0x0F)) {
      // The high half of the attribute is the background and the low half the foreground: 0x11 has
      // 1 in both.
      checker.Accidental(place, written + " sets colour " + text::Hex(attribute, 2) +
                                    ", whose foreground is its background: the text after it "
                                    "is invisible");
    }
  }
  void Anchor() {
    // In "~#12" the '1' at place + 2 is taken as the mark and the '2' at place + 3 shows as text,
    // which hints at a number rather than a mark.
    if (IsDigit(checker.bytes_(place + 2)) && IsDigit(checker.bytes_(place + 3))) {
      checker.Accidental(place, Quote(checker.Range(place, place + 3)) +
                                    " is taken as a mark, and more digits follow it");
    }
  }
  void Text(Escape escape) {
    const HostBytes& bytes = checker.bytes_;
    // Counted and reported directly, without the look into markup_written_ that Accidental makes.
    ++checker.accidental_;
    const uint8_t next = bytes(place + 1);
    if (escape == Escape::LoneDigit) {
      checker.Emit(place, Severity::Warning,
                   "'~" + PrintableText(checker.Range(place + 1, place + 2)) +
                       "' is no colour code: the tilde is dropped and the digit shows; a colour "
                       "code has two hexadecimal digits",
                   "lone-digit");
    } else if (next == carriage_return || next == line_feed) {
      // A message of its own for the line's end, as quoting the next byte would show the glyph of
      // a CR or line feed.
      checker.Emit(place, Severity::Warning,
                   "a tilde at the end of a line begins no markup and shows as a tilde; write "
                   "'~~' for a tilde",
                   "stray-tilde");
    } else {
      checker.Emit(place, Severity::Warning,
                   "a tilde before " + Quote(checker.Range(place + 1, place + 2)) +
                       " begins no markup and shows as a tilde; write '~~' for a tilde",
                   "stray-tilde");
    }
  }
  // Called with position at the command letter, and leaves it after the argument, where the walk
  // goes on. It must move by the same bytes as the viewer does, or the rest of the line would be
  // checked as something the reader does not see.
  Next Command(size_t& position) {
    const HostBytes& bytes = checker.bytes_;
    CommandSeen command{place, 0, bytes(position++), column, 0, std::nullopt};
    // A letter right after a command letter looks like a path: "~/Home" is read as the command ~/H
    // followed by "ome".
    if (IsCommandLetter(command.letter) && command.letter != open_brace &&
        IsLetter(bytes(position)) && bytes(position - 1) != open_brace) {
      checker.Accidental(place, Quote(checker.Range(place, position)) +
                                    " is taken as a command, and the letters of a word follow it");
    }
    const Argument argument = ArgumentOf(command.letter);
    // For a search the command letter is itself the open brace, so the argument starts at once.
    // For a command that may take braces the next byte decides, and position moves past it even
    // when it is no brace.
    bool braced = argument == Argument::Search;
    if (argument == Argument::Braced) braced = bytes(position++) == open_brace;
    bool closed = true;
    const size_t argument_start = position;
    size_t argument_end = position;
    if (braced) {
      // The callback runs once for each argument byte, so argument_end stops before the
      // terminator, while position goes past the closing brace or the CR that ended the argument.
      closed = ReadBracedText(bytes, position, [&](uint8_t) { ++argument_end; });
    }
    // The end must be set before the command is stored and checked, since CheckCommand quotes up
    // to it and CheckRawTail uses it to limit its skips.
    command.end = position;
    command.line = checker.current_line_;
    checker.commands_.push_back(command);
    checker.CheckCommand(command, checker.Range(argument_start, argument_end), braced, closed);
    checker.CheckRawTail(line_start, command);
    return Next::GoOn;  // the rest of the line is checked even after one that ends the drawing
  }
};

void Checker::CheckLine(size_t line) {
  const size_t start = line_starts_[line];
  current_line_ = line;
  LineVisitor visitor{*this, start};
  // The unlimited width walks the line to its end, so commands and escapes beyond the 80th column
  // are checked too.
  WalkLine(bytes_, start, SIZE_MAX, visitor);
  // Right moves the view by 20 columns up to an offset of 1020: the last
  // column a reader can bring into view is the 1100th.
  constexpr size_t last_shown = 1020 + screen_columns;
  if (visitor.width > last_shown) {
    Emit(start, Severity::Note,
         "the line shows " + GroupedNumber(visitor.width) +
             " columns: a reader must scroll sideways to see columns 81 to 1100, and columns "
             "past 1100 are never shown",
         "wide-line");
  } else if (visitor.width > screen_columns) {
    Emit(start, Severity::Note,
         "the line is " + std::to_string(visitor.width) +
             " columns wide: a reader must scroll sideways to see the rest",
         "wide-line");
  }
}

void Checker::CheckCommand(const CommandSeen& command, std::span<const uint8_t> argument,
                           bool braced, bool closed) {
  const uint8_t letter = command.letter;
  // As written, without the CR that ends an unclosed argument.
  const size_t written_end = braced && !closed ? command.end - 1 : command.end;
  const std::string written = Quote(Range(command.tilde, written_end), 40);
  // A byte that is no command letter gets one of four messages and returns, so the checks below
  // deal with real commands only.
  if (!IsCommandLetter(letter)) {
    if (letter == carriage_return || letter == line_feed) {
      Emit(command.tilde, Severity::Warning, "'~/' at the end of a line is no command",
           "unknown-command");
    } else if (letter >= 'a' && letter <= 'z' &&
               IsCommandLetter(static_cast<uint8_t>(letter - 32))) {
      // ASCII upper and lower case lie 32 apart: 'h' is 104 and 'H' is 72. The 0 ends the text, as
      // it is used as a C string.
      const char upper[] = {'~', '/', static_cast<char>(letter - 32), 0};
      Emit(command.tilde, Severity::Warning,
           "'~/" + PrintableText(std::span(&letter, 1)) +
               "' does nothing: command letters are upper case (did you mean '" + upper + "'?)",
           "unknown-command");
    } else if (!IsLetter(letter)) {
      // A path or a word after a tilde, not a mistyped command.
      ++accidental_;
      // Of the four cases this one alone adds to accidental_: "~/.profile" speaks for a text full
      // of paths, while a wrong letter is more likely a mistyped command.
      Emit(command.tilde, Severity::Warning,
           "'~/" + PrintableText(std::span(&letter, 1)) +
               "' is no command: the three bytes do nothing and do not show" + text_fix,
           "unknown-command");
    } else {
      Emit(command.tilde, Severity::Warning,
           "'~/" + PrintableText(std::span(&letter, 1)) +
               "' is no command and does nothing; the commands are " + CommandList(),
           "unknown-command");
    }
    return;
  }
  // Columns count from 0, so column 80 is the 81st and the first one out of view.
  if (command.column >= screen_columns) {
    Emit(command.tilde, Severity::Warning,
         written +
             " comes after the line's 80th column: it acts only while the reader has "
             "scrolled sideways",
         "past-column-80");
  }
  if (braced && !closed) {
    Emit(command.tilde, Severity::Warning,
         "the braced argument of " + written +
             " has no closing brace on its line: it runs to the line's end",
         "unclosed-brace");
  }
  // Warns when the argument is longer than room and quotes the part that is lost: with room for
  // 80, a title of 85 bytes has its last 5 quoted.
  auto too_long = [&](size_t room, const std::string& what) {
    if (argument.size() <= room) return;
    Emit(command.tilde, Severity::Warning,
         written + " has " + std::to_string(argument.size()) + " bytes, and " + what + " " +
             std::to_string(room) + ": " + Quote(argument.subspan(room), 40) + " is cut",
         "too-long");
  };
  switch (letter) {
    case 'H':
      if (braced) {
        too_long(screen_columns, "the title row shows");
        // The walk cannot tell yet whether the marks exist, so the key names are only noted here
        // and compared in CheckMarks.
        NoteKeyNames(command.tilde, argument);
      }
      break;
    case 'F':
      if (braced) {
        too_long(layout::help_text.size, "the key help holds");
        NoteKeyNames(command.tilde, argument);
      }
      break;
    case 'X':
      if (!braced) {
        Emit(command.tilde, Severity::Warning,
             "'~/X' without a braced command runs nothing and goes back to the top", "no-argument");
        break;
      }
      too_long(most_command_text, "DOS takes");
      // Given for each braced ~/X, however short, so that whoever builds the document knows it
      // runs something. The quote goes up to the length DOS takes instead of the usual 60 bytes,
      // to show the whole of what would run.
      Emit(command.tilde, Severity::Warning,
           "'~/X' runs the DOS command " + Quote(argument, most_command_text) +
               ": a reader is asked before it runs in a terminal, and on DOS it runs unasked",
           "shell-command");
      break;
    case open_brace:
      if (argument.empty()) {
        Emit(command.tilde, Severity::Warning,
             "'~/{}' searches for the empty text: it finds nothing, and the view steps a line "
             "down at each drawing while its line is in the window",
             "empty-search");
      } else if (argument.size() >= layout::search_field.capacity) {
        // The test is "at least the capacity", so a text that exactly fills the field is warned of
        // too. The 63 in the message is written out and has to change along with the capacity.
        Emit(command.tilde, Severity::Warning,
             written + " has " + std::to_string(argument.size()) +
                 " bytes, and a search text of 63 or more fills the search field: no search runs, "
                 "and the view steps a line down at each drawing while its line is in the window",
             "too-long");
      }
      break;
    default:
      // The mark may stand on a later line, so the jump is checked in CheckMarks after the walk.
      if (letter >= '0' && letter <= '9') wanted_marks_.emplace_back(letter, command.tilde);
      break;
  }
}

// Sideways the viewer skips raw bytes: a skip that ends inside a command
// draws what is left of it as text.
void Checker::CheckRawTail(size_t line_start, const CommandSeen& command) {
  // Walks a line from a skipped position and finds out whether anything shows from bytes before
  // the command's end. The next whole command stops the walk, as what follows it no longer belongs
  // to the tail.
  struct ShowsBefore {
    size_t end;
    size_t place = 0;
    bool shown = false;
    void Place(uint8_t, size_t position) { place = position; }
    void Show(uint8_t, uint8_t) { shown = shown || place < end; }
    void Colour(uint8_t) {}
    void Anchor() {}
    void Text(Escape) {}
    Next Command(size_t&) { return Next::Quit; }  // what shows before it is enough
  };
  constexpr size_t step = 20;      // Left and Right move by 20 columns
  constexpr size_t widest = 1020;  // and no further than this
  // Only a skip that lands inside the command matters: up to the tilde the command is still whole,
  // and from its end on nothing of it is left. With "~/H{Title here}" at bytes 15 to 29 of a line,
  // a skip of 20 cuts off "~/H{T" and the row shows "itle here}".
  for (size_t skip = step; skip <= widest && line_start + skip < command.end; skip += step) {
    if (line_start + skip <= command.tilde) continue;
    // A skip that meets the line's end leaves the row empty.
    bool ends = false;
    for (size_t i = line_start; i < line_start + skip; ++i) {
      if (bytes_(i) == carriage_return || bytes_(i) == line_feed) ends = true;
    }
    // Returns rather than tries the next skip, since a longer one crosses the same line end.
    if (ends) return;
    ShowsBefore probe{command.end};
    WalkLine(bytes_, line_start + skip, screen_columns, probe);
    if (!probe.shown) continue;
    Emit(command.tilde, Severity::Note,
         "scrolled sideways to Col=" + std::to_string(skip + 1) +
             ", the line shows what is left of " + Quote(Range(command.tilde, command.end), 40) +
             " as text",
         "raw-tail");
    // One note for each command is enough, at the smallest skip that shows a tail.
    return;
  }
}

// "F1" to "F10" as words in a title or key help name the keys that jump to
// marks 1 to 9 and 0.
void Checker::NoteKeyNames(size_t tilde, std::span<const uint8_t> text) {
  auto alnum = [](uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // The name must stand alone: "F1" counts, but "AF1" and "F1x" do not, as a letter or digit
  // touches them.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != 'F' || (i > 0 && alnum(text[i - 1]))) continue;
    size_t digits = 0;
    while (i + 1 + digits < text.size() && text[i + 1 + digits] >= '0' &&
           text[i + 1 + digits] <= '9') {
      ++digits;
    }
    if (i + 1 + digits < text.size() && alnum(text[i + 1 + digits])) continue;
    // 0 means no key and differs from the character '0', which stands for F10. "F7" gives '7' and
    // "F10" gives '0', while "F0" and "F12" leave it at 0 and are passed over.
    uint8_t mark = 0;
    if (digits == 1 && text[i + 1] != '0') mark = text[i + 1];
    if (digits == 2 && text[i + 1] == '1' && text[i + 2] == '0') mark = '0';
    if (mark != 0) named_keys_.emplace_back(mark, tilde);
  }
}

void Checker::CheckMarks() {
  // Gathers the marks of the whole document before comparing, so a command may jump to a mark
  // above or below it.
  std::array<bool, 10> present{};
  for (size_t line = 0; line + 1 < line_starts_.size(); ++line) {
    for (uint8_t digit = '0'; digit <= '9'; ++digit) {
      // Each digit is searched from the line's start again, so the order of marks on a line does
      // not matter.
      size_t position = line_starts_[line];
      if (FindAnchor(bytes_, position, line_starts_[line + 1], digit)) present[digit - '0'] = true;
    }
  }
  // Each jump is reported at its own place: two ~/3 commands without a mark 3 give two warnings.
  for (auto [digit, tilde] : wanted_marks_) {
    if (present[digit - '0']) continue;
    const char mark[] = {'~', '#', static_cast<char>(digit), 0};
    Emit(tilde, Severity::Warning,
         std::string("'~/") + static_cast<char>(digit) + "' jumps to mark " +
             static_cast<char>(digit) + ", and the document has no '" + mark + "' mark",
         "no-mark");
  }
  for (auto [digit, tilde] : named_keys_) {
    if (present[digit - '0']) continue;
    const std::string key = digit == '0' ? "F10" : std::string("F") + static_cast<char>(digit);
    const char mark[] = {'~', '#', static_cast<char>(digit), 0};
    Emit(
        tilde, Severity::Warning,
        "the text names " + key + ", and the document has no '" + mark + "' mark for it to jump to",
        "no-mark");
  }
}

// Commands that only a view scrolled sideways or a jump to a mark meets: a
// tilde that is text from the line's start can begin one from a later byte.
void Checker::CheckHiddenCommands() {
  std::vector<std::span<const uint8_t>> lines;
  for (size_t line = 0; line + 1 < line_starts_.size(); ++line) {
    lines.push_back(Range(line_starts_[line], line_starts_[line + 1]));
  }
  // The tildes the line walk already took as commands; those were checked there and are skipped
  // below. Sorted for the binary search.
  std::vector<size_t> seen;
  for (const CommandSeen& command : commands_) seen.push_back(command.tilde);
  std::sort(seen.begin(), seen.end());
  for (const ReachedCommand& reached : FindReachableCommands(lines).commands) {
    // The finder counts positions from the start of each line, so the line's start is added to get
    // a position in the document.
    const size_t start = line_starts_[reached.line];
    const size_t tilde = start + reached.tilde;
    if (std::binary_search(seen.begin(), seen.end(), tilde)) continue;
    size_t end = start + reached.end;
    if (bytes_(end - 1) == carriage_return) --end;  // an unclosed argument's terminator
    // Keeps the full end, with the terminator that the quote leaves out. The column is 0 as a
    // filler: it has no meaning for a command that is text from the line's start, and CheckLoops
    // does not look at it when hidden is set.
    CommandSeen command{tilde, start + reached.end, reached.letter, 0, reached.line, reached.start};
    commands_.push_back(command);
    const std::string written = Quote(Range(tilde, end), 40);
    const std::string how = DescribeStart(reached.start);
    if (reached.letter == 'X' && reached.braced) {
      const auto argument = Range(start + reached.argument_start, start + reached.argument_end);
      Emit(tilde, Severity::Warning,
           written + " is text read from the line's start, and runs the DOS command " +
               Quote(argument, most_command_text) + " " + how +
               ": a reader is asked before it runs in a terminal, and on DOS it runs unasked",
           "hidden-command");
    } else {
      Emit(tilde, Severity::Warning,
           written + " is text read from the line's start, and acts as a command " + how,
           "hidden-command");
    }
  }
  // The hidden commands were appended after the others; sorting by tilde restores document order,
  // so that the first match in CheckLoops is the first in the text.
  std::sort(commands_.begin(), commands_.end(),
            [](const CommandSeen& a, const CommandSeen& b) { return a.tilde < b.tilde; });
}

// The runs start at the top and at each line with a command that can loop,
// from the offset that meets it; the command to blame for a loop is the
// first such one in the window the run ended with.
void Checker::CheckLoops(const LoopFinder& find_loops) {
  std::vector<LoopStart> starts;
  for (const CommandSeen& command : commands_) {
    if (!IsCommandLetter(command.letter) || !CanLoop(command.letter)) continue;
    // A hidden command is met only from its own byte offset, so its run has to start there; an
    // ordinary one is met from offset 0.
    const LoopStart start{command.line, command.hidden ? command.hidden->offset : 0};
    if (start.line != 0 || start.column_offset != 0) starts.push_back(start);
  }
  // Without commands nothing can loop. When there are some but starts is empty, the finder is
  // still called, for the run from the top.
  if (commands_.empty()) return;
  auto order = [](const LoopStart& a, const LoopStart& b) {
    return std::pair(a.line, a.column_offset) < std::pair(b.line, b.column_offset);
  };
  auto same = [](const LoopStart& a, const LoopStart& b) {
    return a.line == b.line && a.column_offset == b.column_offset;
  };
  // Several commands on one line give equal starts, and sorting puts these side by side so that
  // unique can drop the repeats and no run is made twice.
  std::sort(starts.begin(), starts.end(), order);
  starts.erase(std::unique(starts.begin(), starts.end(), same), starts.end());
  // Runs from different starts can end in the same loop; each command is blamed once.
  std::vector<size_t> blamed;
  for (const LoopSeen& loop : find_loops(bytes_.bytes, starts)) {
    // A candidate can loop and lies in one of the window_rows lines from top_line on. When the
    // loop comes back after each key, only an X command can be the one that runs again.
    auto in_window = [&](const CommandSeen& c) {
      return IsCommandLetter(c.letter) && CanLoop(c.letter) && c.line >= loop.top_line &&
             c.line < loop.top_line + window_rows &&
             (!loop.command_after_each_key || c.letter == 'X');
    };
    // A command met only from this offset first, then any the view can show.
    auto culprit = std::find_if(commands_.begin(), commands_.end(), [&](const CommandSeen& c) {
      return in_window(c) && c.hidden && c.hidden->offset == loop.column_offset;
    });
    if (culprit == commands_.end()) {
      // In a view that is not scrolled sideways a hidden command cannot act, and an ordinary one
      // must begin within the 80 columns shown. Once scrolled, any candidate in the window will
      // do.
      culprit = std::find_if(commands_.begin(), commands_.end(), [&](const CommandSeen& c) {
        if (!in_window(c)) return false;
        if (c.hidden) return loop.column_offset != 0;
        return loop.column_offset != 0 || c.column < screen_columns;
      });
    }
    // With no command to point at there is no place to report, so the loop is passed over.
    if (culprit == commands_.end()) continue;
    if (std::find(blamed.begin(), blamed.end(), culprit->tilde) != blamed.end()) continue;
    blamed.push_back(culprit->tilde);
    const std::string written = Quote(Range(culprit->tilde, culprit->end), 40);
    std::string page = "the page from line " + std::to_string(loop.top_line + 1);
    if (loop.column_offset != 0) {
      page += " drawn from byte " + std::to_string(loop.column_offset) + " of each line";
    }
    Emit(culprit->tilde, Severity::Warning,
         loop.command_after_each_key
             ? "the document loops by itself: after every key it comes back to " + written +
                   " on " + page + ", which runs again"
             : "the document loops by itself: drawing " + page + " runs " + written +
                   " again and again without reading a key (a reader can only leave with Esc)",
         "loop");
  }
}

using text::JsonString;

}  // namespace

// Document bytes as the PC draws them, so a message never carries a control
// character to the terminal; a long text is cut with an ellipsis.
std::string PrintableText(std::span<const uint8_t> bytes, size_t most) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < most; ++i) {
    text::AppendUtf8(out, text::ScreenGlyph(bytes[i]));
  }
  // The limit counts document bytes, each drawn as a glyph, and not the bytes of the UTF-8 output:
  // a text of exactly that many gets no ellipsis.
  if (bytes.size() > most) text::AppendUtf8(out, U'\u2026');
  return out;
}

// Returns nothing when the name will do, otherwise a sentence that says why DOS cannot start the
// program under it.
std::optional<std::string> DosProgramNameProblem(const std::string& path) {
  if (path == "-") return std::nullopt;
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
  // as the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // The first dot counts, as a DOS name has just one: "a.b.exe" has the extension "B.EXE" and is
  // refused.
  const size_t dot = name.find('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // Compared in upper case, so "manual.exe" passes. The cast matters because toupper must not be
  // given a negative char.
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string quoted = "'";
  // Control characters become '?', so that the message cannot upset the terminal.
  for (char c : name) quoted += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  quoted += "'";
  if (extension != "EXE") {
    return "DOS starts a program only by a name that ends in .EXE; " + quoted +
           " must be renamed before it can run there";
  }
  static constexpr std::string_view allowed = "!#$%&'()-@^_`{}~";
  // A dot is certain to exist here, as the extension was found to be EXE. Its position is the
  // length of the name before it: ".exe" gives 0 and "handbook1.exe" gives 9, and both fail.
  bool fits = dot >= 1 && dot <= 8;
  for (size_t i = 0; i < dot && fits; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    fits = std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string_view::npos;
  }
  if (fits) return std::nullopt;
  return quoted + " is no DOS file name: DOS needs 1 to 8 letters, digits or " +
         std::string(allowed) + " before .EXE, so it must be renamed before it can run there";
}

std::string GroupedNumber(size_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A space goes in wherever the digits left are a multiple of three: for 65535 that is at index
    // 2, with 3 left, which gives "65 535".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

CheckResult CheckDocument(std::span<const uint8_t> text, const BuildOptions& options,
                          const LoopFinder& find_loops, std::string_view file_name) {
  CheckResult result;
  // A hint about art makes sense only while no art format has been chosen.
  if (options.art == ArtFormat::None) {
    if (auto hint = ArtHint(text, file_name)) result.diagnostics.push_back(std::move(*hint));
  }
  // Findings of the encoding go into the same list as those of the checker, so they are sorted and
  // counted together.
  const Encoded encoded = EncodeDocument(text, options, [&](const Diagnostic& diagnostic) {
    result.diagnostics.push_back(diagnostic);
  });
  // The checker refers to encoded and to result.diagnostics, so both have to stay in place until
  // its last check.
  Checker checker(encoded, result.diagnostics);
  result.parts = checker.CheckSize(document_room);
  checker.Run();
  // Follows Run, which counts the escapes that look like text; a document already built as plain
  // needs no such advice.
  if (!options.plain) checker.SuggestPlain();
  // Only a document that builds can run.
  const bool builds = std::none_of(
      result.diagnostics.begin(), result.diagnostics.end(),
      [](const Diagnostic& diagnostic) { return diagnostic.severity == Severity::Error; });
  // Skipped when no finder is given. It follows Run because it needs the full, sorted list of
  // commands.
  if (find_loops && builds) checker.CheckLoops(find_loops);
  // The same sum that CheckSize compares with the room; the number of lines is one less than the
  // entries, as the last entry marks the end.
  result.bytes_used = encoded.bytes.size() + 2 * checker.LineCount();
  result.lines = checker.LineCount() - 1;
  std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     if (a.line != b.line) return a.line < b.line;
                     if (a.column != b.column) return a.column < b.column;
                     return a.severity < b.severity;  // errors first
                   });
  for (const Diagnostic& diagnostic : result.diagnostics) {
    switch (diagnostic.severity) {
      case Severity::Error:
        ++result.errors;
        break;
      case Severity::Warning:
        ++result.warnings;
        break;
      case Severity::Note:
        ++result.notes;
        break;
    }
  }
  return result;
}

// Returns nothing when no character was replaced, so a caller can leave the line out.
std::optional<std::string> ReplacementSummary(const CheckResult& result) {
  struct Kind {
    const char* name;
    const char* how;
    size_t count = 0;
  };
  // The names must match those the replacement diagnostics carry, as they are counted by name;
  // each such diagnostic stands for one character.
  std::array<Kind, 4> kinds{{{"replaced", "from tildoc's table"},
                             {"replaced-nfkd", "as their compatibility decomposition"},
                             {"replaced-iconv", "as iconv transliterates them"},
                             {"replaced-unknown", "as '?'"}}};
  size_t total = 0;
  for (const Diagnostic& diagnostic : result.diagnostics) {
    for (Kind& kind : kinds) {
      if (diagnostic.name == kind.name) {
        ++kind.count;
        ++total;
      }
    }
  }
  if (total == 0) return std::nullopt;
  std::string line = "--replace wrote " + Plural(total, "character") + ":";
  bool first = true;
  for (const Kind& kind : kinds) {
    if (kind.count == 0) continue;
    // Kinds that did not occur are left out: 3 and 1 give "--replace wrote 4 characters: 3 from
    // tildoc's table, 1 as '?'".
    line += std::string(first ? " " : ", ") + std::to_string(kind.count) + " " + kind.how;
    first = false;
  }
  return line + " (tildoc check --replace lists them)";
}

std::string Summary(const CheckResult& result) {
  // Errors and warnings are named even when there are none, notes only when there are some.
  std::string summary = Plural(result.errors, "error") + ", " + Plural(result.warnings, "warning");
  if (result.notes > 0) summary += ", " + Plural(result.notes, "note");
  return summary + "; " + GroupedNumber(result.bytes_used) + " of " + GroupedNumber(document_room) +
         " bytes used";
}

std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic) {
  // The file:line:column form that compilers use, which many editors can follow to the place.
  return file + ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) +
         ": " + SeverityName(diagnostic.severity) + ": " + diagnostic.message + " [" +
         diagnostic.name + "]";
}

std::string FormatDiagnostics(const std::string& file, const std::vector<Diagnostic>& diagnostics,
                              bool with_notes, size_t most) {
  std::string out;
  std::vector<std::pair<std::string, size_t>> counts;  // by kind, in order of first place
  for (const Diagnostic& diagnostic : diagnostics) {
    // Notes left out here are not counted either, so they do not turn up in the "more" lines
    // below.
    if (!with_notes && diagnostic.severity == Severity::Note) continue;
    auto kind = std::find_if(counts.begin(), counts.end(),
                             [&](const auto& count) { return count.first == diagnostic.name; });
    // Uses the iterator insert returns, since growing the vector makes the old one invalid.
    if (kind == counts.end()) kind = counts.insert(counts.end(), {diagnostic.name, 0});
    // Counting goes on past the limit: with 8 of a kind and a limit of 5, five are printed and the
    // loop below reports 3 more.
    if (++kind->second <= most) out += FormatDiagnostic(file, diagnostic) + '\n';
  }
  for (const auto& [name, count] : counts) {
    if (count <= most) continue;
    out += file + ": " + GroupedNumber(count - most) + " more [" + name +
           "] not shown (--format json lists them all)\n";
  }
  return out;
}

// Lists each diagnostic, notes included and without a limit. Texts go through JsonString for their
// escapes, while numbers and severity names are written as they are.
std::string FormatJson(const std::string& file, const CheckResult& result) {
  std::string out = "{\"file\":" + JsonString(file) + ",\"diagnostics\":[";
  for (size_t i = 0; i < result.diagnostics.size(); ++i) {
    const Diagnostic& d = result.diagnostics[i];
    if (i > 0) out += ',';
    out += "{\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
           ",\"severity\":\"" + SeverityName(d.severity) +
           "\",\"message\":" + JsonString(d.message) + ",\"name\":" + JsonString(d.name) + "}";
  }
  // "parts" is CheckSize's result: 1 for a document that fits, 0 for one that cannot be split to
  // fit.
  out += "],\"errors\":" + std::to_string(result.errors) +
         ",\"warnings\":" + std::to_string(result.warnings) +
         ",\"notes\":" + std::to_string(result.notes) +
         ",\"bytes_used\":" + std::to_string(result.bytes_used) +
         ",\"bytes_available\":" + std::to_string(document_room) +
         ",\"lines\":" + std::to_string(result.lines) +
         ",\"parts\":" + std::to_string(result.parts) + "}\n";
  return out;
}

}  // namespace tildoc::convert
