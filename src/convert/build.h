// The converter: a text document becomes an MS-DOS executable that shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/art.h"
#include "convert/diagnostics.h"
#include "convert/errors.h"
#include "convert/image_template.h"

namespace tildoc::convert {

// Receives every diagnostic of the text's conversion in the order of the text.
using Report = std::function<void(const Diagnostic&)>;
// What becomes of backspace overstrikes, as man writes them for a pager.
enum class Overstrike : uint8_t { Colour, Strip };
// What becomes of a form feed: kept (it shows as its glyph), or the blank
// lines that start the text after it at the top of a page.
enum class FormFeed : uint8_t { Keep, Page };

struct BuildOptions {
  std::string title;                      // in the text's encoding, at most 80 columns
  std::vector<std::string> notice_lines;  // for the banner, without line ends
  bool cp437 = false;                     // the text is code page 437 already, not UTF-8
  int tabs = 8;                           // tab stops every N columns; 0 keeps tabs
  bool replace = false;  // characters without a code page 437 form become plain ones
  bool plain = false;    // no markup: every tilde of the text shows as a tilde
  // The text's encoding, any name iconv knows; empty for UTF-8. Code page 437
  // by any of its names is cp437.
  std::string encoding;
  Overstrike overstrike = Overstrike::Colour;
  int wrap = 0;  // wrap lines of prose at this many shown columns; 0 keeps them
  FormFeed form_feed = FormFeed::Keep;
  // The text is in the image's form already (a part of a split document):
  // its bytes are taken as they are.
  bool prepared = false;
  // When set, receives the notes of building the document and its title, one
  // for each character replaced (codes "replaced", "replaced-nfkd",
  // "replaced-iconv" and "replaced-unknown").
  Report notes;
  ArtFormat art = ArtFormat::None;  // the text is art, laid out as a document first
  bool art_title = false;           // the art's own title, when it has one, replaces `title`
};

struct BuildResult {
  std::vector<uint8_t> exe;    // MZ header and image: the file to write
  std::vector<uint8_t> image;  // the load image, from segment offset 0100h on
  std::vector<std::string> warnings;
};

inline constexpr size_t exe_header_size = 0x40;
inline constexpr int max_tabs = 255;

// Room in the data segment for the document text and its LineTable. The
// viewer's code follows them in a segment of its own, so the load image may
// be larger than 64 KB.
inline constexpr size_t document_room = 0x10000 - layout::document_start;
// The code is one segment, linked at offset 0.
inline constexpr size_t max_code_size = 0x10000;

// Converts and lays out a document with the viewer linked into this tildoc.
// Throws ConvertError with a one-line message.
BuildResult BuildExecutable(std::span<const uint8_t> text, const BuildOptions& options);
// The same with a given viewer.
BuildResult BuildExecutable(std::span<const uint8_t> text, const BuildOptions& options,
                            const ViewerCode& viewer);
// Only the load image, as BuildExecutable lays it out, for showing it here.
std::vector<uint8_t> BuildImage(std::span<const uint8_t> text, const BuildOptions& options);

// The load image in which this tildoc shows an executable's document, from
// an image that passed ImageFromExecutable's checks: the banner, the title,
// the document with its lengths and LineTable taken from it, every other
// byte as a build of the document with the built-in viewer has it. So a
// file decides nothing of the viewer's working state.
std::vector<uint8_t> ViewedImage(std::span<const uint8_t> image);

// The document in the image's form: code page 437, CR LF after every line,
// tabs expanded. Throws ConvertError naming the line and column of a character
// that has no code page 437 form or is not valid UTF-8.
std::vector<uint8_t> PrepareText(std::span<const uint8_t> text, const BuildOptions& options);

// The title a document gets from its file name when none is given, in the
// text's encoding (UTF-8, or code page 437 with cp437): at most 80 columns,
// with "?" for every character the title row cannot show (bytes that are not
// UTF-8, characters without a code page 437 form, control characters). The
// converter never rejects it.
std::string DefaultTitle(std::string_view file_name, bool cp437);

// The document in the image's form, and for each of its bytes the column of
// the input character it comes from (for CR LF, the column just past the
// line's last character). A text with errors gives what could be converted.
struct Encoded {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> columns;
  // The tildes of markup that the converter wrote itself, by position in
  // bytes, ascending: no author wrote them by accident.
  std::vector<size_t> markup_written;
  // For each line of bytes, the line of the input it comes from, when the
  // converter broke lines of its own (--wrap, --form-feed page); empty when
  // each line is the input's line of the same number.
  std::vector<uint32_t> source_lines;
};
Encoded EncodeDocument(std::span<const uint8_t> text, const BuildOptions& options,
                       const Report& report);

// Bytes below the initial stack pointer at the segment's top that DOS and
// interrupts may write before the program sets its own stack.
inline constexpr size_t initial_stack_room = 0x100;

// The 40h-byte MZ header for an image of the given length.
std::vector<uint8_t> ExeHeader(size_t image_length);

}  // namespace tildoc::convert
