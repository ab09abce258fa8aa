#include "convert/shape.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/layout.h"
#include "core/markup/markup.h"

namespace tildoc::convert {
namespace {

constexpr uint8_t form_feed = 0x0C;

// The prepared document as the markup scanners read it; past its end it
// reads as line ends.
struct Reader {
  std::span<const uint8_t> bytes;
  uint8_t operator()(size_t at) const { return at < bytes.size() ? bytes[at] : line_feed; }
};

// A character the line shows, at its byte and column.
struct Shown {
  size_t position;
  size_t column;
  uint8_t character;
};

// The line walk DrawLine makes, noting each character shown.
struct ShownVisitor {
  const Reader& bytes;
  std::vector<Shown>& shown;
  size_t place = 0;

  void Place(size_t, size_t position) { place = position; }
  void Show(uint8_t character, size_t column) { shown.push_back({place, column, character}); }
  void Colour(uint8_t) {}
  void Anchor() {}
  void Text(Escape) {}
  Next Command(size_t& position) {
    const uint8_t letter = bytes(position++);
    const Argument argument = ArgumentOf(letter);
    bool braced = argument == Argument::Search;
    if (argument == Argument::Braced) braced = bytes(position++) == open_brace;
    if (braced) ReadBracedText(bytes, position, [](uint8_t) {});
    return Next::GoOn;  // the whole line, whatever its commands do
  }
};

std::vector<Shown> ShownCharacters(std::span<const uint8_t> document, size_t line_start) {
  const Reader reader{document};
  std::vector<Shown> shown;
  WalkLine(reader, line_start, SIZE_MAX, ShownVisitor{reader, shown});
  return shown;
}

// The encoded text rebuilt with bytes of its own between copied ones, its
// columns, converter's markup and source lines kept in step.
class Rebuild {
 public:
  explicit Rebuild(const Encoded& from) : from_(from) {
    out_.bytes.reserve(from.bytes.size() + from.bytes.size() / 8);
    if (!from.columns.empty()) out_.columns.reserve(out_.bytes.capacity());
  }

  void SourceLine(uint32_t line) { source_line_ = line; }

  void Copy(size_t begin, size_t end) {
    while (mark_ < from_.markup_written.size() && from_.markup_written[mark_] < begin) ++mark_;
    for (size_t i = begin; i < end; ++i) {
      if (mark_ < from_.markup_written.size() && from_.markup_written[mark_] == i) {
        out_.markup_written.push_back(out_.bytes.size());
        ++mark_;
      }
      Put(from_.bytes[i], from_.columns.empty() ? 0 : from_.columns[i]);
    }
  }

  void Put(uint8_t byte, uint32_t column) {
    out_.bytes.push_back(byte);
    if (!from_.columns.empty()) out_.columns.push_back(column);
    if (byte == '\n') out_.source_lines.push_back(source_line_);
  }

  void LineBreak(uint32_t column) {
    Put('\r', column);
    Put('\n', column);
  }

  size_t Lines() const { return out_.source_lines.size(); }

  Encoded Take() { return std::move(out_); }

 private:
  const Encoded& from_;
  Encoded out_;
  size_t mark_ = 0;
  uint32_t source_line_ = 1;
};

// The input line of each line of the encoded text.
std::vector<uint32_t> SourceLines(const Encoded& encoded, size_t lines) {
  if (!encoded.source_lines.empty()) return encoded.source_lines;
  std::vector<uint32_t> source(lines);
  for (size_t i = 0; i < lines; ++i) source[i] = static_cast<uint32_t>(i + 1);
  return source;
}

std::vector<size_t> LineStarts(std::span<const uint8_t> bytes) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') starts.push_back(i + 1);
  }
  if (starts.back() != bytes.size()) starts.push_back(bytes.size());
  return starts;
}

