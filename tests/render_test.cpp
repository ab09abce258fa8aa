// Pictures and pages: the PNG of a screen decoded again and checked cell by
// cell against the glyph table and the palette, and the pages a reader sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "author/pages.h"
#include "author/screen_dump.h"
#include "convert/build.h"
#include "file_text.h"
#include "pc/run.h"
#include "pc/script.h"
#include "png_file.h"
#include "render/glyphs.h"
#include "render/picture.h"
#include "temporary_directory.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "tildoc_command.h"

namespace tildoc::render {
namespace {

using Result = test::CommandResult;
using test::Lines;
using test::Tildoc;

using Decoded = test::DecodedPng;
using test::DecodePng;

// Compares one cell of a picture with the glyph and the colours it should
// show; names the first pixel that differs.
std::string CellMismatch(const Decoded& picture, int row, int column, uint8_t character,
                         uint8_t attribute, int scale = 1, bool cursor = false) {
  const CellLook look = LookOf(attribute, false);
  for (int line = 0; line < glyph_height; ++line) {
    for (int x = 0; x < glyph_width; ++x) {
      bool on = (cp437_glyphs[character][static_cast<size_t>(line)] & (0x80 >> x)) != 0;
      if (cursor && line >= cursor_first_line && line <= cursor_last_line) on = true;
      const Rgb expected = PcColour(on ? look.foreground : look.background);
      for (int d = 0; d < scale * scale; ++d) {
        const auto px = static_cast<uint32_t>((column * glyph_width + x) * scale + d % scale);
        const auto py = static_cast<uint32_t>((row * glyph_height + line) * scale + d / scale);
        if (!(picture.At(px, py) == expected)) {
          return "cell " + std::to_string(row) + "," + std::to_string(column) + " pixel " +
                 std::to_string(x) + "," + std::to_string(line);
        }
      }
    }
  }
  return "";
}

// The characters of one line of tildoc run's screen, back to code page 437.
std::vector<uint8_t> Cp437Row(const std::string& line) {
  std::vector<uint8_t> bytes;
  for (std::string_view rest = line; !rest.empty();) {
    const text::Utf8Step step = text::DecodeUtf8(rest);
    const char32_t c = step.kind == text::Utf8Step::Kind::Character ? step.character : 0;
    bytes.push_back(c == 0xA0 ? 0xFF : text::UnicodeToCp437(c).value_or(0));
    rest.remove_prefix(step.length);
  }
  return bytes;
}

class RenderCommand : public test::InTemporaryDirectory {};

// The picture and tildoc run's text and attributes for the same keys agree
// in every pixel of every cell.
TEST_F(RenderCommand, TourMatchesTheScreenOfTildocRunPixelByPixel) {
  const std::string tour = std::string(TILDOC_SOURCE_DIR) + "/samples/tour.txt";
  for (const char* keys : {"", "F1", "F4 Right"}) {
    const std::string script = std::string("--keys '") + keys + "'";
    const Result run = Tildoc("run " + tour + " " + script + " --attrs");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 51u);
    ASSERT_EQ(Tildoc("render " + tour + " " + script + " -o tour.png").status, 0);
    const Decoded picture = DecodePng("tour.png");
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 400u);
    for (int row = 0; row < text_rows; ++row) {
      const std::vector<uint8_t> characters = Cp437Row(lines[static_cast<size_t>(row)]);
      ASSERT_EQ(characters.size(), 80u) << keys << " row " << row;
      const std::string& attributes = lines[26 + static_cast<size_t>(row)];
      for (int column = 0; column < text_columns; ++column) {
        const auto attribute = static_cast<uint8_t>(
            std::stoi(attributes.substr(static_cast<size_t>(column) * 2, 2), nullptr, 16));
        ASSERT_EQ(
            CellMismatch(picture, row, column, characters[static_cast<size_t>(column)], attribute),
            "")
            << keys;
      }
    }
  }
}

// The README shows the tour's first page: the picture must be today's.
TEST_F(RenderCommand, TheReadmePictureIsTheTourAsItRendersNow) {
  const std::string source = TILDOC_SOURCE_DIR;
  ASSERT_EQ(Tildoc("render " + source + "/samples/tour.txt -o fresh.png").status, 0);
  const Decoded fresh = DecodePng("fresh.png");
  const Decoded shown = DecodePng(source + "/docs/tour.png");
  ASSERT_EQ(fresh.width, 640u);
  EXPECT_TRUE(fresh.pixels == shown.pixels)
      << "docs/tour.png is out of date: tildoc render samples/tour.txt -o docs/tour.png";
}

