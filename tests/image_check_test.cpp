// Reading images back: the loader's checks, loading a document of either
// kind, and writing files whole or not at all.
#include "convert/image_check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "convert/build.h"
#include "convert/image_template.h"
#include "convert/viewer_identity.h"
#include "core/image/layout.h"
#include "dos/program.h"
#include "placeholder_viewer.h"
#include "temporary_directory.h"
#include "text/binary.h"

namespace tildoc::convert {
namespace {

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

using text::Hex;
using namespace std::string_view_literals;

std::vector<uint8_t> Exe(std::string_view text) {
  return BuildExecutable(AsBytes(text), BuildOptions{}).exe;
}

// The executable without the zero paragraphs after the code that keep 1Ah
// out of its header: the code then ends the file, whatever its size.
std::vector<uint8_t> Unpadded(std::vector<uint8_t> file) {
  const size_t paragraphs = text::WordAt(file, 0x40 + layout::code_paragraphs.offset - 0x100);
  const size_t table_end = text::WordAt(file, 0x40 + layout::line_table_offset.offset - 0x100);
  const size_t count = text::WordAt(file, 0x40 + layout::line_count.offset - 0x100);
  const size_t image = (table_end + 2 * count + 15) / 16 * 16 - 0x100 + 16 * paragraphs;
  file.resize(0x40 + image);
  const std::vector<uint8_t> header = ExeHeader(image);
  std::copy(header.begin(), header.end(), file.begin());
  return file;
}

// The two viewers an image can carry: the placeholder, whose LineTable ends
// the image, and the real-mode program, whose code follows it.
enum class Viewer { Placeholder, BuiltIn };

void PrintTo(Viewer viewer, std::ostream* out) {
  *out << (viewer == Viewer::Placeholder ? "the placeholder" : "the built-in viewer");
}

ViewerCode CodeOf(Viewer viewer) {
  return viewer == Viewer::Placeholder ? test::PlaceholderViewer() : BuiltInViewerCode();
}

std::string ViewerName(Viewer viewer) {
  return viewer == Viewer::Placeholder ? "Placeholder" : "BuiltIn";
}

// Places of an executable built with the 40h-byte header.
size_t FileIndex(size_t segment_offset) { return segment_offset - 0x100 + 0x40; }
void SetImageWord(std::vector<uint8_t>& file, size_t offset, uint16_t value) {
  text::SetWordAt(file, FileIndex(offset), value);
}
// Makes the header's size fields cover the file again after it changed length.
void FixSizes(std::vector<uint8_t>& file) {
  text::SetWordAt(file, 2, static_cast<uint16_t>(file.size() % 512));
  text::SetWordAt(file, 4, static_cast<uint16_t>((file.size() + 511) / 512));
}

TEST(ImageFromExecutable, GivesBackTheImageOfABuild) {
  for (std::string_view text : {"", "one line", "a\nb\n\nc\n", "~1F colour\n\ttab\n"}) {
    const BuildResult built = BuildExecutable(AsBytes(text), BuildOptions{});
    EXPECT_EQ(ImageFromExecutable(built.exe), built.image) << text;
  }
}

TEST(ImageFromExecutable, GivesBackTheCodeAfterTheLineTable) {
  const BuildResult built = BuildExecutable(AsBytes("ab\ncd\n\n"), BuildOptions{});
  const std::vector<uint8_t> image = ImageFromExecutable(built.exe);
  const std::span<const uint8_t> code = realmode::ViewerProgram().code;
  // Any zero paragraphs after it keep 1Ah out of the header.
  ASSERT_GE(image.size(), 0x1780 - 0x100 + (code.size() + 15) / 16 * 16);
  EXPECT_EQ(ImageFromExecutable(Unpadded(built.exe)).size(),
            0x1780 - 0x100 + (code.size() + 15) / 16 * 16);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), image.begin() + (0x1780 - 0x100)));
}

TEST(ImageFromExecutable, RefusesAnImageWithoutCode) {
  // The placeholder's main routine returns at once: a program that shows
  // nothing, whatever follows its LineTable.
  std::vector<uint8_t> file =
      BuildExecutable(AsBytes("x\n"), BuildOptions{}, test::PlaceholderViewer()).exe;
  for (int extra : {0, 40}) {
    file.insert(file.end(), static_cast<size_t>(extra), 0xCC);
    FixSizes(file);
    try {
      ImageFromExecutable(file);
      ADD_FAILURE() << "accepted";
    } catch (const ImageError& error) {
      EXPECT_EQ(error.what(), "the code-size word at " + Hex(layout::code_paragraphs.offset) +
                                  " is 0: the image carries no viewer code");
    }
  }
}