// The end of a line's text, before its CR LF.
size_t TextEnd(std::span<const uint8_t> bytes, size_t start, size_t next) {
  size_t end = next;
  while (end > start && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
  return end;
}

// Whether a line is laid out by hand: runs of spaces inside it (two after
// a sentence's end are prose), box drawing, a table's bars, a tab kept, or
// an indented line of code.
bool LooksPreformatted(std::span<const uint8_t> line) {
  size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  size_t bars = 0;
  bool code = false;
  for (size_t i = indent; i < line.size(); ++i) {
    const uint8_t byte = line[i];
    if (byte >= 0xB0 && byte <= 0xDF) return true;
    if (byte == '\t') return true;
    if (byte == '|') ++bars;
    if (byte == ';' || byte == '{' || byte == '}' || byte == '=') code = true;
    if (byte != ' ' || i + 1 >= line.size() || line[i + 1] != ' ') continue;
    size_t run = 0;
    while (i + run < line.size() && line[i + run] == ' ') ++run;
    const uint8_t before = line[i - 1];
    const bool sentence_end = before == '.' || before == '!' || before == '?' || before == ':';
    if (i + run < line.size() && (run > 2 || !sentence_end)) return true;
    i += run - 1;
  }
  return bars >= 2 || (indent >= 4 && code);
}

// The columns a wrapped line's continuation is indented by: the line's
// indent, and a list item's marker ("- ", "* ", "1. ") after it.
size_t HangingIndent(std::span<const uint8_t> line) {
  size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  size_t marker = indent;
  if (marker + 1 < line.size() &&
      (line[marker] == '-' || line[marker] == '*' || line[marker] == '+') &&
      line[marker + 1] == ' ') {
    marker += 2;
  } else {
    while (marker < line.size() && line[marker] >= '0' && line[marker] <= '9') ++marker;
    if (marker > indent && marker + 1 < line.size() &&
        (line[marker] == '.' || line[marker] == ')') && line[marker + 1] == ' ') {
      marker += 2;
    } else {
      marker = indent;
    }
  }
  while (marker < line.size() && line[marker] == ' ') ++marker;
  return marker;
}

}  // namespace

size_t ShownColumns(std::span<const uint8_t> document, size_t line_start) {
  const std::vector<Shown> shown = ShownCharacters(document, line_start);
  return shown.empty() ? 0 : shown.back().column + 1;
}

void WrapLines(Encoded& encoded, size_t width, const Report& report) {
  if (width == 0) return;
  const std::span<const uint8_t> bytes = encoded.bytes;
  const std::vector<size_t> starts = LineStarts(bytes);
  const std::vector<uint32_t> source = SourceLines(encoded, starts.size() - 1);
  Rebuild out(encoded);
  size_t wrapped = 0;
  uint32_t first_line = 0;
  for (size_t line = 0; line + 1 < starts.size(); ++line) {
    out.SourceLine(source[line]);
    const size_t start = starts[line], next = starts[line + 1];
    const size_t end = TextEnd(bytes, start, next);
    const std::vector<Shown> shown = ShownCharacters(bytes, start);
    const std::span<const uint8_t> text = bytes.subspan(start, end - start);
    if (shown.empty() || shown.back().column < width || LooksPreformatted(text)) {
      out.Copy(start, next);
      continue;
    }
    const size_t hang = std::min(HangingIndent(text), width / 2);
    // Greedy: each row takes the most words that fit into width columns.
    size_t copied = start;      // bytes before this are written
    size_t row_start = 0;       // column of the row's first character
    size_t prefix = 0;          // columns of indent before it
    size_t fitting = SIZE_MAX;  // the last space at which the row fits
    bool row_has_text = false;  // a space before any text is the indent
    bool broke = false;
    for (size_t i = 0; i < shown.size(); ++i) {
      const Shown& s = shown[i];
      const size_t at = prefix + (s.column - row_start);  // column of s in its row
      if (s.character == ' ') {
        if (row_has_text && at <= width) fitting = i;
        continue;
      }
      row_has_text = true;
      if (at < width) continue;
      // s goes past the row's end: break at the last space that fits, else
      // at the next space (a word wider than a row stays whole).
      size_t space = fitting;
      if (space == SIZE_MAX) {
        while (i < shown.size() && shown[i].character != ' ') ++i;
        if (i == shown.size()) break;
        space = i;
      }
      size_t after = space;
      while (after < shown.size() && shown[after].character == ' ') ++after;
      if (after == shown.size()) break;  // only spaces left: the line ends here
      out.Copy(copied, shown[space].position);
      const uint32_t column = encoded.columns.empty() ? 0 : encoded.columns[shown[space].position];
      out.LineBreak(column);
      for (size_t k = 0; k < hang; ++k) out.Put(' ', column);
      copied = shown[after - 1].position + 1;  // markup before the next word stays
      row_start = shown[after].column;
      prefix = hang;
      fitting = SIZE_MAX;
      row_has_text = false;
      broke = true;
      i = after - 1;
    }
    out.Copy(copied, next);
    if (broke && wrapped++ == 0) first_line = source[line];
  }
  if (wrapped == 0) return;
  report({first_line, 1, Severity::Note,
          "wrapped " + std::to_string(wrapped) + (wrapped == 1 ? " line" : " lines") + " at " +
              std::to_string(width) + " columns, the first here; lines laid out by hand are kept",
          "wrapped"});
  encoded = out.Take();
}

