// The web page of tildoc build --html: what it holds and that nothing in a
// document breaks out of it. The page's behaviour is the scenarios' (run on
// the web build under Node) and the browser test's (tests/web/browser.js).
#include <gtest/gtest.h>

#if defined(TILDOC_HAVE_WEB)

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "author/html_page.h"
#include "convert/build.h"
#include "convert/document_info.h"
#include "core/image/layout.h"
#include "temporary_directory.h"
#include "tildoc_command.h"
#include "web/assets.h"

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

std::vector<uint8_t> Gunzipped(const std::vector<uint8_t>& bytes) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
  std::vector<uint8_t> out(1 << 20);
  stream.next_in = const_cast<uint8_t*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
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
  for (const char* outside : {"http:", "https:", "src=", "fetch(", "import(", "url("}) {
    EXPECT_EQ(Count(page, outside), 0u) << outside;
  }
  // The one link is the icon, which the page holds itself.
  EXPECT_EQ(Count(page, "<link"), 1u);
  EXPECT_EQ(Count(page, "<link rel=\"icon\" href=\"data:image/x-icon;base64,"), 1u);
  // One script, which the document's text cannot end.
  EXPECT_EQ(Count(page, "<script"), 1u);
  EXPECT_EQ(Count(page, "</script"), 1u);
  // One gzip stream holds the module, the glyphs, the key table, the
  // segment and the environment block, of the lengths "parts" gives.
  const std::vector<uint8_t> packed = Gunzipped(Field(page, "packed"));
  std::vector<std::vector<uint8_t>> parts;
  size_t at = page.find("\"parts\":[");
  ASSERT_NE(at, std::string::npos);
  size_t from = 0;
  for (at += 9; page[at] != ']'; at += page[at] == ',' ? 1u : 0u) {
    size_t digits = 0;
    const size_t length = std::stoul(page.substr(at), &digits);
    at += digits;
    ASSERT_LE(from + length, packed.size());
    parts.emplace_back(packed.begin() + static_cast<long>(from),
                       packed.begin() + static_cast<long>(from + length));
    from += length;
  }
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(from, packed.size());
  const std::vector<uint8_t>& module = parts[0];
  EXPECT_EQ(module, std::vector<uint8_t>(web::ViewerModule().begin(), web::ViewerModule().end()));
  ASSERT_GE(module.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(module.begin(), module.begin() + 4),
            (std::vector<uint8_t>{0x00, 'a', 's', 'm'}));
  EXPECT_EQ(parts[1].size(), 256u * 16u);
  EXPECT_EQ(parts[1][0x41 * 16 + 5], 0x24);  // the A's point: bits 2 and 5 of its sixth row
  // The key table: 38 named keys in four forms and the 95 ASCII characters in three.
  const std::vector<uint8_t>& keys = parts[2];
  ASSERT_EQ(keys.size(), 2u * (38u * 4u + 95u * 3u));
  EXPECT_EQ(keys[0], 0x01);  // Esc: scan code 01h,
  EXPECT_EQ(keys[1], 0x1B);  // ASCII 1Bh
  // The segment holds the image from 100h to the end of the LineTable, the PSP before it.
  const std::vector<uint8_t>& segment = parts[3];
  const size_t end = layout::document_start +
                     static_cast<size_t>(segment[layout::document_length.offset] |
                                         segment[layout::document_length.offset + 1] << 8) +
                     2u * static_cast<size_t>(segment[layout::line_count.offset] |
                                              segment[layout::line_count.offset + 1] << 8);
  ASSERT_EQ(segment.size(), end);
  EXPECT_EQ(segment[0], 0xCD);  // INT 20h begins the PSP
  EXPECT_TRUE(std::equal(segment.begin() + 0x100, segment.end(), image.begin()));
  const std::string environment(parts[4].begin(), parts[4].end());
  EXPECT_NE(environment.find("COMSPEC="), std::string::npos);
  EXPECT_EQ(Count(page, "\"keyNames\":\"Esc Enter Backspace "), 1u);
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

