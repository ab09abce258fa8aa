// The web page of tildoc build --html: what it holds and that nothing in a
// document breaks out of it. The page's behaviour is the scenarios' (run on
// the web build under Node) and the browser test's (tests/web/browser.js).
#include <gtest/gtest.h>

#if defined(TILDOC_HAVE_WEB)

#include <filesystem>
#include <fstream>

#include "author/html_page.h"
#include "convert/build.h"
#include "core/image/layout.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::test {
namespace {

std::vector<uint8_t> ImageOf(const std::string& document, const std::string& title) {
  convert::BuildOptions options;
  options.title = title;
  std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(document.data()), document.size());
  return convert::BuildExecutable(text, options).image;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The value of a base64 field of the page's data.
std::vector<uint8_t> Field(const std::string& page, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  size_t at = page.find(key);
  EXPECT_NE(at, std::string::npos) << name;
  if (at == std::string::npos) return {};
  at += key.size();
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t group = 0;
  int bits = 0;
  for (; at < page.size() && page[at] != '"'; ++at) {
    if (page[at] == '=') continue;
    group = group << 6 | static_cast<uint32_t>(digits.find(page[at]));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(group >> bits));
    }
  }
  return bytes;
}

struct PageCase {
  const char* name;
  std::string document;
  std::string title;
  std::string html_title;  // as the page's <title> shows it
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class Page : public ::testing::TestWithParam<PageCase> {};

TEST_P(Page, HoldsTheImageAndNothingThatLeavesIt) {
  const std::vector<uint8_t> image = ImageOf(GetParam().document, GetParam().title);
  const std::string page = cli::HtmlPage(image);
  EXPECT_EQ(Count(page, "<title>" + GetParam().html_title + "</title>"), 1u);
  // Nothing is fetched: no address, no file beside it, no module loaded.
  for (const char* outside : {"http:", "https:", "src=", "<link", "fetch(", "import(", "url("}) {
    EXPECT_EQ(Count(page, outside), 0u) << outside;
  }
  // One script, which the document's text cannot end.
  EXPECT_EQ(Count(page, "<script"), 1u);
  EXPECT_EQ(Count(page, "</script"), 1u);
  // The module is a WebAssembly module; the segment holds the image from
  // 100h to the end of the LineTable, the PSP before it.
  const std::vector<uint8_t> module = Field(page, "module");
  ASSERT_GE(module.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(module.begin(), module.begin() + 4),
            (std::vector<uint8_t>{0x00, 'a', 's', 'm'}));
  const std::vector<uint8_t> segment = Field(page, "segment");
  const size_t end = layout::document_start +
                     static_cast<size_t>(segment[layout::document_length.offset] |
                                         segment[layout::document_length.offset + 1] << 8) +
                     2u * static_cast<size_t>(segment[layout::line_count.offset] |
                                              segment[layout::line_count.offset + 1] << 8);
  ASSERT_EQ(segment.size(), end);
  EXPECT_EQ(segment[0], 0xCD);  // INT 20h begins the PSP
  EXPECT_TRUE(std::equal(segment.begin() + 0x100, segment.end(), image.begin()));
  EXPECT_EQ(Field(page, "glyphs").size(), 256u * 16u);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Page,
    ::testing::Values(
        PageCase{"Empty", "", "Empty", "Empty"},
        PageCase{"Plain", "Line 1\nLine 2\n", "  Spaced  ", "Spaced"},
        PageCase{"MarkupInTheTitle", "x\n", "<b> & \"q\"", "&lt;b&gt; &amp; &quot;q&quot;"},
        PageCase{"ScriptInTheText", "</script><script>alert(1)</script>\n", "</script>",
                 "&lt;/script&gt;"},
        PageCase{"Code page 437", "\xE2\x96\x88 caf\xC3\xA9\n", "caf\xC3\xA9", "caf\xC3\xA9"}),
    [](const ::testing::TestParamInfo<PageCase>& c) {
      std::string name = c.param.name;
      std::erase(name, ' ');
      return name;
    });

class HtmlBuild : public InTemporaryDirectory {};

TEST_F(HtmlBuild, AnExecutableGivesThePageOfItsText) {
  std::ofstream("doc.txt") << "~1EA document\nwith two lines\n";
  ASSERT_EQ(Tildoc("build doc.txt -q -o DOC.EXE").status, 0);
  ASSERT_EQ(Tildoc("build doc.txt --html -q -o from-text.html").status, 0);
  ASSERT_EQ(Tildoc("build DOC.EXE --html -q -o from-exe.html").status, 0);
  const std::string page = Read("from-text.html");
  EXPECT_NE(page.find("<title>doc.txt</title>"), std::string::npos);
  EXPECT_EQ(page, Read("from-exe.html"));
}

// The page holds the viewer's own state, whatever an edited file's template says.
TEST_F(HtmlBuild, AnEditedTemplateGivesThePageOfTheText) {
  std::ofstream("doc.txt") << "A document\nwith two lines\n";
  ASSERT_EQ(Tildoc("build doc.txt -q -o DOC.EXE").status, 0);
  ASSERT_EQ(Tildoc("build doc.txt --html -q -o from-text.html").status, 0);
  std::string file = Read("DOC.EXE");
  const std::string name = "..\\WRITTEN.TXT";
  file.replace(layout::file_field.cells() - layout::image_start + 0x40, name.size(), name);
  file[layout::scan_table.offset - layout::image_start + 0x40 + 9] = '\x51';  // T on PgDn
  std::ofstream("EDITED.EXE", std::ios::binary) << file;
  ASSERT_EQ(Tildoc("build EDITED.EXE --html -q -o from-edited.html").status, 0);
  EXPECT_EQ(Read("from-edited.html"), Read("from-text.html"));
}

TEST_F(HtmlBuild, ABrokenExecutableWritesNothing) {
  std::ofstream("BAD.EXE", std::ios::binary) << "MZ this is no image";
  const CommandResult result = Tildoc("build BAD.EXE --html -o bad.html");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("BAD.EXE"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists("bad.html"));
}

}  // namespace
}  // namespace tildoc::test

#endif