void ShapeFormFeeds(Encoded& encoded, FormFeed mode, const Report& report) {
  const std::span<const uint8_t> bytes = encoded.bytes;
  const auto first = std::find(bytes.begin(), bytes.end(), form_feed);
  if (first == bytes.end()) return;
  const size_t feeds = static_cast<size_t>(std::count(first, bytes.end(), form_feed));
  const std::vector<size_t> starts = LineStarts(bytes);
  const std::vector<uint32_t> source = SourceLines(encoded, starts.size() - 1);
  const size_t first_position = static_cast<size_t>(first - bytes.begin());
  const size_t first_line = static_cast<size_t>(
      std::upper_bound(starts.begin(), starts.end(), first_position) - starts.begin() - 1);
  const uint32_t first_column = encoded.columns.empty() ? 1 : encoded.columns[first_position];
  const std::string count = std::to_string(feeds) + (feeds == 1 ? " form feed" : " form feeds");
  if (mode == FormFeed::Keep) {
    report({source[first_line], first_column, Severity::Note,
            count + " (the first here) " + (feeds == 1 ? "shows" : "show") +
                " as '\u2640'; --form-feed page starts the text after each at the top of a page",
            "form-feed"});
    return;
  }
  Rebuild out(encoded);
  size_t section_start = 0;  // the first line of the text after the last form feed
  for (size_t line = 0; line + 1 < starts.size(); ++line) {
    out.SourceLine(source[line]);
    const size_t start = starts[line], next = starts[line + 1];
    const size_t end = TextEnd(bytes, start, next);
    size_t from = start;
    for (size_t i = start; i < end; ++i) {
      if (bytes[i] != form_feed) continue;
      const uint32_t column = encoded.columns.empty() ? 0 : encoded.columns[i];
      if (i > from) {
        out.Copy(from, i);
        out.LineBreak(column);
      }
      // PgDn moves by a window of lines: the text after the form feed starts
      // a page when its line is a multiple of the window's rows.
      while (out.Lines() % window_rows != 0) out.LineBreak(column);
      section_start = out.Lines();
      from = i + 1;
    }
    // A line that was only form feeds leaves no line of its own.
    if (from < end || from == start) out.Copy(from, next);
  }
  // The last text starts a page too, so a short one after it still fills
  // the window when read with PgDn.
  const uint32_t last_column = encoded.columns.empty() ? 0 : encoded.columns.back();
  while (out.Lines() < section_start + window_rows) out.LineBreak(last_column);
  report({source[first_line], first_column, Severity::Note,
          count + " (the first here) became blank lines that start the text after each at the "
                  "top of a page",
          "form-feed"});
  encoded = out.Take();
}

}  // namespace tildoc::convert