// The page's text for readers without scripts, which "copy the document" copies too.
std::string NoscriptText(const std::string& page) {
  const std::string open = "<noscript id=\"plain\"><pre>";
  size_t at = page.find(open);
  if (at == std::string::npos) return "(none)";
  at += open.size();
  return page.substr(at, page.find("</pre></noscript>", at) - at);
}

struct ShownCase {
  const char* name;
  std::string document;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, IsTheTextAReaderSees) {
  const std::vector<uint8_t> image = ImageOf(GetParam().document, "T");
  EXPECT_EQ(convert::ShownText(image), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ShownText,
    ::testing::Values(
        ShownCase{"Empty", "", ""},
        ShownCase{"Plain", "one\ntwo  \n\nfour\n", "one\ntwo\n\nfour\n"},
        ShownCase{"ColoursAndMarks", "~1Eyellow~07 and ~#1grey\n", "yellow and grey\n"},
        ShownCase{"Escapes", "~~ and ~{ and ~x and ~4\n", "~ and { and ~x and 4\n"},
        ShownCase{"Commands", "~/H{Title}~/F{Help}head~/Wer\n~/{find}x~/X{dir}y\n", "header\nxy\n"},
        ShownCase{"HiddenAcrossLines", "a~/Ob\nc\nd~/Ne\n", "a\n\ne\n"},
        ShownCase{"UnclosedBrace", "x~/H{no end\nnext\n", "x\nnext\n"},
        ShownCase{"LongLine", std::string(100, 'w') + "\n", std::string(100, 'w') + "\n"},
        ShownCase{"CodePage437", "\xE2\x96\x88 caf\xC3\xA9 \xE2\x94\x80\n",
                  "\xE2\x96\x88 caf\xC3\xA9 \xE2\x94\x80\n"}),
    [](const ::testing::TestParamInfo<ShownCase>& c) { return std::string(c.param.name); });

TEST(PageText, TheNoscriptTextIsTheShownTextEscaped) {
  const std::vector<uint8_t> image = ImageOf("~/H{x}<b>&\"q\"</pre>\nline 2\n", "T");
  EXPECT_EQ(NoscriptText(cli::HtmlPage(image)),
            "&lt;b&gt;&amp;&quot;q&quot;&lt;/pre&gt;\nline 2\n");
}

TEST(PageText, TheMarksAreTheDocumentsFunctionKeys) {
  const std::string page = cli::HtmlPage(ImageOf("~#3 three\n~#0 ten\n~#3 again\n", "T"));
  EXPECT_EQ(Count(page, "\"marks\":\"03\""), 1u);
  EXPECT_EQ(Count(cli::HtmlPage(ImageOf("none\n", "T")), "\"marks\":\"\""), 1u);
}

// The icon: one 16x16 picture of 32 bits, its title bar in the frame's grey
// and its window in the colours of the leading colour code.
TEST(PageIcon, PaintsTheDocumentsColours) {
  const std::string page = cli::HtmlPage(ImageOf("~1Eyellow on blue\n", "T"));
  const std::string key = "href=\"data:image/x-icon;base64,";
  size_t at = page.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::string field =
      "\"icon\":\"" +
      page.substr(at + key.size(), page.find('"', at + key.size()) - at - key.size()) + "\"";
  const std::vector<uint8_t> icon = Field(field, "icon");
  ASSERT_EQ(icon.size(), 22u + 40u + 16u * 16u * 4u + 16u * 4u);
  EXPECT_EQ(icon[2], 1);   // an icon
  EXPECT_EQ(icon[6], 16);  // 16 pixels wide
  auto pixel = [&icon](int x, int y) {
    const size_t cell = 22 + 40 + static_cast<size_t>((15 - y) * 16 + x) * 4;
    return std::vector<uint8_t>{icon[cell + 2], icon[cell + 1], icon[cell]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA}));   // light grey bar
  EXPECT_EQ(pixel(0, 15), (std::vector<uint8_t>{0x00, 0x00, 0xAA}));  // blue window
  EXPECT_EQ(pixel(3, 5), (std::vector<uint8_t>{0xFF, 0xFF, 0x55}));   // yellow text
}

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