TEST_F(RenderCommand, ScalesAndDrawsTheCursor) {
  std::ofstream("doc.txt") << "~4Eab\n";
  ASSERT_EQ(Tildoc("render doc.txt --keys 'F' -o big.png --scale 2 --cursor").status, 0);
  const Decoded picture = DecodePng("big.png");
  ASSERT_EQ(picture.width, 1280u);
  ASSERT_EQ(picture.height, 800u);
  EXPECT_EQ(CellMismatch(picture, 1, 0, 'a', 0x4E, 2), "");
  // F's prompt leaves the cursor in the footer row, just after "Enter string:".
  const Result run = Tildoc("run doc.txt --keys 'F' --attrs --cursor");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.back(), "cursor 24 15");
  const auto attribute = static_cast<uint8_t>(std::stoi(lines[26 + 24].substr(30, 2), nullptr, 16));
  EXPECT_EQ(CellMismatch(picture, 24, 15, Cp437Row(lines[24])[15], attribute, 2, true), "");
  EXPECT_NE(CellMismatch(picture, 24, 15, Cp437Row(lines[24])[15], attribute, 2, false), "");
}

TEST_F(RenderCommand, PagesPrintsEachScreenAfterItsNameAsRunDoes) {
  std::ofstream doc("doc.txt");
  for (int i = 1; i <= 30; ++i) doc << "line " << i << "\n";
  doc.close();
  const Result pages = Tildoc("pages doc.txt --attrs");
  ASSERT_EQ(pages.status, 0) << pages.out;
  const std::vector<std::string> lines = Lines(pages.out);
  ASSERT_EQ(lines.size(), 2u * 52);
  EXPECT_EQ(lines[0], "--- page 1: line 1 ---");
  EXPECT_EQ(lines[52], "--- page 2: line 8 ---");
  const std::vector<std::string> run = Lines(Tildoc("run doc.txt --keys PgDn --attrs").out);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 53, lines.end()), run);

  // Every page as a picture, each matching its text.
  ASSERT_EQ(Tildoc("render doc.txt --pages -o shot.png").status, 0);
  EXPECT_TRUE(std::filesystem::exists("shot-001.png"));
  const Decoded second = DecodePng("shot-002.png");
  ASSERT_EQ(second.width, 640u);
  EXPECT_EQ(CellMismatch(second, 1, 5, '8', 0x1F), "");
  EXPECT_FALSE(std::filesystem::exists("shot-003.png"));
}

TEST_F(RenderCommand, WritesStandardOutputForADash) {
  std::ofstream("doc.txt") << "text\n";
  ASSERT_EQ(Tildoc("render doc.txt -o file.png").status, 0);
  const Result result = Tildoc("render doc.txt -o - > out.png", test::Errors::Apart);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::FileText("out.png"), test::FileText("file.png"));
  EXPECT_FALSE(std::filesystem::exists("-"));
  const Result pages = Tildoc("render doc.txt --pages -o - > pages.png", test::Errors::Apart);
  EXPECT_EQ(pages.status, 2);
  EXPECT_EQ(pages.err,
            "tildoc render: --pages writes a file a page: -o names them, not standard output\n");
  EXPECT_FALSE(std::filesystem::exists("-001.png"));
}

std::string NumberedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

// Pages are written all or none: a page that cannot be written leaves no
// other page behind and keeps an older run's pages as they were.
TEST_F(RenderCommand, PagesAreWrittenAllOrNone) {
  std::ofstream("doc.txt") << NumberedLines(60);  // three pages
  std::filesystem::create_directory("shot-003.png");
  std::ofstream("shot-001.png") << "older";
  const Result result = Tildoc("render doc.txt --pages -o shot.png");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "tildoc render: cannot write shot-003.png: Is a directory\n");
  EXPECT_EQ(test::FileText("shot-001.png"), "older");
  EXPECT_FALSE(std::filesystem::exists("shot-002.png"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"doc.txt", "shot-001.png", "shot-003.png"}));
}

