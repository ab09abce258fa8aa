#include "convert/image_check.h"

#include "dos/program.h"
#include "text/binary.h"

namespace tildoc::convert {
namespace {

std::string Number(size_t value) { return std::to_string(value); }

[[noreturn]] void Fail(const std::string& message) { throw ImageError(message); }

// The MZ header's fields that the image relies on; the rest (checksum,
// overlay, memory requests) does not change how the viewer runs.
std::span<const uint8_t> LoadImageOf(std::span<const uint8_t> file) {
  constexpr size_t formatted_header = 0x1C;  // the fields up to the overlay number
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
    Fail("not an MS-DOS executable: no MZ signature");
  }
  if (file.size() < formatted_header) {
    Fail("truncated: " + Number(file.size()) + " bytes, less than an MZ header");
  }
  const size_t last_page = text::WordAt(file, 0x02);
  const size_t pages = text::WordAt(file, 0x04);
  if (last_page >= 512) Fail("bad MZ header: last page byte count " + text::Hex(last_page));
  if (pages == 0) Fail("bad MZ header: page count 0");
  const size_t size = pages * 512 - (last_page == 0 ? 0 : 512 - last_page);
  if (size > file.size()) {
    Fail("truncated: the MZ header gives " + Number(size) + " bytes, the file has " +
         Number(file.size()));
  }
  if (const size_t relocations = text::WordAt(file, 0x06); relocations != 0) {
    Fail("bad MZ header: " + Number(relocations) + " relocations, an image has none");
  }
  const size_t header_size = size_t{text::WordAt(file, 0x08)} * 16;
  if (header_size < formatted_header || header_size > size) {
    Fail("bad MZ header: header size of " + Number(header_size) + " bytes");
  }
  // Relative to the load segment, FFF0h is the PSP's segment: the program
  // addresses its data through CS, DS, ES and SS alike.
  const uint16_t ip = text::WordAt(file, 0x14), cs = text::WordAt(file, 0x16),
                 ss = text::WordAt(file, 0x0E);
  if (cs != 0xFFF0 || ip != layout::image_start) {
    Fail("bad MZ header: entry point " + text::Hex(cs) + ":" + text::Hex(ip) +
         ", an image starts at FFF0h:0100h");
  }
  if (ss != 0xFFF0) Fail("bad MZ header: stack segment " + text::Hex(ss) + ", an image uses FFF0h");
  return file.subspan(header_size, size - header_size);
}

void CheckDocument(std::span<const uint8_t> image) {
  if (image.size() < template_size) {
    Fail("truncated: the image has " + Number(image.size()) + " bytes, less than the " +
         Number(template_size) + " before its document");
  }
  // Byte at segment offset o is image[o - 0100h].
  const size_t end = layout::image_start + image.size();
  auto byte = [image](size_t offset) { return image[offset - layout::image_start]; };

  const size_t length = ImageWord(image, layout::document_length.offset);
  const size_t count = ImageWord(image, layout::line_count.offset);
  const size_t table = ImageWord(image, layout::line_table_offset.offset);
  const size_t text_end = layout::document_start + length;
  if (table != text_end) {
    Fail("line_table_offset " + text::Hex(table) + " is not the end of the text, " +
         text::Hex(text_end) + " (document_length " + Number(length) + ")");
  }
  if (count == 0) Fail("line_count is 0; the LineTable has at least its end entry");
  const size_t table_end = table + 2 * count;
  if (table_end > 0x10000) {
    Fail("the LineTable (line_count " + Number(count) + ") runs past the 64 KB segment");
  }
  if (table_end > end) {
    Fail("truncated: the LineTable ends at " + text::Hex(table_end) + ", the image at " +
         text::Hex(end));
  }

  size_t previous = ImageWord(image, table);
  if (previous != layout::document_start) {
    Fail("LineTable entry 0 is " + text::Hex(previous) + ", not " +
         text::Hex(layout::document_start));
  }
  for (size_t i = 1; i < count; ++i) {
    const size_t entry = ImageWord(image, table + 2 * i);
    const std::string name = "LineTable entry " + Number(i) + " (" + text::Hex(entry) + ")";
    if (entry <= previous) Fail(name + " does not rise above the one before it");
    if (entry > text_end) Fail(name + " is past the end of the text, " + text::Hex(text_end));
    if (byte(entry - 1) != '\n') Fail(name + " does not follow a LF");
    if (entry - previous < 2 || byte(entry - 2) != '\r') {
      Fail("line " + Number(i - 1) + " does not end with CR LF");
    }
    previous = entry;
  }
  if (previous != text_end) {
    Fail("the last LineTable entry is " + text::Hex(previous) + ", not the end of the text, " +
         text::Hex(text_end));
  }

  // The start-up far-calls the code segment on the paragraph after the
  // LineTable; the code-size word says how much of the image it is, which
  // the program keeps for itself when it shrinks its memory for EXEC.
  const size_t code_paragraphs = ImageWord(image, layout::code_paragraphs.offset);
  const std::string size_word =
      "the code-size word at " + text::Hex(layout::code_paragraphs.offset);
  if (code_paragraphs == 0) Fail(size_word + " is 0: the image carries no viewer code");
  if (code_paragraphs > 0x1000) {
    Fail("the code's size at " + text::Hex(layout::code_paragraphs.offset) + " is " +
         Number(code_paragraphs) + " paragraphs, more than a 64 KB segment");
  }
  const size_t code_start = (table_end + 15) / 16 * 16;
  const size_t code_end = code_start + 16 * code_paragraphs;
  if (code_end > end) {
    Fail("truncated: the code of " + Number(code_paragraphs) + " paragraphs from " +
         text::Hex(code_start) + " ends at " + text::Hex(code_end) + ", the image at " +
         text::Hex(end));
  }
  // Its entry jumps over the program's segment and the code's own size.
  const size_t size_in_entry = code_start + realmode::code_size_in_entry_word;
  if (byte(code_start) != 0xEB || byte(code_start + 1) < 4) {
    Fail("the code at " + text::Hex(code_start) + " does not start with a viewer's entry");
  }
  const size_t needed = ImageWord(image, size_in_entry);
  if (needed == 0 || needed > 0x1000) {
    Fail("the code's entry at " + text::Hex(code_start) + " gives its size as " + Number(needed) +
         " paragraphs");
  }
  if (code_paragraphs < needed) {
    Fail(size_word + " gives " + Number(code_paragraphs) +
         (code_paragraphs == 1 ? " paragraph" : " paragraphs") +
         "; the code the start-up jumps into needs " + Number(needed));
  }
}

}  // namespace