TEST(ImageFromExecutable, IgnoresBytesPastTheSizeTheHeaderGives) {
  const BuildResult built = BuildExecutable(AsBytes("x\n"), BuildOptions{});
  std::vector<uint8_t> file = built.exe;
  file.insert(file.end(), {1, 2, 3, 4});
  EXPECT_EQ(ImageFromExecutable(file), built.image);
}

TEST(ImageFromExecutable, AcceptsALargerHeader) {
  // Same image behind a header of 8 paragraphs.
  const BuildResult built = BuildExecutable(AsBytes("x\n"), BuildOptions{});
  std::vector<uint8_t> file = built.exe;
  file.insert(file.begin() + 0x40, 0x40, 0);
  text::SetWordAt(file, 8, 8);
  FixSizes(file);
  EXPECT_EQ(ImageFromExecutable(file), built.image);
}

// The message for a file of a given size whose image ends at a given offset.
using Message = std::function<std::string(size_t file_size, size_t image_end)>;
Message Is(std::string message) {
  return [message](size_t, size_t) { return message; };
}

struct RejectCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  Message message;  // given the file's size and its image's end before the damage
};

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

class ImageRejected : public testing::TestWithParam<std::tuple<RejectCase, Viewer>> {};

// "ab\r\ncd\r\n\r\n": 10 bytes, lines at layout::document_start, 176Ch and 1770h, four table
// entries at 1772h to 1779h. The placeholder's file ends there, 5818 bytes in
// all; the real-mode code follows from 1780h.
TEST_P(ImageRejected, WithAClearMessage) {
  const auto& [reject, viewer] = GetParam();
  std::vector<uint8_t> file =
      BuildExecutable(AsBytes("ab\ncd\n\n"), BuildOptions{}, CodeOf(viewer)).exe;
  ASSERT_EQ(text::WordAt(file, FileIndex(layout::line_table_offset.offset)), 0x1772);
  if (viewer == Viewer::Placeholder) {
    ASSERT_EQ(file.size(), 5818u);
  }
  const size_t file_size = file.size();
  const size_t image_end = file_size - 0x40 + 0x100;
  reject.damage(file);
  try {
    ImageFromExecutable(file);
    ADD_FAILURE() << "accepted";
  } catch (const ImageError& error) {
    EXPECT_EQ(error.what(), reject.message(file_size, image_end));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ImageRejected,
    testing::Combine(
        testing::Values(
            RejectCase{"NoSignature", [](auto& f) { f[1] = 'X'; },
                       Is("not an MS-DOS executable: no MZ signature")},
            RejectCase{"Empty", [](auto& f) { f.clear(); },
                       Is("not an MS-DOS executable: no MZ signature")},
            RejectCase{"ShorterThanAHeader", [](auto& f) { f.resize(20); },
                       Is("truncated: 20 bytes, less than an MZ header")},
            RejectCase{"LastByteMissing", [](auto& f) { f.pop_back(); },
                       [](size_t size, size_t) {
                         return "truncated: the MZ header gives " + std::to_string(size) +
                                " bytes, the file has " + std::to_string(size - 1);
                       }},
            RejectCase{"OnlyTheHeader", [](auto& f) { f.resize(0x40); },
                       [](size_t size, size_t) {
                         return "truncated: the MZ header gives " + std::to_string(size) +
                                " bytes, the file has 64";
                       }},
            RejectCase{"LastPageCountTooBig", [](auto& f) { text::SetWordAt(f, 2, 0x200); },
                       Is("bad MZ header: last page byte count 0200h")},
            RejectCase{"NoPages", [](auto& f) { text::SetWordAt(f, 4, 0); },
                       Is("bad MZ header: page count 0")},
            RejectCase{"Relocations", [](auto& f) { text::SetWordAt(f, 6, 2); },
                       Is("bad MZ header: 2 relocations, an image has none")},
            RejectCase{"HeaderTooSmall", [](auto& f) { text::SetWordAt(f, 8, 1); },
                       Is("bad MZ header: header size of 16 bytes")},
            RejectCase{"HeaderLargerThanTheFile", [](auto& f) { text::SetWordAt(f, 8, 0x1000); },
                       Is("bad MZ header: header size of 65536 bytes")},
            RejectCase{"EntryElsewhere", [](auto& f) { text::SetWordAt(f, 0x14, 0); },
                       Is("bad MZ header: entry point FFF0h:0000h, an image starts at "
                          "FFF0h:0100h")},
            RejectCase{"CodeSegmentElsewhere", [](auto& f) { text::SetWordAt(f, 0x16, 0); },
                       Is("bad MZ header: entry point 0000h:0100h, an image starts at "
                          "FFF0h:0100h")},
            RejectCase{"StackSegmentElsewhere", [](auto& f) { text::SetWordAt(f, 0x0E, 0x1000); },
                       Is("bad MZ header: stack segment 1000h, an image uses FFF0h")},
            RejectCase{"ImageCutBeforeTheDocument",
                       [](auto& f) {
                         f.resize(0x40 + 0x1000);
                         FixSizes(f);
                       },
                       Is("truncated: the image has 4096 bytes, less than the 5736 before its "
                          "document")},
            RejectCase{"LineTableCut",
                       [](auto& f) {
                         f.resize(FileIndex(0x177A) - 1);
                         FixSizes(f);
                       },
                       Is("truncated: the LineTable ends at 177Ah, the image at 1779h")},
            RejectCase{"DocumentLengthDisagrees", [](auto& f) { SetImageWord(f, layout::document_length.offset, 12); },
                       Is("line_table_offset 1772h is not the end of the text, 1774h "
                          "(document_length 12)")},
            RejectCase{"TableOffsetDisagrees", [](auto& f) { SetImageWord(f, layout::line_table_offset.offset, 0x1770); },
                       Is("line_table_offset 1770h is not the end of the text, 1772h "
                          "(document_length 10)")},
            RejectCase{"NoLines", [](auto& f) { SetImageWord(f, layout::line_count.offset, 0); },
                       Is("line_count is 0; the LineTable has at least its end entry")},
            RejectCase{"LineCountTooBig", [](auto& f) { SetImageWord(f, layout::line_count.offset, 0x7000); },
                       [](size_t, size_t end) {
                         return "truncated: the LineTable ends at F772h, the image at " + Hex(end);
                       }},
            RejectCase{"LineTableBeyondTheSegment",
                       [](auto& f) { SetImageWord(f, layout::line_count.offset, 0x7500); },
                       Is("the LineTable (line_count 29952) runs past the 64 KB segment")},
            RejectCase{"FirstEntryWrong", [](auto& f) { SetImageWord(f, 0x1772, 0x1769); },
                       Is("LineTable entry 0 is 1769h, not " + Hex(layout::document_start))},
            RejectCase{"EntryDoesNotRise", [](auto& f) { SetImageWord(f, 0x1774, layout::document_start); },
                       Is("LineTable entry 1 (" + Hex(layout::document_start) + ") does not rise above the one before it")},
            RejectCase{"EntriesOutOfOrder",
                       [](auto& f) {
                         SetImageWord(f, 0x1774, 0x1770);
                         SetImageWord(f, 0x1776, 0x176C);
                       },
                       Is("LineTable entry 2 (176Ch) does not rise above the one before it")},
            RejectCase{"EntryNotAfterALf", [](auto& f) { SetImageWord(f, 0x1774, 0x176B); },
                       Is("LineTable entry 1 (176Bh) does not follow a LF")},
            RejectCase{"EntryPastTheText", [](auto& f) { SetImageWord(f, 0x1776, 0x1774); },
                       Is("LineTable entry 2 (1774h) is past the end of the text, 1772h")},
            RejectCase{"TableEndsBeforeTheText",
                       [](auto& f) {
                         SetImageWord(f, layout::line_count.offset, 3);  // the table's end entry left out
                       },
                       Is("the last LineTable entry is 1770h, not the end of the text, 1772h")},
            RejectCase{"LineWithoutCr", [](auto& f) { f[FileIndex(0x176A)] = 'x'; },
                       Is("line 0 does not end with CR LF")},
            RejectCase{"LineEndingInLfLf",
                       [](auto& f) {
                         // The empty line's CR becomes a LF with an entry after it.
                         f[FileIndex(0x1770)] = '\n';
                         SetImageWord(f, 0x1776, 0x1771);
                       },
                       Is("line 1 does not end with CR LF")},
            RejectCase{"OneByteLine",
                       [](auto& f) {
                         // "ab\r\n", "\n", "d\r\n": the middle line has no CR.
                         f[FileIndex(0x176C)] = '\n';
                         SetImageWord(f, 0x1776, 0x176D);
                       },
                       Is("line 1 does not end with CR LF")}),
        testing::Values(Viewer::Placeholder, Viewer::BuiltIn)),
    [](const testing::TestParamInfo<std::tuple<RejectCase, Viewer>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) +
             ViewerName(std::get<1>(param_info.param));
    });