// A shorter run removes the pages of a longer one, and nothing else.
TEST_F(RenderCommand, PagesOfAnEarlierLongerRunAreRemoved) {
  std::ofstream("doc.txt") << NumberedLines(120);  // six pages
  ASSERT_EQ(Tildoc("render doc.txt --pages -o shot.png").status, 0);
  ASSERT_TRUE(std::filesystem::exists("shot-006.png"));
  for (const char* other : {"shot-0007.png", "shot-7.png", "shot-008.txt", "shots-009.png"}) {
    std::ofstream(other) << "not a page of this name";
  }
  std::filesystem::create_directory("shot-010.png");
  std::ofstream("doc.txt") << NumberedLines(30);  // two pages
  const Result result = Tildoc("render doc.txt --pages -o shot.png", test::Errors::Apart);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "tildoc render: removed 4 pages of an earlier run that this one did not draw: "
            "shot-003.png, shot-004.png, shot-005.png, shot-006.png\n");
  for (const char* kept : {"shot-001.png", "shot-002.png", "shot-0007.png", "shot-7.png",
                           "shot-008.txt", "shots-009.png", "shot-010.png"}) {
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  }
  EXPECT_FALSE(std::filesystem::exists("shot-003.png"));

  // The document itself is never taken for a page of an earlier run.
  std::ofstream("shot-005.png") << "line\n";
  const Result again = Tildoc("render shot-005.png --pages -o shot.png", test::Errors::Apart);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err,
            "tildoc render: removed 1 page of an earlier run that this one did not draw: "
            "shot-002.png\n");
  EXPECT_TRUE(std::filesystem::exists("shot-005.png"));
}

TEST_F(RenderCommand, RefusesABadScaleAndWritesNothing) {
  std::ofstream("doc.txt") << "text\n";
  const Result result = Tildoc("render doc.txt -o out.png --scale 9");
  EXPECT_NE(result.status, 0);
  EXPECT_FALSE(std::filesystem::exists("out.png"));
}

TEST(Picture, BlinkIsSteadyAndMonochromeKeepsItsFourLooks) {
  struct Case {
    uint8_t attribute;
    bool monochrome;
    CellLook look;
  };
  for (const Case& c : {
           Case{0x1F, false, {0x0F, 0x01, false}},
           Case{0xCE, false, {0x0E, 0x04, false}},  // blinking yellow on red: steady, red
           Case{0x70, true, {0x00, 0x07, false}},   // reverse
           Case{0x00, true, {0x00, 0x00, false}},   // invisible
           Case{0x01, true, {0x07, 0x00, true}},    // underlined
           Case{0x0F, true, {0x0F, 0x00, false}},   // intense
           Case{0x1F, true, {0x0F, 0x00, false}},   // no colours on a monochrome screen
       }) {
    const CellLook look = LookOf(c.attribute, c.monochrome);
    EXPECT_EQ(look.foreground, c.look.foreground) << int{c.attribute};
    EXPECT_EQ(look.background, c.look.background) << int{c.attribute};
    EXPECT_EQ(look.underline, c.look.underline) << int{c.attribute};
  }
}

TEST(Picture, GlyphTableHoldsThePcGlyphs) {
  EXPECT_EQ(cp437_glyphs[0x00], Glyph{});  // NUL is blank
  EXPECT_EQ(cp437_glyphs[0x20], Glyph{});
  EXPECT_EQ(cp437_glyphs[0xFF], Glyph{});  // the non-breaking space
  Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(cp437_glyphs[0xDB], full);  // the full block
  for (int byte = 0x21; byte < 0x7F; ++byte) {
    EXPECT_NE(cp437_glyphs[static_cast<size_t>(byte)], Glyph{}) << byte;
  }
  EXPECT_NE(cp437_glyphs[0x01], cp437_glyphs[0x02]);
}

}  // namespace
}  // namespace tildoc::render

