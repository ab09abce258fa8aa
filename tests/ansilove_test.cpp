// Art drawn by tildoc and by the art scene's own renderer, ansilove: small
// files that use each feature, drawn by both and compared cell by cell. The
// two draw glyphs in different fonts, so a cell is compared by the colours it
// shows: which ones appear, and which of them covers most of the cell.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png_file.h"
#include "render/picture.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::render {
namespace {

constexpr int cell_width = 8, cell_height = 16;

// A picture as palette indices of the 16 PC colours; 16 for any other colour.
struct Indexed {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

Indexed ReadPicture(const std::string& path) {
  const test::DecodedPng decoded = test::DecodePng(path);
  Indexed picture{decoded.width, decoded.height, {}};
  for (const Rgb& pixel : decoded.pixels) {
    uint8_t index = 16;
    for (uint8_t c = 0; c < 16; ++c) {
      if (PcColour(c) == pixel) index = c;
    }
    picture.pixels.push_back(index);
  }
  return picture;
}

// What a cell shows: the colours present, and the one that covers clearly
// most of it, if one does. Fonts differ in how much of a cell a glyph such
// as a smiley fills, so that colour is compared only when both cells have one.
struct CellColours {
  uint32_t present = 0;
  int most = -1;
  bool operator==(const CellColours& other) const {
    return present == other.present && (most < 0 || other.most < 0 || most == other.most);
  }
};

// Cells are 8 pixels wide, or 9 where the reference draws the ninth column
// a record asks for.
CellColours ColoursOf(const Indexed& picture, uint32_t row, uint32_t column,
                      uint32_t width = cell_width) {
  std::array<int, 17> counts{};
  for (uint32_t y = 0; y < cell_height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      ++counts[picture.At(column * width + x, row * cell_height + y)];
    }
  }
  CellColours colours;
  for (int c = 0; c < 17; ++c) {
    if (counts[static_cast<size_t>(c)] > 0) colours.present |= 1u << c;
    if (counts[static_cast<size_t>(c)] * 3 > static_cast<int>(width) * cell_height * 2) {
      colours.most = c;
    }
  }
  return colours;
}

std::string Describe(const CellColours& colours) {
  std::string text = "{";
  for (int c = 0; c < 17; ++c) {
    if ((colours.present & (1u << c)) != 0) text += std::to_string(c) + " ";
  }
  return text + "most " + std::to_string(colours.most) + "}";
}

// The first cell that differs, or "". The reference is `columns` wide;
// tildoc's picture is 80 columns, black beyond the art's width.
std::string FirstDifference(const Indexed& ours, const Indexed& reference, uint32_t columns) {
  if (ours.width != 80 * cell_width) return "tildoc's picture is " + std::to_string(ours.width);
  const uint32_t width = reference.width / columns;
  if ((width != cell_width && width != cell_width + 1) || reference.width % columns != 0) {
    return "the reference is " + std::to_string(reference.width) + " pixels wide";
  }
  if (ours.height != reference.height) {
    return "heights differ: " + std::to_string(ours.height) + " and " +
           std::to_string(reference.height);
  }
  const CellColours black{1u, 0};
  for (uint32_t row = 0; row < ours.height / cell_height; ++row) {
    for (uint32_t column = 0; column < 80; ++column) {
      const CellColours mine = ColoursOf(ours, row, column);
      const CellColours theirs =
          column < columns ? ColoursOf(reference, row, column, width) : black;
      if (!(mine == theirs)) {
        return "row " + std::to_string(row) + ", column " + std::to_string(column) + ": tildoc " +
               Describe(mine) + ", reference " + Describe(theirs);
      }
    }
  }
  return "";
}

// SAUCE00 and its fields, after the end-of-file byte.
std::string SauceRecord(const std::string& title, uint8_t data_type, uint8_t file_type,
                        uint16_t width, uint16_t height, uint8_t flags) {
  std::string record =
      "\x1A"
      "SAUCE00";
  record += title + std::string(35 - title.size(), ' ');
  record += std::string(40, ' ') + "20270104";
  record += std::string(4, '\0');  // the file size, which no reader needs
  record.push_back(static_cast<char>(data_type));
  record.push_back(static_cast<char>(file_type));
  record.push_back(static_cast<char>(width & 0xFF));
  record.push_back(static_cast<char>(width >> 8));
  record.push_back(static_cast<char>(height & 0xFF));
  record.push_back(static_cast<char>(height >> 8));
  record += std::string(4, '\0');
  record.push_back('\0');  // no comments
  record.push_back(static_cast<char>(flags));
  record += std::string(22, '\0');
  return record;
}

struct ArtCase {
  const char* name;
  std::string file;  // the art file's name: its extension tells the format
  std::string bytes;
  std::string reference;  // ansilove's options
  uint32_t columns = 80;
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string AllColours() {
  std::string art;
  for (int bold = 0; bold < 2; ++bold) {
    for (int background = 40; background <= 47; ++background) {
      for (int foreground = 30; foreground <= 37; ++foreground) {
        art += "\x1b[" + std::string(bold ? "1;" : "") + std::to_string(foreground) + ";" +
               std::to_string(background) + "mA\xDB";
      }
      art += "\x1b[0m\r\n";
    }
  }
  return art;
}

std::string Cp437Bytes() {
  std::string art;
  for (int byte = 0; byte < 256; ++byte) {
    // The bytes ANSI acts on are no characters of a picture.
    if (byte == '\t' || byte == '\n' || byte == '\r' || byte == 0x1A || byte == 0x1B) continue;
    art.push_back(static_cast<char>(byte));
  }
  return "\x1b[1;33;44m" + art + "\x1b[0m";
}

// Cells of every attribute; with steady_only none that blinks, for XBin,
// where the reference draws bit 7 as a bright background whatever the flags.
std::string BinaryCells(int rows, bool steady_only = false) {
  std::string cells;
  for (int i = 0; i < rows * 80; ++i) {
    auto attribute = static_cast<uint8_t>((i * 7 + 1) & (steady_only ? 0x7F : 0xFF));
    // Blinking cells on a grey background are drawn grey by the reference,
    // not black as the PC shows them while they are off.
    if ((attribute & 0xF0) == 0x80) attribute = 0x1E;
    cells.push_back(static_cast<char>("AB\xDB\xB0 ~"[i % 6]));
    cells.push_back(static_cast<char>(attribute));
  }
  return cells;
}

std::string XBinHeader(uint16_t width, uint16_t height, uint8_t flags) {
  std::string header = "XBIN\x1A";
  header.push_back(static_cast<char>(width & 0xFF));
  header.push_back(static_cast<char>(width >> 8));
  header.push_back(static_cast<char>(height & 0xFF));
  header.push_back(static_cast<char>(height >> 8));
  header.push_back(16);
  header.push_back(static_cast<char>(flags));
  return header;
}

std::string CompressedXBin() {
  std::string data = XBinHeader(80, 3, 4);
  // Row 1: 80 pairs as they are, in two runs of 40.
  for (int run = 0; run < 2; ++run) {
    data.push_back(39);
    for (int i = 0; i < 40; ++i) {
      data.push_back(static_cast<char>('a' + i % 26));
      data.push_back(static_cast<char>(0x10 + i % 0x60));
    }
  }
  // Row 2: one character with 20 attributes, one attribute with 20
  // characters, and one pair 40 times.
  data.push_back(static_cast<char>(0x40 | 19));
  data.push_back('#');
  for (int i = 0; i < 20; ++i) data.push_back(static_cast<char>(0x21 + i));
  data.push_back(static_cast<char>(0x80 | 19));
  data.push_back(0x4E);
  for (int i = 0; i < 20; ++i) data.push_back(static_cast<char>('A' + i));
  data.push_back(static_cast<char>(0xC0 | 39));
  data.push_back('\xB2');
  data.push_back(0x3C);
  // Row 3: blanks, one pair 80 times in two runs.
  for (int run = 0; run < 2; ++run) {
    data.push_back(static_cast<char>(0xC0 | 39));
    data.push_back(' ');
    data.push_back(0x07);
  }
  return data;
}

std::string TallArt() {
  std::string art;
  for (int row = 0; row < 150; ++row) {
    art += "\x1b[" + std::to_string(30 + row % 8) + ";" + std::to_string(40 + (row / 8) % 8) +
           "mrow " + std::to_string(row + 1) + " \xDB\xDB\x1b[0m" + (row % 3 == 0 ? " x" : "") +
           "\r\n";
  }
  return art;
}

const ArtCase art_cases[] = {
    {"every colour, dark and bright", "colours.ans", AllColours(), ""},
    {"bold and reset", "bold.ans",
     "\x1b[1mBright\x1b[0m grey \x1b[1;32mgreen\x1b[0;32m dark \x1b[0mdefault\x1b[1;34;47mblue",
     ""},
    {"reverse and back", "reverse.ans",
     "\x1b[31;44mnormal\x1b[7m reversed \x1b[27mback \x1b[1;7mbold reversed\x1b[0;7m plain", ""},
    {"blink without iCE colours", "blink.ans",
     "\x1b[5;31;42mblinking\x1b[0m still \x1b[1;5;33;46mbright blinking\x1b[0m", ""},
    {"cursor up, down, forward and back", "moves.ans",
     "top line\r\n\r\n\r\n\r\nfifth\x1b[2Aup\x1b[3Bdown\x1b[4Cfwd\x1b[10Dback\x1b[Aone\x1b[Ctwo",
     ""},
    {"cursor position, save and restore", "position.ans",
     "\x1b[5;10Hat 5,10\x1b[1;1fhome\x1b[s\x1b[8;8Hsaved there\x1b[uR\x1b[;20Hcolumn 20\x1b[3HA",
     ""},
    {"the 80-column wrap", "wrap.ans",
     Repeat("x", 85) + "\r\n" + Repeat("=", 80) + "\r\nafter a full row\r\n" + "\x1b[44m" +
         Repeat("-", 80) + "\x1b[0mnext",
     ""},
    {"CR and LF as they come", "lines.ans", "one\r\ntwo\nthree\r\n\r\nfive\n\n\nlast", ""},
    {"tab at a stop", "tab.ans", "\tafter a tab\r\nx\r\n\t\tsecond stop", ""},
    {"code page 437 bytes", "bytes.ans", Cp437Bytes(), ""},
    {"erase display", "clear.ans", "first picture\r\nsecond line\x1b[2Jthe last picture", ""},
    {"end of file", "eof.ans", "before the end\r\n\x1A after it, never drawn", ""},
    {"SAUCE width", "narrow.ans",
     "\x1b[32m" + Repeat("forty wide ", 5) + "\x1b[0m" + SauceRecord("Narrow", 1, 1, 40, 2, 0),
     "-S", 40},
    {"a tall file", "tall.ans", TallArt(), ""},
    {"PCBoard colour codes", "codes.pcb",
     "@X1FWhite on blue@X07 plain @X4Ered\r\n@X0Fbright @XE1blue on yellow, blinking@X07\r\n"
     "@CLS@after the clear @X2Agreen",
     "-t pcb"},
    {"binary cells", "cells.bin", BinaryCells(25), "-t bin -c 80"},
    {"XBin", "plain.xb", XBinHeader(80, 24, 0) + BinaryCells(24, true), "-t xb"},
    {"compressed XBin", "packed.xb", CompressedXBin(), "-t xb"},
};

class AnsiloveTest : public test::WithTemporaryDirectory,
                     public ::testing::WithParamInterface<ArtCase> {};

int Ansilove(const std::string& options, const std::string& input, const std::string& output) {
  return std::system(
      ("ansilove -q " + options + " -o " + output + " " + input + " >/dev/null").c_str());
}

TEST_P(AnsiloveTest, DrawsAsTheReferenceDoes) {
  const ArtCase& art = GetParam();
  ASSERT_EQ(std::system("command -v ansilove >/dev/null"), 0)
      << "ansilove is not installed (scripts/install-deps.sh installs it)";
  Write(art.file, art.bytes);
  ASSERT_EQ(Ansilove(art.reference, Path(art.file), Path("reference.png")), 0);
  const test::CommandResult ours =
      test::Tildoc("render --ansi --all " + Path(art.file) + " -o " + Path("ours.png"));
  ASSERT_EQ(ours.status, 0) << ours.out;
  EXPECT_EQ(FirstDifference(ReadPicture(Path("ours.png")), ReadPicture(Path("reference.png")),
                            art.columns),
            "");
}

INSTANTIATE_TEST_SUITE_P(Features, AnsiloveTest, ::testing::ValuesIn(art_cases),
                         [](const ::testing::TestParamInfo<ArtCase>& test_case) {
                           std::string name;
                           for (char c : std::string(test_case.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

class AnsiloveExamples : public test::WithTemporaryDirectory {};

// The art that comes with ansilove's package, drawn by both.
TEST_F(AnsiloveExamples, DrawAsTheReferenceDoes) {
  const std::filesystem::path examples = "/usr/share/doc/ansilove/examples";
  if (!std::filesystem::is_directory(examples)) GTEST_SKIP() << "no " << examples;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(examples)) {
    if (entry.path().extension() != ".ans") continue;
    ++files;
    const std::string art = entry.path().string();
    const std::string ours = Path("ours" + std::to_string(files) + ".png");
    const std::string reference = Path("reference" + std::to_string(files) + ".png");
    ASSERT_EQ(Ansilove("-S", "'" + art + "'", reference), 0) << art;
    const test::CommandResult rendered =
        test::Tildoc("render --ansi --all '" + art + "' -o " + ours);
    ASSERT_EQ(rendered.status, 0) << art << ": " << rendered.out;
    EXPECT_EQ(FirstDifference(ReadPicture(ours), ReadPicture(reference), 80), "") << art;
  }
  EXPECT_GT(files, 0);
}

class AnsiloveRoundTrip : public test::WithTemporaryDirectory {};

// Art taken in and written out again draws as the original does, pixel for
// pixel in the reference's own font.
TEST_F(AnsiloveRoundTrip, ArtWrittenAgainDrawsAsTheOriginal) {
  ASSERT_EQ(std::system("command -v ansilove >/dev/null"), 0)
      << "ansilove is not installed (scripts/install-deps.sh installs it)";
  std::string art = AllColours() + "\x1b[5;1;36;41mblink\x1b[0m\r\n" + Repeat("~\xb1", 40) +
                    "\x1b[3;60H\x1b[1;35mmoved\r\n" + TallArt();
  Write("art.ans", art + SauceRecord("Round Trip", 1, 1, 80, 0, 0));
  const test::CommandResult built =
      test::Tildoc("build -q --ansi " + Path("art.ans") + " -o " + Path("ART.EXE"));
  ASSERT_EQ(built.status, 0) << built.out;
  const test::CommandResult first = test::Tildoc("run " + Path("ART.EXE"));
  ASSERT_EQ(first.status, 0);
  EXPECT_NE(test::Lines(first.out).at(0).find("Round Trip"), std::string::npos);
  const test::CommandResult pages = test::Tildoc("pages " + Path("ART.EXE"));
  ASSERT_EQ(pages.status, 0);
  EXPECT_EQ(pages.out.find("SAUCE"), std::string::npos);
  const test::CommandResult out =
      test::Tildoc("render --format ans --all " + Path("ART.EXE") + " -o " + Path("back.ans"));
  ASSERT_EQ(out.status, 0) << out.out;
  ASSERT_EQ(Ansilove("-S", Path("art.ans"), Path("original.png")), 0);
  ASSERT_EQ(Ansilove("-S", Path("back.ans"), Path("back.png")), 0);
  const Indexed original = ReadPicture(Path("original.png"));
  const Indexed back = ReadPicture(Path("back.png"));
  ASSERT_GT(original.height, 100u * cell_height);
  EXPECT_EQ(original.width, back.width);
  EXPECT_EQ(original.height, back.height);
  EXPECT_TRUE(original.pixels == back.pixels);
}

}  // namespace
}  // namespace tildoc::render
