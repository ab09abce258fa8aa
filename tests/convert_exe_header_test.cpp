// The MZ header of a built executable: its fields, its sizes and the byte
// 1Ah that DOS's TYPE must not meet before the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_check.h"
#include "convert/image_template.h"
#include "convert_support.h"
#include "core/image/layout.h"

namespace tildoc::convert {
namespace {

using namespace test;

// DOS's TYPE stops at the first 1Ah, which must be the banner's: across
// documents of every size the header and the start-up code hold none, the
// zero paragraphs that keep it out are there only when the header needs
// them, and the padded file is still an image the viewer accepts.
TEST(ExeHeader, HoldsNoEndOfTextBeforeTheBanner) {
  const size_t banner_in_file = exe_header_size + (layout::banner.offset - 0x100);
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    const size_t code = CodeOf(viewer).code.size();
    size_t padded = 0;
    for (size_t size = 0; size < 56000; size += 23) {
      std::string text;
      for (size_t i = 0; i < size; ++i) text += i % 60 == 59 ? '\n' : 'x';
      const BuildResult result = BuildWith(viewer, text);
      const auto first = std::find(result.exe.begin(), result.exe.end(), 0x1A);
      ASSERT_GE(static_cast<size_t>(first - result.exe.begin()), banner_in_file) << size;
      const size_t table_end = size_t{ImageWord(result.image, layout::line_table_offset.offset)} +
                               2 * size_t{ImageWord(result.image, layout::line_count.offset)};
      const size_t data = table_end - 0x100;
      const size_t unpadded = code == 0 ? data : (data + 15) / 16 * 16 + (code + 15) / 16 * 16;
      const std::vector<uint8_t> header = ExeHeader(unpadded);
      const bool needs = std::find(header.begin(), header.end(), 0x1A) != header.end();
      ASSERT_EQ(result.image.size() != unpadded, needs) << size;
      ASSERT_EQ((result.image.size() - unpadded) % 16, 0u) << size;
      ASSERT_LE(result.image.size() - unpadded, 32u * 16) << size;
      if (needs) {
        ++padded;
        // The loader takes no image without code.
        if (viewer == Viewer::BuiltIn) {
          ASSERT_EQ(ImageFromExecutable(result.exe), result.image) << size;
        }
      }
    }
    // Both the page count and the extra memory's low byte met 1Ah on the way.
    EXPECT_GT(padded, 10u) << testing::PrintToString(viewer);
  }
}

struct HeaderCase {
  size_t image_length;
  uint16_t last_page;
  uint16_t pages;
  uint16_t min_extra;
  uint16_t stack_pointer;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.image_length << " bytes"; }

class ExeHeaderSizes : public testing::TestWithParam<HeaderCase> {};

TEST_P(ExeHeaderSizes, FollowTheImageLength) {
  const std::vector<uint8_t> header = ExeHeader(GetParam().image_length);
  ASSERT_EQ(header.size(), 0x40u);
  EXPECT_EQ(WordAt(header, 0x02), GetParam().last_page);
  EXPECT_EQ(WordAt(header, 0x04), GetParam().pages);
  EXPECT_EQ(WordAt(header, 0x0A), GetParam().min_extra);
  EXPECT_EQ(WordAt(header, 0x10), GetParam().stack_pointer);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ExeHeaderSizes,
    testing::Values(HeaderCase{0x31A5, 0x01E5, 25, 0x0CE5, 0xFFFE},  // 31Bh paragraphs
                    HeaderCase{0x1C0, 0, 1, 0x1000 - 0x1C, 0xFFFE},  // file of exactly one page
                    HeaderCase{0x1C1, 1, 2, 0x1000 - 0x1D, 0xFFFE},
                    HeaderCase{0x166A, 0x0AA, 12, 0x1000 - 0x167, 0xFFFE},
                    // Up to FF00h the top of the segment is the initial stack's; an
                    // image that reaches past starts on its stack area.
                    HeaderCase{0xFE00, 0x040, 128, 0x20, 0xFFFE},
                    HeaderCase{0xFE01, 0x041, 128, 0x1F, layout::initial_stack_pointer},
                    HeaderCase{0xFFF0, 0x30, 129, 1, layout::initial_stack_pointer},
                    HeaderCase{0xFFF1, 0x31, 129, 0, layout::initial_stack_pointer},
                    HeaderCase{0x12345, 0x185, 146, 0, layout::initial_stack_pointer}));

// What DOS and interrupts push before the start-up sets the stack pointer
// lands below the initial one: in the stack area, or past the image's end.
TEST(ExeHeader, InitialStackLeavesTheImageAlone) {
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    for (size_t table_end : {size_t{0x1770}, size_t{0xE000}, size_t{0xFE00}, size_t{0xFE10},
                             size_t{0xFF00}, size_t{0xFF10}, size_t{0xFFF8}, size_t{0x10000}}) {
      const BuildResult result = BuildWith(viewer, DocumentEndingAt(table_end));
      const size_t stack_pointer = WordAt(result.exe, 0x10);
      const size_t image_end = 0x100 + result.image.size();
      if (stack_pointer == 0xFFFE) {
        EXPECT_LE(image_end, 0xFFFE - 0x100 + 2) << table_end;
      } else {
        EXPECT_EQ(stack_pointer, size_t{layout::initial_stack_pointer}) << table_end;
        EXPECT_GT(image_end, 0xFF00u) << table_end;
      }
      EXPECT_EQ(WordAt(result.exe, 0x0E), 0xFFF0) << table_end;  // SS is the PSP's
    }
  }
}

TEST(ExeHeader, FixedFields) {
  const std::vector<uint8_t> header = ExeHeader(0x31A5);
  EXPECT_EQ(header[0], 'M');
  EXPECT_EQ(header[1], 'Z');
  EXPECT_EQ(WordAt(header, 0x06), 0);       // relocations
  EXPECT_EQ(WordAt(header, 0x08), 4);       // header paragraphs
  EXPECT_EQ(WordAt(header, 0x0C), 0xFFFF);  // maximum extra memory
  EXPECT_EQ(WordAt(header, 0x0E), 0xFFF0);  // SS
  EXPECT_EQ(WordAt(header, 0x10), 0xFFFE);  // SP
  EXPECT_EQ(WordAt(header, 0x12), 0);       // checksum
  EXPECT_EQ(WordAt(header, 0x14), 0x0100);  // IP
  EXPECT_EQ(WordAt(header, 0x16), 0xFFF0);  // CS
  EXPECT_EQ(WordAt(header, 0x18), 0x40);    // relocation table
  EXPECT_EQ(WordAt(header, 0x1A), 0);       // overlay
  for (size_t i = 0x1C; i < 0x40; ++i) EXPECT_EQ(header[i], 0) << "byte " << i;
}

TEST(ExeHeader, FileIsHeaderThenImage) {
  const BuildResult result = Build("some\ntext\n");
  ASSERT_EQ(result.exe.size(), 0x40 + result.image.size());
  EXPECT_EQ(std::vector<uint8_t>(result.exe.begin(), result.exe.begin() + 0x40),
            ExeHeader(result.image.size()));
  EXPECT_TRUE(std::equal(result.image.begin(), result.image.end(), result.exe.begin() + 0x40));
  // The pages cover exactly the file.
  const size_t pages = WordAt(result.exe, 4), last = WordAt(result.exe, 2);
  EXPECT_EQ(result.exe.size(), pages * 512 - (last == 0 ? 0 : 512 - last));
}

}  // namespace
}  // namespace tildoc::convert