// The code segment that the image's code-size word gives must be there
// whole, on the paragraph after the LineTable.
struct CodeRejectCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&, size_t paragraphs)> damage;
  // Given the code's paragraphs, from 1780h.
  std::function<std::string(size_t paragraphs)> message;
};

void PrintTo(const CodeRejectCase& c, std::ostream* out) { *out << c.name; }

class CodeRejected : public testing::TestWithParam<CodeRejectCase> {};

TEST_P(CodeRejected, WithAClearMessage) {
  std::vector<uint8_t> file = Unpadded(Exe("ab\ncd\n\n"));
  const size_t paragraphs = text::WordAt(file, FileIndex(layout::code_paragraphs.offset));
  ASSERT_GT(paragraphs, 0u);
  ASSERT_EQ(file.size(), FileIndex(0x1780) + 16 * paragraphs);
  GetParam().damage(file, paragraphs);
  try {
    ImageFromExecutable(file);
    ADD_FAILURE() << "accepted";
  } catch (const ImageError& error) {
    EXPECT_EQ(error.what(), GetParam().message(paragraphs));
  }
}

std::string CodeCut(size_t paragraphs, size_t image_end) {
  return "truncated: the code of " + std::to_string(paragraphs) +
         " paragraphs from 1780h ends at " + Hex(0x1780 + 16 * paragraphs) + ", the image at " +
         Hex(image_end);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, CodeRejected,
    testing::Values(
        CodeRejectCase{"LastByteMissing",
                       [](auto& f, size_t) {
                         f.pop_back();
                         FixSizes(f);
                       },
                       [](size_t p) { return CodeCut(p, 0x1780 + 16 * p - 1); }},
        CodeRejectCase{"LastParagraphMissing",
                       [](auto& f, size_t) {
                         f.resize(f.size() - 16);
                         FixSizes(f);
                       },
                       [](size_t p) { return CodeCut(p, 0x1780 + 16 * (p - 1)); }},
        CodeRejectCase{"EndsWithTheLineTable",
                       [](auto& f, size_t) {
                         f.resize(FileIndex(0x177A));
                         FixSizes(f);
                       },
                       [](size_t p) { return CodeCut(p, 0x177A); }},
        CodeRejectCase{"SizeWordTooBig",
                       [](auto& f, size_t p) {
                         SetImageWord(f, layout::code_paragraphs.offset,
                                      static_cast<uint16_t>(p + 1));
                       },
                       [](size_t p) { return CodeCut(p + 1, 0x1780 + 16 * p); }},
        CodeRejectCase{
            "NoCode", [](auto& f, size_t) { SetImageWord(f, layout::code_paragraphs.offset, 0); },
            [](size_t) {
              return std::string("the code-size word at " + Hex(layout::code_paragraphs.offset) +
                                 " is 0: the image carries no "
                                 "viewer code");
            }},
        // The program would run outside the memory it keeps for
        // itself once a shell command shrinks it.
        CodeRejectCase{"OneParagraph",
                       [](auto& f, size_t) { SetImageWord(f, layout::code_paragraphs.offset, 1); },
                       [](size_t p) {
                         return "the code-size word at " + Hex(layout::code_paragraphs.offset) +
                                " gives 1 paragraph; the "
                                "code the start-up jumps into needs " +
                                std::to_string(p);
                       }},
        CodeRejectCase{"OneParagraphShort",
                       [](auto& f, size_t p) {
                         SetImageWord(f, layout::code_paragraphs.offset,
                                      static_cast<uint16_t>(p - 1));
                       },
                       [](size_t p) {
                         return "the code-size word at " + Hex(layout::code_paragraphs.offset) +
                                " gives " + std::to_string(p - 1) +
                                " paragraphs; the code the start-up jumps into needs " +
                                std::to_string(p);
                       }},
        CodeRejectCase{"NoEntry", [](auto& f, size_t) { f[FileIndex(0x1780)] = 0x90; },
                       [](size_t) {
                         return std::string(
                             "the code at 1780h does not start with a viewer's entry");
                       }},
        CodeRejectCase{"EntryWithoutItsSize", [](auto& f, size_t) { f[FileIndex(0x1781)] = 2; },
                       [](size_t) {
                         return std::string(
                             "the code at 1780h does not start with a viewer's entry");
                       }},
        CodeRejectCase{"EntryGivesNoSize", [](auto& f, size_t) { SetImageWord(f, 0x1784, 0); },
                       [](size_t) {
                         return std::string(
                             "the code's entry at 1780h gives its size as 0 paragraphs");
                       }},
        CodeRejectCase{
            "LargerThanASegment",
            [](auto& f, size_t) { SetImageWord(f, layout::code_paragraphs.offset, 0x1001); },
            [](size_t) {
              return std::string("the code's size at " + Hex(layout::code_paragraphs.offset) +
                                 " is 4097 paragraphs, more than a 64 KB "
                                 "segment");
            }}),
    [](const testing::TestParamInfo<CodeRejectCase>& param_info) { return param_info.param.name; });

