#include "convert/command_reach.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "core/image/layout.h"
#include "core/markup/markup.h"

namespace tildoc::convert {
namespace {

// A line's bytes for the viewer's scanners; past its end a CR. From limit on
// it reads as a line end, which ends a walk where an earlier one went on.
struct LineReader {
  std::span<const uint8_t> bytes;
  size_t limit = SIZE_MAX;
  uint8_t operator()(size_t at) const {
    if (at >= limit) return line_feed;
    return at < bytes.size() ? bytes[at] : carriage_return;
  }
};

// Bytes a row shows at most: a skip that meets the line's end leaves it empty.
size_t TextLength(std::span<const uint8_t> line) {
  size_t length = 0;
  while (length < line.size() && line[length] != carriage_return && line[length] != line_feed) {
    ++length;
  }
  return length;
}

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

class Reach {
 public:
  explicit Reach(const std::vector<std::span<const uint8_t>>& lines) : lines_(lines) {
    for (const std::span<const uint8_t> line : lines_) lengths_.push_back(TextLength(line));
  }

  CommandReach Find() {
    for (size_t offset = 0; offset <= widest_offset; offset += offset_step) {
      AddStart({offset, std::nullopt, static_cast<int>(offset / offset_step)});
    }
    // Every mark a jump finds from a line's first byte: the wrap-around
    // pass tests every line from there.
    for (size_t line = 0; line < lines_.size(); ++line) {
      const LineReader bytes{lines_[line]};
      for (uint8_t digit = '0'; digit <= '9'; ++digit) {
        size_t position = 0;
        while (FindAnchor(bytes, position, lines_[line].size(), digit)) {
          AddMark({line, position - 3, digit});
        }
      }
    }
    // A jump's first pass starts one byte past column_offset in the top
    // line, which can pair a tilde differently; each new mark is an offset
    // that gives new starts (pending_ grows as they are found).
    for (size_t next = 0; next < pending_.size(); ++next) {
      const size_t offset = pending_[next];
      for (size_t line = 0; line < lines_.size(); ++line) ScanFrom(line, offset + 1);
    }
    CommandReach reach;
    reach.marks.assign(marks_.begin(), marks_.end());
    std::sort(reach.marks.begin(), reach.marks.end(), [](const MarkPlace& a, const MarkPlace& b) {
      return std::pair(a.line, a.byte) < std::pair(b.line, b.byte);
    });
    for (const auto& [offset, start] : starts_) reach.starts.push_back(start);
    for (size_t line = 0; line < lines_.size(); ++line) Walk(line, reach);
    return reach;
  }

 private:
  void AddStart(const ViewStart& start) {
    if (starts_.emplace(start.offset, start).second) pending_.push_back(start.offset);
  }

  void AddMark(const MarkPlace& mark) {
    if (!mark_keys_.insert({mark.line, mark.byte}).second) return;
    marks_.push_back(mark);
    AddStart({mark.byte, mark, 0});
    // Right and Left from there: 20 at a time, held within 0 to 1020.
    int presses = 0;
    for (size_t offset = mark.byte; offset < widest_offset;) {
      offset = std::min(offset + offset_step, widest_offset);
      AddStart({offset, mark, ++presses});
    }
    presses = 0;
    for (size_t offset = mark.byte; offset > 0;) {
      offset = offset > offset_step ? offset - offset_step : 0;
      AddStart({offset, mark, --presses});
    }
  }

  // The jump's scan from start: past the first byte that is neither a tilde
  // nor "#" it reads as the scan from the line's first byte does, so only a
  // mark whose digit is that byte can be new.
  void ScanFrom(size_t line, size_t start) {
    const std::span<const uint8_t> bytes = lines_[line];
    size_t other = start;
    while (other < lengths_[line] && (bytes[other] == tilde || bytes[other] == anchor_mark)) {
      ++other;
    }
    if (other >= lengths_[line] || other < start + 2 || !IsDigit(bytes[other])) return;
    size_t position = start;
    if (FindAnchor(LineReader{bytes}, position, other + 1, bytes[other])) {
      AddMark({line, position - 3, bytes[other]});
    }
  }

  // DrawLine's walk from every start, at most 80 columns. A walk stops at a
  // place an earlier walk reached with as many columns left or more: from
  // there it would meet nothing new.
  void Walk(size_t line, CommandReach& reach) {
    LineReader bytes{lines_[line]};
    std::vector<uint8_t> least_column(lengths_[line] + 2, UINT8_MAX);
    std::map<size_t, ReachedCommand> found;
    struct Visitor {
      LineReader& bytes;
      std::vector<uint8_t>& least_column;
      std::map<size_t, ReachedCommand>& found;
      size_t line;
      const ViewStart& start;
      size_t place = 0;

      void Place(size_t column, size_t position) {
        place = position;
        if (position >= least_column.size()) return;
        if (least_column[position] <= column) {
          bytes.limit = position;
        } else {
          least_column[position] = static_cast<uint8_t>(column);
        }
      }
      void Show(uint8_t, size_t) {}
      void Colour(uint8_t) {}
      void Anchor() {}
      void Text(Escape) {}
      Next Command(size_t& position) {
        ReachedCommand command{line, place, 0, 0, 0, bytes(position++), false, start};
        const Argument argument = ArgumentOf(command.letter);
        bool braced = argument == Argument::Search;
        if (argument == Argument::Braced) braced = bytes(position++) == open_brace;
        command.braced = braced;
        command.argument_start = command.argument_end = position;
        if (braced) ReadBracedText(bytes, position, [&](uint8_t) { ++command.argument_end; });
        command.end = position;
        if (IsCommandLetter(command.letter)) found.emplace(command.tilde, command);
        // Read on: what follows a command that ends the drawing is met from
        // other starts, and nothing that can run is left out.
        return Next::GoOn;
      }
    };
    for (const auto& [offset, start] : starts_) {
      if (offset >= lengths_[line]) break;
      bytes.limit = SIZE_MAX;
      Visitor visitor{bytes, least_column, found, line, start};
      WalkLine(bytes, offset, size_t{screen_columns}, visitor);
    }
    for (auto& [tilde, command] : found) reach.commands.push_back(command);
  }

  const std::vector<std::span<const uint8_t>>& lines_;
  std::vector<size_t> lengths_;
  std::map<size_t, ViewStart> starts_;
  std::vector<size_t> pending_;  // offsets whose starts are still to scan
  std::vector<MarkPlace> marks_;
  std::set<std::pair<size_t, size_t>> mark_keys_;
};

std::string Times(int presses) {
  const int count = presses < 0 ? -presses : presses;
  if (count == 1) return "once";
  if (count == 2) return "twice";
  return std::to_string(count) + " times";
}

}  // namespace

CommandReach FindReachableCommands(const std::vector<std::span<const uint8_t>>& lines) {
  return Reach(lines).Find();
}

std::string DescribeStart(const ViewStart& start) {
  if (start.offset == 0 && !start.mark) return "from the line's start";
  std::string text =
      "when the view starts at byte " + std::to_string(start.offset) + " of the line";
  if (!start.mark) return text + " (Right pressed " + Times(start.presses) + ")";
  text += ", after the jump to mark " + std::string(1, static_cast<char>(start.mark->digit)) +
          " on line " + std::to_string(start.mark->line + 1);
  if (start.presses > 0) text += " and Right pressed " + Times(start.presses);
  if (start.presses < 0) text += " and Left pressed " + Times(start.presses);
  return text;
}

}  // namespace tildoc::convert
