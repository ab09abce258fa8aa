#include "convert/document_info.h"

#include <algorithm>
#include <string_view>

#include "convert/build.h"
#include "convert/image_template.h"
#include "image/layout.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "view/markup.h"

namespace tildoc::convert {
namespace {

void Note(std::vector<size_t>& lines, size_t line) {
  if (lines.empty() || lines.back() != line) lines.push_back(line);
}

// A line's bytes for the viewer's own markup scanners; past its end, CR.
struct LineBytes {
  std::span<const uint8_t> bytes;
  uint8_t operator()(size_t position) const {
    return position < bytes.size() ? bytes[position] : carriage_return;
  }
};

// Reads a line's commands as DrawLine does, over the whole line.
struct CommandFinder {
  LineBytes bytes;
  size_t line;
  DocumentInfo& info;

  void Place(size_t, size_t) {}
  void Show(uint8_t, size_t) {}
  void Colour(uint8_t) {}
  void Anchor() {}
  void Text(Escape) {}
  Next Command(size_t& position) {
    const uint8_t letter = bytes(position++);  // a CR here is the letter, as in the viewer
    if (IsCommandLetter(letter)) Note(info.commands[letter], line);
    std::vector<uint8_t> argument;
    auto store = [&argument](uint8_t byte) { argument.push_back(byte); };
    switch (ArgumentOf(letter)) {
      case Argument::None:
        break;
      case Argument::Search:
        ReadBracedText(bytes, position, store);
        break;
      case Argument::Braced:
        if (bytes(position++) != open_brace) break;  // the byte is dropped; no argument
        ReadBracedText(bytes, position, store);
        if (letter == 'X') info.shell_commands.push_back({line, std::move(argument)});
        break;
    }
    return Next::GoOn;
  }
};

// Collects what DrawLine shows of a line, over the whole line.
struct ShownLine {
  LineBytes bytes;
  bool& hidden;
  std::string& out;

  void Place(size_t, size_t) {}
  void Show(uint8_t character, size_t) {
    if (!hidden) text::AppendUtf8(out, character == 0 ? U' ' : text::Cp437ToUnicode(character));
  }
  void Colour(uint8_t) {}
  void Anchor() {}
  void Text(Escape) {}
  Next Command(size_t& position) {
    const uint8_t letter = bytes(position++);
    if (letter == 'O') hidden = true;
    if (letter == 'N') hidden = false;
    // A braced command's byte after the letter is taken whatever it is.
    const Argument argument = ArgumentOf(letter);
    if (argument == Argument::Search ||
        (argument == Argument::Braced && bytes(position++) == open_brace)) {
      ReadBracedText(bytes, position, [](uint8_t) {});
    }
    return Next::GoOn;
  }
};

}  // namespace

std::string ShownText(std::span<const uint8_t> image) {
  const size_t count = ImageWord(image, layout::line_count.offset);
  const size_t table = ImageWord(image, layout::line_table_offset.offset);
  auto entry = [&](size_t i) -> size_t {
    return size_t{ImageWord(image, table + 2 * i)} - layout::image_start;
  };
  std::string out;
  bool hidden = false;
  for (size_t line = 0; line + 1 < count; ++line) {
    const size_t start = entry(line);
    const LineBytes bytes{std::span(image).subspan(start, entry(line + 1) - start)};
    ShownLine shown{bytes, hidden, out};
    WalkLine(bytes, size_t{0}, bytes.bytes.size() + 1, shown);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out.push_back('\n');
  }
  return out;
}

DocumentInfo DescribeImage(std::span<const uint8_t> image) {
  DocumentInfo info;
  info.contents = ReadImageContents(image);
  info.viewer = IdentifyViewer(image);
  const size_t count = ImageWord(image, layout::line_count.offset);
  const size_t table = ImageWord(image, layout::line_table_offset.offset);
  info.document_bytes = ImageWord(image, layout::document_length.offset);
  info.lines = count - 1;
  const size_t used = info.document_bytes + 2 * count;
  info.bytes_left = used < document_room ? document_room - used : 0;

  auto entry = [&](size_t i) -> size_t {
    return size_t{ImageWord(image, table + 2 * i)} - layout::image_start;
  };
  for (size_t line = 0; line + 1 < count; ++line) {
    const size_t start = entry(line);
    const LineBytes bytes{std::span(image).subspan(start, entry(line + 1) - start)};
    // Every shown column takes a byte at least: the line's length bounds them.
    CommandFinder finder{bytes, line + 1, info};
    WalkLine(bytes, size_t{0}, bytes.bytes.size() + 1, finder);
    // The marks a function key reaches, by the jump's own scan.
    for (uint8_t digit = '0'; digit <= '9'; ++digit) {
      size_t position = 0;
      if (FindAnchor(bytes, position, bytes.bytes.size(), digit))
        info.marks[digit].push_back(line + 1);
    }
  }
  return info;
}

}  // namespace tildoc::convert