TEST(ImageFromExecutable, CodeOfAFullSegmentStartsInTheNextOne) {
  // 7442 lines of "aaaa" and "ab": the LineTable ends at 10000h.
  std::string text;
  for (int i = 0; i < 7442; ++i) text += "aaaa\n";
  std::vector<uint8_t> file = Exe(text + "ab\n");
  const size_t paragraphs = text::WordAt(file, FileIndex(layout::code_paragraphs.offset));
  ASSERT_EQ(file.size(), FileIndex(0x10000) + 16 * paragraphs);
  EXPECT_EQ(ImageFromExecutable(file).size(), 0x10000 - 0x100 + 16 * paragraphs);
  file.pop_back();
  FixSizes(file);
  try {
    ImageFromExecutable(file);
    ADD_FAILURE() << "accepted";
  } catch (const ImageError& error) {
    EXPECT_EQ(error.what(), "truncated: the code of " + std::to_string(paragraphs) +
                                " paragraphs from 10000h ends at " +
                                Hex(0x10000 + 16 * paragraphs) + ", the image at " +
                                Hex(0x10000 + 16 * paragraphs - 1));
  }
}

// ---- the image a document is shown in ------------------------------------

// The built-in viewer's places in a template that the crafted files below
// set otherwise, as a hostile author would, and the field a reader is told of.
struct Crafted {
  std::string_view field;
  uint16_t offset;
  std::string_view bytes;
};

