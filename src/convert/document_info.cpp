#include "convert/document_info.h"

#include <algorithm>
#include <string_view>

#include "convert/build.h"
#include "convert/command_reach.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "core/markup/markup.h"
#include "text/cp437.h"
#include "text/utf8.h"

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

  size_t line_start;
  std::vector<size_t>& seen;
  size_t place = 0;

  void Place(size_t, size_t position) { place = position; }
  void Show(uint8_t, size_t) {}
  void Colour(uint8_t) {}
  void Anchor() {}
  void Text(Escape) {}
  Next Command(size_t& position) {
    const uint8_t letter = bytes(position++);  // a CR here is the letter, as in the viewer
    if (IsCommandLetter(letter)) Note(info.commands[letter], line);
    seen.push_back(line_start + place);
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
        if (letter == 'X') info.shell_commands.push_back({line, std::move(argument), {}});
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
  std::vector<std::span<const uint8_t>> lines;
  std::vector<size_t> seen;  // the commands' tildes, in the image
  for (size_t line = 0; line + 1 < count; ++line) {
    const size_t start = entry(line);
    const LineBytes bytes{std::span(image).subspan(start, entry(line + 1) - start)};
    lines.push_back(bytes.bytes);
    // Every shown column takes a byte at least: the line's length bounds them.
    CommandFinder finder{bytes, line + 1, info, start, seen};
    WalkLine(bytes, size_t{0}, bytes.bytes.size() + 1, finder);
    // The marks a function key reaches, by the jump's own scan.
    for (uint8_t digit = '0'; digit <= '9'; ++digit) {
      size_t position = 0;
      if (FindAnchor(bytes, position, bytes.bytes.size(), digit))
        info.marks[digit].push_back(line + 1);
    }
  }
  const CommandReach reach = FindReachableCommands(lines);
  // Marks that only a jump from inside a line finds.
  for (const MarkPlace& mark : reach.marks) {
    std::vector<size_t>& marked = info.marks[mark.digit];
    if (std::find(marked.begin(), marked.end(), mark.line + 1) == marked.end()) {
      marked.insert(std::upper_bound(marked.begin(), marked.end(), mark.line + 1), mark.line + 1);
    }
  }
  std::sort(seen.begin(), seen.end());
  for (const ReachedCommand& command : reach.commands) {
    const size_t start = entry(command.line);
    if (std::binary_search(seen.begin(), seen.end(), start + command.tilde)) continue;
    const size_t line = command.line + 1;
    const std::string how = DescribeStart(command.start);
    info.hidden_commands.push_back({line, command.letter, how});
    std::vector<size_t>& lines_of = info.commands[command.letter];
    if (std::find(lines_of.begin(), lines_of.end(), line) == lines_of.end()) {
      lines_of.insert(std::upper_bound(lines_of.begin(), lines_of.end(), line), line);
    }
    if (command.letter == 'X' && command.braced) {
      const auto text = std::span(image).subspan(start + command.argument_start,
                                                 command.argument_end - command.argument_start);
      ShellCommandUse use{line, {text.begin(), text.end()}, how};
      auto after =
          std::upper_bound(info.shell_commands.begin(), info.shell_commands.end(), line,
                           [](size_t at, const ShellCommandUse& other) { return at < other.line; });
      info.shell_commands.insert(after, std::move(use));
    }
  }
  return info;
}

}  // namespace tildoc::convert
