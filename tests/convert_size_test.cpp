// Large documents: the limit of the data segment, the code segment beyond
// it, and such images loaded and run on the emulated PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_check.h"
#include "convert/image_template.h"
#include "convert_support.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/pc.h"
#include "pc/run.h"
#include "pc/script.h"

namespace tildoc::convert {
namespace {

using namespace test;

TEST(DocumentSize, ExactlyFillingTheSegmentIsAccepted) {
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    const BuildResult result = BuildWith(viewer, NearlyFullDocument("ab"));
    const size_t table = ImageWord(result.image, layout::line_table_offset.offset);
    const size_t count = ImageWord(result.image, layout::line_count.offset);
    EXPECT_EQ(count, 7444u);
    EXPECT_EQ(table + 2 * count, 0x10000u);
    // The code segment is the one after the data segment.
    ExpectCodeAfterTheLineTable(viewer, result.image, 0x10000, 0x10000);
    if (viewer == Viewer::BuiltIn) {
      EXPECT_EQ(ImageFromExecutable(result.exe), result.image);
    }
  }
  // Without code the image is the segment less the PSP, and the extra memory
  // the PSP's 10h paragraphs.
  const BuildResult placeholder = BuildWith(Viewer::Placeholder, NearlyFullDocument("ab"));
  EXPECT_EQ(placeholder.image.size(), 0x10000u - 0x100);
  EXPECT_EQ(WordAt(placeholder.exe, 0x0A), 0x10);
  EXPECT_EQ(WordAt(Build(NearlyFullDocument("ab")).exe, 0x0A), 0);
}

TEST(DocumentSize, OneByteMoreIsAnErrorSayingHowMuch) {
  // The limit is the data segment's, whatever the code's size.
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    try {
      BuildWith(viewer, NearlyFullDocument("abc"));
      ADD_FAILURE() << "accepted";
    } catch (const ConvertError& error) {
      EXPECT_STREQ(error.what(),
                   "the document is too big: its text and line table take 59545 bytes, and "
                   "59544 fit in the 64 KB segment");
    }
  }
}

TEST(DocumentSize, CountsBytesAfterConversion) {
  // 29772 LF lines are 29772 * 4 bytes as CR LF with table entries, plus the end entry.
  EXPECT_EQ(ConvertErrorOf(std::string(29772, '\n')),
            "the document is too big: its text and line table take 119090 bytes, and 59544 fit "
            "in the 64 KB segment");
  // A tab grows to eight spaces.
  EXPECT_NE(ConvertErrorOf(std::string(7500, '\t')).find("take 60006 bytes"), std::string::npos);
}

// A document that fits its segment, with the code in the next one: the load
// image is then larger than 64 KB, and loads whole all the same.
class CodeBeyondTheSegment : public testing::TestWithParam<size_t> {};

TEST_P(CodeBeyondTheSegment, IsAcceptedAndLoadsWhole) {
  const size_t table_end = GetParam();
  const BuildResult result = Build(DocumentEndingAt(table_end));
  ASSERT_EQ(ImageWord(result.image, layout::line_table_offset.offset) +
                2 * ImageWord(result.image, layout::line_count.offset),
            table_end);
  const size_t code_start = RoundToParagraph(table_end);
  ExpectCodeAfterTheLineTable(Viewer::BuiltIn, result.image, table_end, code_start);
  ASSERT_GT(0x100 + result.image.size(), 0x10000u);

  // The header covers the whole file, and asks for the data segment whole.
  const size_t pages = WordAt(result.exe, 4), last = WordAt(result.exe, 2);
  EXPECT_EQ(result.exe.size(), 0x40 + result.image.size());
  EXPECT_EQ(result.exe.size(), pages * 512 - (last == 0 ? 0 : 512 - last));
  EXPECT_EQ(WordAt(result.exe, 0x0A), 0);
  // The top of the segment holds the code: the program starts on its own stack.
  EXPECT_EQ(WordAt(result.exe, 0x10), layout::initial_stack_pointer);
  EXPECT_EQ(ImageFromExecutable(result.exe), result.image);

  // On the emulated PC the whole load image lies from PSP:0100h.
  pc::ScriptHost driver(pc::ParseKeyScript("End"));
  pc::Pc machine(driver);
  machine.Load(result.image, {});
  const auto loaded = machine.memory().subspan(0x10000 + 0x100, result.image.size());
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), result.image.begin()));
  EXPECT_EQ(AsString(machine.memory().subspan(0x10000 + code_start, 16)),
            AsString(realmode::ViewerProgram().code.first(16)));

  // The DOS program finds its code there and shows the document's end, as
  // the host core does.
  EXPECT_FALSE(cpu::RunOnCpu(machine, result.exe).has_value());
  pc::ScriptHost host_driver(pc::ParseKeyScript("End"));
  pc::Pc host(host_driver);
  host.Load(result.image, {});
  EXPECT_FALSE(pc::RunHostViewer(host).has_value());
  const std::string last_line((table_end - layout::document_start - 6) % 8, 'b');
  for (uint8_t row = 0; row < 25; ++row) {
    std::string dos_row, host_row;
    for (uint8_t column = 0; column < 80; ++column) {
      dos_row.push_back(static_cast<char>(machine.cell(row, column).character));
      host_row.push_back(static_cast<char>(host.cell(row, column).character));
    }
    EXPECT_EQ(dos_row, host_row) << "row " << int{row};
    if (row == 22) {
      EXPECT_EQ(dos_row, "aaaa" + Spaces(76));
    } else if (row == 23) {
      EXPECT_EQ(dos_row, last_line + Spaces(80 - last_line.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TableEnds, CodeBeyondTheSegment,
                         // The code from below the segment's end to past it; straddling
                         // the end after 15 bytes of padding; just after the end; and
                         // the segment exactly full.
                         testing::Values(size_t{0xF800}, size_t{0xFF01}, size_t{0xFFFE},
                                         size_t{0x10000}));

TEST(EmulatedPc, LoadsAnImageUpToTheEndOfItsMemory) {
  // From PSP:0100h at 10100h to the video memory at A0000h.
  std::vector<uint8_t> image(0xA0000 - 0x10100);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
  pc::ScriptHost driver(pc::ParseKeyScript(""));
  pc::Pc machine(driver);
  machine.Load(image, {});
  EXPECT_EQ(machine.SegmentWord(0), 0x20CD);  // the PSP's INT 20h
  const auto loaded = machine.memory().subspan(0x10100, image.size());
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), image.begin()));
  EXPECT_EQ(machine.memory()[0x9FFFF], image.back());
}

TEST(EmulatedPc, ImageLargerThanItsMemoryIsAnError) {
  const std::vector<uint8_t> image(0xA0000 - 0x10100 + 1);
  pc::ScriptHost driver(pc::ParseKeyScript(""));
  pc::Pc machine(driver);
  try {
    machine.Load(image, {});
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "the load image has 589569 bytes; the program's memory holds 589568 from "
                 "PSP:0100h");
  }
}

}  // namespace
}  // namespace tildoc::convert