const Crafted crafted_fields[] = {
    {"file_field", layout::file_field.cells(), "..\\.bashrc_test"sv},
    {"the write prompt", layout::write_prompt.offset, "Press Enter to continue$"sv},
    // PgDn and T change places.
    {"scan_table", layout::scan_table.offset + 6, "\x14\x50\x48\x51"sv},
    {"text_attribute", layout::text_attribute.offset, "\x11"sv},
    {"key_lock", layout::key_lock.offset, "\x01"sv},
    {"quit_request", layout::quit_request.offset, "\x01"sv},
    {"insert_mode", layout::insert_mode.offset, "\x01"sv},
    {"top_line", layout::top_line.offset, "\x30\x00"sv},
    {"direct_video", layout::direct_video.offset, "\x01"sv},
    {"command_tail", layout::command_tail.offset, "\5echo!"sv},
    {"the stack area", layout::stack_area.offset + 100, "\xEB\xFE"sv},
};

std::vector<uint8_t> CraftedFile(std::vector<uint8_t> exe, const Crafted& field) {
  std::copy(field.bytes.begin(), field.bytes.end(),
            exe.begin() + static_cast<ptrdiff_t>(FileIndex(field.offset)));
  return exe;
}

TEST(ViewedImage, IsTheImageOfAFreshBuild) {
  BuildOptions options;
  options.title = "A title";
  options.notice_lines = {"first notice", "second"};
  for (std::string_view text : {"", "one line", "a\nb\n\nc\n", "~1F colour\n\ttab\n"}) {
    const BuildResult built = BuildExecutable(AsBytes(text), options);
    EXPECT_EQ(ViewedImage(ImageFromExecutable(built.exe)), built.image) << text;
    // Another viewer's image is shown in this viewer's.
    const std::vector<uint8_t> code = test::CodeWithEntry(100);
    const BuildResult other = BuildExecutable(
        AsBytes(text), options, ViewerCode{test::PlaceholderViewer().data_template, code});
    EXPECT_EQ(ViewedImage(ImageFromExecutable(other.exe)), built.image) << text;
  }
}