std::vector<uint8_t> ImageFromExecutable(std::span<const uint8_t> file) {
  const std::span<const uint8_t> image = LoadImageOf(file);
  CheckDocument(image);
  return {image.begin(), image.end()};
}

bool IsExecutableFile(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

std::vector<uint8_t> ImageFromExecutableFile(const std::string& path,
                                             std::span<const uint8_t> file) {
  try {
    return ImageFromExecutable(file);
  } catch (const ImageError& error) {
    throw ImageError(InputName(path) + ": " + error.what());
  }
}

std::vector<uint8_t> ReadDocument(const std::string& path, const BuildOptions& options_for_text,
                                  bool* executable, bool regular_only) {
  const std::vector<uint8_t> file = regular_only ? ReadRegularFile(path) : ReadInput(path);
  const bool is_executable = IsExecutableFile(file);
  if (executable != nullptr) *executable = is_executable;
  if (is_executable) return ImageFromExecutableFile(path, file);
  try {
    return BuildImage(file, options_for_text);
  } catch (const ConvertError& error) {
    throw ConvertError(InputName(path) + ": " + error.what());
  }
}

std::vector<uint8_t> LoadDocument(const std::string& path, const BuildOptions& options_for_text,
                                  bool regular_only) {
  bool executable = false;
  std::vector<uint8_t> image = ReadDocument(path, options_for_text, &executable, regular_only);
  return executable ? ViewedImage(image) : image;
}

}  // namespace tildoc::convert
