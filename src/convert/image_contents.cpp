#include "convert/image_contents.h"

#include <algorithm>

#include "convert/image_template.h"
#include "core/image/layout.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tildoc::convert {
namespace {

void AppendByte(std::string& out, uint8_t byte, bool cp437) {
  if (cp437 || byte == 0 || (byte >= 0x20 && byte < 0x7F)) {
    out.push_back(static_cast<char>(byte));
  } else {
    text::AppendUtf8(out, text::Cp437ToUnicode(byte));
  }
}

std::span<const uint8_t> Area(std::span<const uint8_t> image, tildoc::Area area) {
  return image.subspan(ImageIndex(area.offset), area.size);
}

std::vector<uint8_t> TrimmedTitle(std::span<const uint8_t> header) {
  std::span<const uint8_t> row = header.first(screen_columns);
  auto first = std::find_if(row.begin(), row.end(), [](uint8_t b) { return b != 0; });
  auto last = std::find_if(row.rbegin(), row.rend(), [](uint8_t b) { return b != 0; }).base();
  if (first >= last) return {};
  return {first, last};
}

// The banner's lines: the converter's two, the notice lines ended by CR LF,
// a lone LF, the closing line and 1Ah. Reads as many notice lines as keep to
// that form.
std::vector<std::vector<uint8_t>> NoticeLines(std::span<const uint8_t> banner) {
  std::vector<std::vector<uint8_t>> lines;
  const auto end = std::find(banner.begin(), banner.end(), end_of_text);
  auto at = banner.begin();
  static constexpr uint8_t line_end[] = {'\r', '\n'};
  auto next_line = [&]() -> bool {
    auto crlf = std::search(at, end, std::begin(line_end), std::end(line_end));
    if (crlf == end) return false;
    lines.emplace_back(at, crlf);
    at = crlf + 2;
    return true;
  };
  if (!next_line() || !next_line()) return {};
  lines.clear();  // the converter's own lines
  while (at != end && *at != '\n' && next_line()) {
  }
  return lines;
}

}  // namespace

ImageContents ReadImageContents(std::span<const uint8_t> image) {
  ImageContents contents;
  const size_t length = ImageWord(image, layout::document_length.offset);
  contents.text.assign(
      image.begin() + ImageIndex(layout::document_start),
      image.begin() + ImageIndex(layout::document_start) + static_cast<ptrdiff_t>(length));

  const std::span<const uint8_t> header = Area(image, layout::header_text);
  contents.title = TrimmedTitle(header);
  std::vector<uint8_t> rebuilt(image.begin(), image.begin() + template_size);
  WriteTitle(rebuilt, contents.title);
  contents.title_as_built = std::ranges::equal(Area(rebuilt, layout::header_text), header);

  const std::span<const uint8_t> banner = Area(image, layout::banner);
  contents.notice_lines = NoticeLines(banner);
  const size_t kept = WriteBanner(rebuilt, contents.notice_lines);
  contents.banner_as_built = kept == contents.notice_lines.size() &&
                             std::ranges::equal(Area(rebuilt, layout::banner), banner);
  return contents;
}

std::string ExtractText(std::span<const uint8_t> bytes, bool cp437, bool crlf) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      if (crlf) out.push_back('\r');
      out.push_back('\n');
      ++i;
      continue;
    }
    AppendByte(out, bytes[i], cp437);
  }
  return out;
}

std::vector<std::string> ExtractionWarnings(std::span<const uint8_t> text, bool cp437) {
  std::vector<std::string> warnings;
  size_t line = 1;
  bool tab_named = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    const bool pair = byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (pair) {
      ++line;
      ++i;
      continue;
    }
    const std::string where = "line " + std::to_string(line) + ": ";
    if (byte == '\r' || byte == '\n') {
      warnings.push_back(where + (byte == '\r' ? "a CR" : "a LF") +
                         " byte that ends no line; a rebuild refuses it or makes it a line end");
    } else if (cp437 && byte == '\t' && !tab_named) {
      warnings.push_back(where + "a tab byte; rebuild with --tabs 0 to keep tabs as they are");
      tab_named = true;
    }
  }
  return warnings;
}

std::vector<uint8_t> PlainDocumentText(std::span<const uint8_t> text,
                                       std::vector<std::string>& warnings) {
  std::vector<uint8_t> out;
  out.reserve(text.size());
  size_t line = 1, markup_line = 0, markup_count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    if (byte == '\n') ++line;
    if (byte == '~' && i + 1 < text.size() && text[i + 1] == '~') {
      out.push_back(byte);
      ++i;
      continue;
    }
    if (byte == '~') {
      if (markup_count++ == 0) markup_line = line;
    }
    out.push_back(byte);
  }
  if (markup_count > 0) {
    warnings.push_back("line " + std::to_string(markup_line) + ": " + std::to_string(markup_count) +
                       (markup_count == 1 ? " tilde is" : " tildes are") +
                       " not doubled: the document holds markup, which --plain keeps as it is");
  }
  return out;
}

std::string GlyphText(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint8_t byte : bytes) AppendByte(out, byte, false);
  return out;
}

}  // namespace tildoc::convert