TEST(ViewedImage, TakesNoneOfTheViewersFieldsFromTheFile) {
  BuildOptions options;
  options.title = "Crafted";
  const BuildResult built = BuildExecutable(AsBytes("one\ntwo\n"), options);
  for (const Crafted& field : crafted_fields) {
    const std::vector<uint8_t> file = CraftedFile(built.exe, field);
    const std::vector<uint8_t> image = ImageFromExecutable(file);
    ASSERT_NE(image, built.image) << field.field;
    EXPECT_EQ(ViewedImage(image), built.image) << field.field;
    EXPECT_EQ(ChangedViewerFields(image), std::vector<std::string_view>{field.field});
  }
}

TEST(ChangedViewerFields, NameEveryByteOfTheViewersData) {
  // Only the code regions are left to the viewer's identification.
  const Area code_regions[] = {
      layout::startup_code,
      {layout::viewer_region.offset,
       static_cast<uint16_t>(layout::fixed_viewer_items - layout::viewer_region.offset)},
      layout::shell_region,
  };
  auto in = [](auto&& areas, size_t offset) {
    return std::any_of(std::begin(areas), std::end(areas), [offset](const Area& area) {
      return offset >= area.offset && offset < area.end();
    });
  };
  const std::vector<uint8_t> image = BuildExecutable(AsBytes("x\n"), {}).image;
  ASSERT_TRUE(ChangedViewerFields(image).empty());
  for (size_t offset = layout::image_start; offset < layout::template_end; ++offset) {
    std::vector<uint8_t> changed = image;
    changed[offset - layout::image_start] ^= 0x01;
    const bool viewers = !in(converter_areas, offset) && !in(code_regions, offset);
    EXPECT_EQ(ChangedViewerFields(changed).size(), viewers ? 1u : 0u) << Hex(offset);
  }
}

// ---- files ---------------------------------------------------------------

class Files : public test::WithTemporaryDirectory {
 protected:
  template <typename Error>
  std::string MessageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Error& error) {
      return error.what();
    }
    return "(no error)";
  }
};

TEST_F(Files, LoadDocumentTakesAnImageAsItIs) {
  BuildOptions options;
  options.title = "Built earlier";
  const BuildResult built = BuildExecutable(AsBytes("image text\n"), options);
  Write("doc.exe", built.exe);
  BuildOptions other;
  other.title = "not used";
  EXPECT_EQ(LoadDocument(Path("doc.exe"), other), built.image);
}

TEST_F(Files, LoadDocumentBuildsATextInMemory) {
  Write("notes.txt", AsBytes("plain\ttext\n"));
  BuildOptions options;
  options.title = "Notes";
  options.tabs = 4;
  EXPECT_EQ(LoadDocument(Path("notes.txt"), options),
            BuildExecutable(AsBytes("plain\ttext\n"), options).image);
  EXPECT_EQ(Names(), std::vector<std::string>{"notes.txt"});
}

// Nothing past what can become a document is read, from a file or a stream
// without an end.
TEST_F(Files, AnInputTooLargeForADocumentIsNotReadWhole) {
  const std::string message = ": too large: more than " + std::to_string(most_input_bytes) +
                              " bytes, and a document holds " + std::to_string(document_room);
  EXPECT_EQ(MessageOf<FileError>([&] { ReadFile("/dev/zero"); }), "/dev/zero" + message);
  EXPECT_EQ(MessageOf<FileError>([&] { LoadDocument("/dev/zero", {}); }), "/dev/zero" + message);
  Write("largest.txt", std::string(most_input_bytes, 'a'));
  EXPECT_EQ(ReadFile(Path("largest.txt")).size(), most_input_bytes);
  EXPECT_NE(MessageOf<ConvertError>([&] {
              LoadDocument(Path("largest.txt"), {});
            }).find("the document is too big"),
            std::string::npos);
  Write("larger.txt", std::string(most_input_bytes + 1, 'a'));
  EXPECT_EQ(MessageOf<FileError>([&] { ReadFile(Path("larger.txt")); }),
            Path("larger.txt") + message);
}

