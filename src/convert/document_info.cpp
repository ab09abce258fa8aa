#include "convert/document_info.h"

#include <algorithm>
#include <string_view>

#include "convert/build.h"
#include "convert/image_template.h"
#include "image/layout.h"
#include "image/segment.h"
#include "prompts/find.h"
#include "view/markup.h"

namespace tildoc::convert {
namespace {

// The letters the viewer acts on; any other is read and ignored.
constexpr std::string_view command_letters = "UDTSBZQONPRWXHF{0123456789";

bool TakesBracedArgument(uint8_t letter) { return letter == 'H' || letter == 'F' || letter == 'X'; }

void Note(std::vector<size_t>& lines, size_t line) {
  if (lines.empty() || lines.back() != line) lines.push_back(line);
}

// One line's markup, read as DrawLine reads it. The text runs to the line's
// CR; a braced argument ends at "}" or that CR.
class LineReader {
 public:
  LineReader(std::span<const uint8_t> bytes, size_t line, DocumentInfo& info)
      : bytes_(bytes), line_(line), info_(info) {}

  void Read() {
    while (!AtEnd()) {
      if (Take() != kTilde || AtEnd()) continue;
      const uint8_t next = bytes_[at_];
      if (next == kTilde || next == '{') {
        ++at_;
      } else if (next == '/') {
        ++at_;
        Command();
      } else if (next == '#') {
        ++at_;
        if (at_ < bytes_.size()) ++at_;  // the mark's byte, whatever it is, the CR too
      } else if (HexValue(next) >= 0 && at_ + 1 < bytes_.size() && HexValue(bytes_[at_ + 1]) >= 0) {
        at_ += 2;
      }
    }
  }

 private:
  bool AtEnd() const {
    return at_ >= bytes_.size() || bytes_[at_] == kCarriageReturn || bytes_[at_] == kLineFeed;
  }
  uint8_t Take() { return bytes_[at_++]; }

  void Command() {
    if (at_ >= bytes_.size()) return;
    const uint8_t letter = Take();  // a CR here is the letter, as in the viewer
    const bool known = command_letters.find(static_cast<char>(letter)) != std::string_view::npos;
    if (known) Note(info_.commands[letter], line_);
    std::vector<uint8_t> argument;
    if (letter == '{') {
      argument = Braced();
    } else if (TakesBracedArgument(letter)) {
      if (at_ >= bytes_.size()) return;
      if (Take() != '{') return;  // the byte is dropped; no argument
      argument = Braced();
      if (letter == 'X') info_.shell_commands.push_back({line_, argument});
    }
  }

  std::vector<uint8_t> Braced() {
    std::vector<uint8_t> text;
    while (at_ < bytes_.size()) {
      const uint8_t byte = Take();
      if (byte == '}' || byte == kCarriageReturn) break;
      text.push_back(byte);
    }
    return text;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  size_t line_;
  DocumentInfo& info_;
};

// The marks the function keys reach, found by the viewer's own anchor scan
// on a copy of the image's segment.
class SegmentCopy {
 public:
  explicit SegmentCopy(std::span<const uint8_t> image) : bytes_(0x10000, 0), saved_(segment_base) {
    const size_t size = std::min(image.size(), bytes_.size() - layout::image_start);
    std::copy_n(image.begin(), size, bytes_.begin() + layout::image_start);
    segment_base = bytes_.data();
  }
  SegmentCopy(const SegmentCopy&) = delete;
  SegmentCopy& operator=(const SegmentCopy&) = delete;
  ~SegmentCopy() { segment_base = saved_; }

 private:
  std::vector<uint8_t> bytes_;
  uint8_t* saved_;
};

void FindMarks(std::span<const uint8_t> image, size_t count, DocumentInfo& info) {
  const SegmentCopy segment(image);
  for (size_t line = 0; line + 1 < count; ++line) {
    const uint16_t end = LineStart(static_cast<uint16_t>(line + 1));
    for (uint8_t digit = '0'; digit <= '9'; ++digit) {
      if (FindAnchorInLine(LineStart(static_cast<uint16_t>(line)), end, digit).found) {
        info.marks[digit].push_back(line + 1);
      }
    }
  }
}

size_t WordAt(std::span<const uint8_t> image, WordField field) {
  const size_t index = ImageIndex(field.offset);
  return static_cast<size_t>(image[index] | image[index + 1] << 8);
}

}  // namespace

DocumentInfo DescribeImage(std::span<const uint8_t> image) {
  DocumentInfo info;
  info.contents = ReadImageContents(image);
  info.viewer = IdentifyViewer(image);
  const size_t count = WordAt(image, layout::line_count);
  const size_t table = WordAt(image, layout::line_table_offset);
  info.document_bytes = WordAt(image, layout::document_length);
  info.lines = count - 1;
  const size_t used = info.document_bytes + 2 * count;
  info.bytes_left = used < document_room ? document_room - used : 0;

  auto entry = [&](size_t i) {
    return WordAt(image, WordField{static_cast<uint16_t>(table + 2 * i)}) - layout::image_start;
  };
  for (size_t line = 0; line + 1 < count; ++line) {
    const size_t start = entry(line);
    const size_t end = entry(line + 1);
    LineReader(std::span(image).subspan(start, end - start), line + 1, info).Read();
  }
  FindMarks(image, count, info);
  return info;
}

}  // namespace tildoc::convert
