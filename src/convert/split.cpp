#include "convert/split.h"

#include <algorithm>
#include <cctype>

#include "convert/errors.h"
#include "text/cp437.h"

namespace tildoc::convert {
namespace {

constexpr uint8_t form_feed = 0x0C;

// The line [from, to) of the document, without its CR LF.
std::span<const uint8_t> LineText(std::span<const uint8_t> document, size_t from, size_t to) {
  size_t end = to;
  while (end > from && (document[end - 1] == '\n' || document[end - 1] == '\r')) --end;
  return document.subspan(from, end - from);
}

bool IsBlank(std::span<const uint8_t> line) {
  return std::all_of(line.begin(), line.end(), [](uint8_t b) { return b == ' ' || b == '\t'; });
}

// A section title: a short line at the margin after a blank line, such as
// a man page's "DESCRIPTION" or a numbered "3. Usage".
bool LooksLikeHeading(std::span<const uint8_t> line, bool after_blank) {
  if (line.empty() || line.size() > 60 || !after_blank) return false;
  return std::isalnum(line[0]) != 0;
}

// The leading colour code of a document, "~XY", if it starts with one.
std::span<const uint8_t> LeadingColour(std::span<const uint8_t> document) {
  auto hex = [](uint8_t b) { return std::isxdigit(b) != 0; };
  if (document.size() >= 3 && document[0] == '~' && hex(document[1]) && hex(document[2])) {
    return document.first(3);
  }
  return {};
}

}  // namespace

size_t ContinuationRoom(size_t name_length) {
  // "--- continued in NAME ---" and CR LF, every tilde of the name doubled,
  // with its line table entry.
  return 22 + 2 * name_length + 2 + 2;
}

std::vector<PartLines> SplitLines(std::span<const uint8_t> document, size_t room,
                                  size_t continuation_room) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < document.size(); ++i) {
    if (document[i] == '\n') starts.push_back(i + 1);
  }
  if (starts.back() != document.size()) starts.push_back(document.size());
  const size_t lines = starts.size() - 1;
  const size_t leading = LeadingColour(document).size();

  std::vector<PartLines> parts;
  size_t first = 0;
  while (first < lines) {
    // Bytes of lines [first, end) with their table: a table has an entry
    // for each line and one for the end of the text.
    const size_t lead = parts.empty() ? 0 : leading;
    auto cost = [&](size_t end, bool last) {
      return lead + (starts[end] - starts[first]) + 2 * (end - first + 1) +
             (last ? 0 : continuation_room);
    };
    if (cost(lines, true) <= room) {
      parts.push_back({first, lines});
      break;
    }
    size_t most = first;  // the lines that fit before a continuation line
    while (most < lines && cost(most + 1, false) <= room) ++most;
    if (most == first) {
      throw ConvertError("line " + std::to_string(first + 1) +
                         " is too long to fit into a part of its own");
    }
    // Near the limit, the best place to cut: before a form feed or a
    // heading, else after a blank line.
    const size_t near = first + (most - first) * 3 / 4;
    size_t cut = 0, heading = 0, blank = 0;
    for (size_t end = most; end > near && cut == 0; --end) {
      // A cut at end puts line end first into the next part.
      const std::span<const uint8_t> next = end < lines
                                                ? LineText(document, starts[end], starts[end + 1])
                                                : std::span<const uint8_t>();
      const bool after_blank = IsBlank(LineText(document, starts[end - 1], starts[end]));
      if (!next.empty() && next[0] == form_feed) cut = end;
      if (heading == 0 && LooksLikeHeading(next, after_blank)) heading = end;
      if (blank == 0 && after_blank) blank = end;
    }
    if (cut == 0) cut = heading != 0 ? heading : blank != 0 ? blank : most;
    parts.push_back({first, cut});
    first = cut;
  }
  if (parts.empty()) parts.push_back({0, 0});
  return parts;
}

std::string PartName(const std::string& output, size_t number) {
  if (number <= 1) return output;
  const size_t slash = output.find_last_of('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = output.find('.', name_start);
  const size_t stem_end = dot == std::string::npos ? output.size() : dot;
  const std::string digits = std::to_string(number);
  std::string stem = output.substr(name_start, stem_end - name_start);
  if (stem.size() + digits.size() > 8) stem.resize(8 > digits.size() ? 8 - digits.size() : 0);
  return output.substr(0, name_start) + stem + digits + output.substr(stem_end);
}

std::vector<std::vector<uint8_t>> SplitDocument(std::span<const uint8_t> document,
                                                const std::vector<PartLines>& parts,
                                                const std::vector<std::string>& next_names) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < document.size(); ++i) {
    if (document[i] == '\n') starts.push_back(i + 1);
  }
  if (starts.back() != document.size()) starts.push_back(document.size());
  const std::span<const uint8_t> leading = LeadingColour(document);
  std::vector<std::vector<uint8_t>> out;
  for (size_t n = 0; n < parts.size(); ++n) {
    std::vector<uint8_t> part;
    if (n > 0) part.assign(leading.begin(), leading.end());
    part.insert(part.end(), document.begin() + static_cast<ptrdiff_t>(starts[parts[n].first]),
                document.begin() + static_cast<ptrdiff_t>(starts[parts[n].end]));
    if (n + 1 < parts.size()) {
      std::string line = "--- continued in ";
      const std::string name = next_names[n].substr(next_names[n].find_last_of('/') + 1);
      for (char c : text::Cp437FromUtf8(name)) {
        line += c;
        if (c == '~') line += c;  // a tilde of the name is text
      }
      line += " ---\r\n";
      part.insert(part.end(), line.begin(), line.end());
    }
    out.push_back(std::move(part));
  }
  return out;
}

}  // namespace tildoc::convert