TEST_F(Files, LoadDocumentErrorsNameTheFile) {
  std::vector<uint8_t> damaged = Exe("x\n");
  const size_t size = damaged.size();
  damaged.resize(size - 1);
  Write("bad.exe", damaged);
  Write("bad.txt", AsBytes("\xFF"));
  EXPECT_EQ(MessageOf<ImageError>([&] { LoadDocument(Path("bad.exe"), {}); }),
            Path("bad.exe") + ": truncated: the MZ header gives " + std::to_string(size) +
                " bytes, the file has " + std::to_string(size - 1));
  EXPECT_EQ(MessageOf<ConvertError>([&] { LoadDocument(Path("bad.txt"), {}); }),
            Path("bad.txt") + ": line 1, column 1: byte FFh is not valid UTF-8");
  EXPECT_EQ(MessageOf<FileError>([&] { LoadDocument(Path("missing"), {}); }),
            "cannot read " + Path("missing") + ": No such file or directory");
  EXPECT_EQ(MessageOf<FileError>([&] { LoadDocument(directory_.string(), {}); }),
            "cannot read " + directory_.string() + ": Is a directory");
}

TEST_F(Files, WriteFileAtomicallyReplacesTheFileWhole) {
  const std::vector<uint8_t> first{1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> second{9, 9};
  WriteFileAtomically(Path("out.exe"), first);
  EXPECT_EQ(ReadFile(Path("out.exe")), first);
  WriteFileAtomically(Path("out.exe"), second);
  EXPECT_EQ(ReadFile(Path("out.exe")), second);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.exe"});
  // Readable by others as any new file is, under the usual umask.
  struct stat info {};
  ASSERT_EQ(stat(Path("out.exe").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IRUSR, 0u);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

TEST_F(Files, WriteFileAtomicallyInTheCurrentDirectory) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory_);
  WriteFileAtomically("here.exe", std::vector<uint8_t>{7});
  std::filesystem::current_path(previous);
  EXPECT_EQ(ReadFile(Path("here.exe")), std::vector<uint8_t>{7});
  EXPECT_EQ(Names(), std::vector<std::string>{"here.exe"});
}

TEST_F(Files, WriteFileAtomicallyLeavesNothingBehindOnFailure) {
  const std::vector<uint8_t> bytes{1, 2, 3};
  // The rename fails: a directory holding a file is in the way.
  std::filesystem::create_directory(Path("taken"));
  Write("taken/inside", bytes);
  EXPECT_EQ(MessageOf<FileError>([&] { WriteFileAtomically(Path("taken"), bytes); }),
            "cannot write " + Path("taken") + ": Is a directory");
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
  // The directory does not exist.
  EXPECT_EQ(MessageOf<FileError>([&] { WriteFileAtomically(Path("no/out.exe"), bytes); }),
            "cannot write " + Path("no/out.exe") + ": No such file or directory");
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

TEST_F(Files, WriteFileAtomicallyKeepsTheOldFileWhenItCannotWrite) {
  const std::vector<uint8_t> old{5, 5, 5};
  WriteFileAtomically(Path("out.exe"), old);
  // A file size limit fails the write half-way, as a full disk does, and
  // binds root as well.
  rlimit previous_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
  rlimit limit = previous_limit;
  limit.rlim_cur = 2;
  const sighandler_t previous_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string message = MessageOf<FileError>([&] {
    WriteFileAtomically(Path("out.exe"), std::vector<uint8_t>{1, 2, 3, 4});
  });
  setrlimit(RLIMIT_FSIZE, &previous_limit);
  signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(message, "cannot write " + Path("out.exe") + ": File too large");
  EXPECT_EQ(ReadFile(Path("out.exe")), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.exe"});
  // A path under a regular file cannot be created, by root neither.
  EXPECT_EQ(MessageOf<FileError>(
                [&] { WriteFileAtomically(Path("out.exe/inner"), std::vector<uint8_t>{1}); }),
            "cannot write " + Path("out.exe/inner") + ": Not a directory");
  EXPECT_EQ(ReadFile(Path("out.exe")), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.exe"});
}

}  // namespace
}  // namespace tildoc::convert