namespace tildoc::cli {
namespace {

std::vector<uint8_t> Image(const std::string& text) {
  convert::BuildOptions options;
  options.title = "T";
  return convert::BuildExecutable(
             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options)
      .image;
}

// The screen tildoc run leaves for the same keys.
render::TextScreen RunScreen(const std::vector<uint8_t>& image, const std::string& keys) {
  pc::ScriptHost host(pc::ParseKeyScript(keys));
  pc::Pc machine(host);
  Prepare(machine, image, {}, host.execute);
  pc::RunHostViewer(machine);
  return CaptureScreen(machine, false);
}

std::string Numbered(int from, int to, const char* extra_line = nullptr, int at = 0) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += "line " + std::to_string(i) + (i == at && extra_line ? extra_line : "") + "\n";
  }
  return text;
}

struct PagesCase {
  const char* name;
  std::string text;
  std::vector<int> top_lines;
  std::vector<std::string> run_keys;  // tildoc run's keys for each page's screen
};

void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.name; }

class Pages : public testing::TestWithParam<PagesCase> {};

TEST_P(Pages, AreTheScreensOfPagingDown) {
  const std::vector<uint8_t> image = Image(GetParam().text);
  const std::vector<Page> pages = CollectPages(image, {}, {});
  ASSERT_EQ(pages.size(), GetParam().top_lines.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].top_line, GetParam().top_lines[i]) << i;
    if (GetParam().run_keys[i] == "-") continue;
    EXPECT_EQ(ScreenText(pages[i].screen), ScreenText(RunScreen(image, GetParam().run_keys[i])))
        << "page " << i + 1;
    EXPECT_EQ(ScreenAttributes(pages[i].screen),
              ScreenAttributes(RunScreen(image, GetParam().run_keys[i])))
        << "page " << i + 1;
  }
}

// A page whose run keys are "-" has no tildoc run screen to compare with.
INSTANTIATE_TEST_SUITE_P(
    Documents, Pages,
    testing::Values(
        PagesCase{"OnePage", Numbered(1, 5), {0}, {""}},
        PagesCase{"LastPageStopsAtTheEnd", Numbered(1, 50), {0, 23, 27}, {"", "PgDn", "PgDn PgDn"}},
        PagesCase{"WaitsAnswered",
                  Numbered(1, 50, "~/W", 30),
                  {0, 23, 27},
                  {"", "PgDn wait:1 Space", "PgDn wait:1 Space wait:1 PgDn wait:1 Space"}},
        PagesCase{"TwoWaitsOnTheFirstPage",
                  Numbered(1, 30, "~/W~/W", 2),
                  {0, 7},
                  {"wait:1 Space wait:1 Space", "wait:1 Space wait:1 Space wait:1 PgDn"}},
        PagesCase{"LockedKeysShowOnePage", Numbered(1, 50, "~/P", 1), {0}, {""}},
        // A page that scrolls by itself is taken before its first step; the
        // PgDn stops it after that step, as it does for a reader.
        PagesCase{"AutoScrollStopsForEachPage",
                  Numbered(1, 60, "~/S", 1),
                  {0, 24, 37},
                  {"-", "Down PgDn", "Down PgDn PgDn"}},
        PagesCase{
            "WallsHoldTheView", "~/D\n" + Numbered(1, 23) + "~/U\n" + Numbered(24, 40), {1}, {""}}),
    [](const testing::TestParamInfo<PagesCase>& param_info) { return param_info.param.name; });

TEST(PagesRun, AfterTheScriptAndEndsWithTheProgram) {
  const std::vector<uint8_t> image = Image(Numbered(1, 60, "~/Q", 40));
  const std::vector<Page> pages = CollectPages(image, pc::ParseKeyScript("Down"), {});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].top_line, 1);
  // The "Q" ends the viewer on the next page; its last screen is a page too.
  EXPECT_EQ(pages[1].top_line, 24);
  EXPECT_EQ(ScreenText(pages[1].screen), ScreenText(RunScreen(image, "Down PgDn")));
}

TEST(PagesRun, ADocumentThatNeverRestsIsAnError) {
  for (const char* loop : {"~/T\n", "~/W~/T\n"}) {
    EXPECT_THROW(CollectPages(Image(loop + Numbered(1, 5)), {}, {}), NoRest) << loop;
  }
}

TEST(PagesRun, NamesEachPageByItsFirstLine) {
  Page page;
  page.top_line = 23;
  EXPECT_EQ(PageName(2, page), "page 2: line 24");
  page.column_offset = 20;
  EXPECT_EQ(PageName(3, page), "page 3: line 24, column 21");
}

}  // namespace
}  // namespace tildoc::cli
