// tildoc extract and tildoc info: an executable back to the text that builds
// it again byte for byte, and what a document holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/version.h"
#include "convert/build.h"
#include "convert/document_info.h"
#include "convert/image_check.h"
#include "convert/image_contents.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "file_text.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::convert {
namespace {

using Result = test::CommandResult;
using test::Tildoc;

// The span points into the caller's text and copies nothing, so the text must outlive every use of
// it. From a plain literal the string_view ends at the first NUL, so a text with a NUL inside
// needs an explicit length.
std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Binary mode keeps line ends and control bytes as given on every platform. The unnamed stream is
// destroyed at the end of the statement, so the file is flushed and closed before a command is run
// on it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string SampleText(const char* name) {
  return test::SourceText(std::string("samples/") + name);
}

// Every byte 01h-FFh in the text; CR and LF as its line ends.
std::string EveryByte() {
  // The NUL byte is left out, as the loop starts at 1. A line break follows each multiple of 32 up
  // to 224, so the text has eight lines: the first holds 30 bytes (01h to 20h without LF and CR),
  // the next six 32 each, the last 31 (E1h to FFh). Neither skipped byte is a multiple of 32, so
  // the skip loses no line break.
  std::string text;
  for (int byte = 1; byte <= 0xFF; ++byte) {
    if (byte == '\r' || byte == '\n') continue;
    text.push_back(static_cast<char>(byte));
    if (byte % 32 == 0) text += "\r\n";
  }
  return text + "\r\n";
}

// Builds, extracts in the given form, and builds what came out with the same
// title and notice.
struct RoundTrip {
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
};

// The text goes through BuildExecutable, ImageFromExecutable, ReadImageContents and ExtractText,
// then through BuildExecutable again. The caller compares the two executables. The checks in here
// are EXPECT and not ASSERT because a fatal assertion needs a function that returns void.
RoundTrip BuildExtractBuild(std::string_view text, BuildOptions options, bool cp437_out,
                            bool crlf) {
  RoundTrip trip;
  trip.first = BuildExecutable(AsBytes(text), options).exe;
  const ImageContents contents = ReadImageContents(ImageFromExecutable(trip.first));
  EXPECT_TRUE(contents.title_as_built);
  EXPECT_TRUE(contents.banner_as_built);
  BuildOptions again;
  // The second build must read the text in the encoding it was extracted in, whatever encoding the
  // first build read.
  again.cp437 = cp437_out;
  // In the code page 437 form a byte 09h comes out as a raw tab, and a tab width of 0 keeps it. In
  // the UTF-8 form it comes out as U+25CB, so no tab is left for the width of 8 to expand.
  again.tabs = cp437_out ? 0 : 8;
  // Title and notice lines are single lines without a line end, so they are extracted with the CR
  // LF choice off even when the text itself is extracted with it on.
  again.title = ExtractText(contents.title, cp437_out, false);
  for (const auto& line : contents.notice_lines) {
    again.notice_lines.push_back(ExtractText(line, cp437_out, false));
  }
  const std::string extracted = ExtractText(contents.text, cp437_out, crlf);
  trip.second = BuildExecutable(AsBytes(extracted), again).exe;
  return trip;
}

// One form of extracted text. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct RoundTripCase {
  const char* name;
  bool cp437_out;
  bool crlf;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it a
// failure would show the bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class ExtractRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The input is given as raw code page 437 bytes, so that all values but NUL, CR and LF get into
// the image. The extraction may then be in either encoding: the byte 01h, for one, travels as
// U+263A in the UTF-8 form and as itself in the other.
TEST_P(ExtractRoundTrip, EveryByteBuildsTheSameExecutable) {
  BuildOptions options;
  options.cp437 = true;
  options.tabs = 0;  // keeps the byte 09h
  // The title starts with a control byte and ends in bytes above 7Eh, so it needs the same mapping
  // to glyphs and back as the text does.
  options.title = "\x01 Every byte \x7F\xFE";
  // A notice holds no control byte but tab: it would act on a listing's console.
  options.notice_lines = {"\x09notice \x80\xFF", "", "last"};
  const RoundTrip trip =
      BuildExtractBuild(EveryByte(), options, GetParam().cp437_out, GetParam().crlf);
  EXPECT_EQ(trip.first, trip.second);
}

// Here the first build reads UTF-8, also for title and notice. The Cp437 case therefore changes
// the encoding between the two builds, and the executables must still be equal.
TEST_P(ExtractRoundTrip, SamplesBuildTheSameExecutable) {
  for (const char* sample : {"tour.txt", "slides.txt"}) {
    BuildOptions options;
    options.title = "Sample \u263A";
    options.notice_lines = {"Notice line", "(c) \u00E9t\u00E9"};
    const RoundTrip trip =
        BuildExtractBuild(SampleText(sample), options, GetParam().cp437_out, GetParam().crlf);
    EXPECT_EQ(trip.first, trip.second) << sample;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ExtractRoundTrip,
                         testing::Values(RoundTripCase{"Utf8", false, false},
                                         RoundTripCase{"Utf8CrLf", false, true},
                                         RoundTripCase{"Cp437", true, false}),
                         [](const auto& param_info) { return param_info.param.name; });

// In the UTF-8 form a control byte becomes the character that code page 437 shows for it, and CR
// LF becomes LF or stays, as the last argument says. In the code page 437 form the bytes pass
// through unchanged. A CR without LF is no line end but a glyph, U+266A.
TEST(ExtractText, ControlBytesBecomeTheirGlyphs) {
  EXPECT_EQ(ExtractText(AsBytes("a\x09\x1A\x7F\x01~1F\r\n\x82\xFF\r\n"), false, false),
            "a\u25CB\u2192\u2302\u263A~1F\n\u00E9\u00A0\n");
  EXPECT_EQ(ExtractText(AsBytes("a\x09\r\nb\r\n"), true, true), "a\x09\r\nb\r\n");
  EXPECT_EQ(ExtractText(AsBytes("a\rb\r\n"), false, false), "a\u266Ab\n");
}

TEST(ExtractText, NamesBytesARebuildCannotGiveBack) {
  EXPECT_EQ(
      ExtractionWarnings(AsBytes("ok\r\nx\ry\r\n"), false),
      std::vector<std::string>{
          "line 2: a CR byte that ends no line; a rebuild refuses it or makes it a line end"});
  // Two lines hold a tab, but one warning is expected, naming the first. It belongs to the code
  // page 437 form: in UTF-8 the same byte is written as U+25CB, which no rebuild expands, so the
  // last check expects no warning.
  EXPECT_EQ(ExtractionWarnings(AsBytes("\t\r\n\t\r\n"), true),
            std::vector<std::string>{
                "line 1: a tab byte; rebuild with --tabs 0 to keep tabs as they are"});
  EXPECT_TRUE(ExtractionWarnings(AsBytes("\t\r\n"), false).empty());
}

// First reads back what BuildExecutable laid out, with the padding around the title gone, then
// changes one byte in the header and one in the banner. Each flag must turn false, because a
// rebuild from the extracted title and notice would not give these bytes again.
TEST(ImageContents, NoticesAnImageLaidOutByAnotherBuilder) {
  BuildOptions options;
  options.title = "Title";
  options.notice_lines = {"one", "two"};
  std::vector<uint8_t> image = BuildExecutable(AsBytes("x\n"), options).image;
  ImageContents contents = ReadImageContents(image);
  EXPECT_EQ(std::string(contents.title.begin(), contents.title.end()), "Title");
  ASSERT_EQ(contents.notice_lines.size(), 2u);
  EXPECT_EQ(std::string(contents.notice_lines[1].begin(), contents.notice_lines[1].end()), "two");
  EXPECT_TRUE(contents.title_as_built && contents.banner_as_built);

  // ImageIndex turns an address of the layout into an index into the image; the two differ by
  // layout::image_start.
  image[ImageIndex(layout::header_text.offset)] = 'L';  // no longer centred
  image[ImageIndex(layout::banner.end() - 2)] = ' ';    // something after the closing line
  contents = ReadImageContents(image);
  EXPECT_FALSE(contents.title_as_built);
  EXPECT_FALSE(contents.banner_as_built);
}

// The markup as the viewer reads it: what is a mark, a command, an argument.
TEST(DocumentInfo, FindsMarksCommandsAndDosCommands) {
  const std::string long_command(130, 'c');
  const std::string text =
      "~1F~/H{Title ~/X{not a command}}~#1\n"  // 1
      "~~/X{shown, not run} ~~#2 ~{/T\n"       // 2
      "~/X{dir /w}~/W ~/s ~/Y~#1~/1\n"         // 3
      "~/F{help ~#3}~/{find me}~/Q~#\n"  // 4: the viewer's anchor scan reads braces; "~#" CR is no
                                         // mark
      "~/X" +
      long_command +
      "\n"  // 5: no brace, no argument
      "~/X{" +
      long_command + "}~/D\n";  // 6
  BuildOptions options;
  const DocumentInfo info = DescribeImage(BuildExecutable(AsBytes(text), options).image);
  using Lines = std::vector<size_t>;
  EXPECT_EQ(info.marks, (std::map<uint8_t, Lines>{{'1', {1, 3}}, {'3', {4}}}));
  // Line 1's "~/X{not a command" is an argument from the line's start, and a
  // command from byte 9 on, where the jump to line 4's mark puts the view.
  EXPECT_EQ(info.commands, (std::map<uint8_t, Lines>{{'H', {1}},
                                                     {'X', {1, 3, 5, 6}},
                                                     {'W', {3}},
                                                     {'1', {3}},
                                                     {'F', {4}},
                                                     {'{', {4}},
                                                     {'Q', {4}},
                                                     {'D', {6}}}));
  ASSERT_EQ(info.hidden_commands.size(), 1u);
  EXPECT_EQ(info.hidden_commands[0].line, 1u);
  EXPECT_EQ(info.hidden_commands[0].letter, 'X');
  EXPECT_EQ(info.hidden_commands[0].reached,
            "when the view starts at byte 9 of the line, after the jump to mark 3 on line 4");
  ASSERT_EQ(info.shell_commands.size(), 3u);
  EXPECT_EQ(info.shell_commands[0].line, 1u);
  EXPECT_EQ(std::string(info.shell_commands[0].text.begin(), info.shell_commands[0].text.end()),
            "not a command");
  EXPECT_EQ(info.shell_commands[0].reached, info.hidden_commands[0].reached);
  EXPECT_EQ(info.shell_commands[1].line, 3u);
  EXPECT_EQ(std::string(info.shell_commands[1].text.begin(), info.shell_commands[1].text.end()),
            "dir /w");
  // An empty reason means that the command is read as one from the line's start.
  EXPECT_TRUE(info.shell_commands[1].reached.empty());
  EXPECT_EQ(info.shell_commands[2].text.size(), 130u);
  EXPECT_EQ(info.lines, 6u);
  EXPECT_EQ(info.document_bytes, text.size() + 6);  // CR added to every line
  // Besides the document's own bytes, two more are taken for each line and two once: 2 * 7 for
  // these 6 lines.
  EXPECT_EQ(info.bytes_left, document_room - info.document_bytes - 2 * 7);
}

TEST(DocumentInfo, NamesMarksThatAJumpFindsFromInsideALine) {
  // From byte 0 the two tildes are one; a jump that starts at byte 1 of its
  // top line reads a mark there.
  BuildOptions options;
  const DocumentInfo info =
      DescribeImage(BuildExecutable(AsBytes("plain\n~~#5 here\n~/5\n"), options).image);
  EXPECT_EQ(info.marks, (std::map<uint8_t, std::vector<size_t>>{{'5', {2}}}));
  EXPECT_TRUE(info.hidden_commands.empty());
}

// Starts from an image that is recognised as this version's and changes one thing at a time.
// Changed code or data still counts as another build, as long as the banner and the write prompt
// are where tildoc puts them.
TEST(DocumentInfo, TellsThisViewerFromOthers) {
  BuildOptions options;
  std::vector<uint8_t> image = BuildExecutable(AsBytes("x\n"), options).image;
  EXPECT_EQ(IdentifyViewer(image), ViewerOrigin::ThisVersion);

  std::vector<uint8_t> other_code = image;
  // XOR with a value other than zero changes the byte whatever it was, so the test does not depend
  // on the code that stands there.
  other_code[other_code.size() - 20] ^= 0x55;
  EXPECT_EQ(IdentifyViewer(other_code), ViewerOrigin::OtherBuild);
  std::vector<uint8_t> other_data = image;
  other_data[ImageIndex(layout::main_routine + 4)] ^= 0x55;
  EXPECT_EQ(IdentifyViewer(other_data), ViewerOrigin::OtherBuild);

  const ViewerCode placeholder{};
  EXPECT_EQ(IdentifyViewer(BuildExecutable(AsBytes("x\n"), options, placeholder).image),
            ViewerOrigin::OtherBuild);

  // Built on other_code, which by itself gives OtherBuild, so the one changed banner byte is what
  // makes the result Unknown. The same holds for other_layout and the write prompt below.
  std::vector<uint8_t> foreign = other_code;
  foreign[ImageIndex(layout::banner.offset + 40)] = 'X';  // not tildoc's second banner line
  EXPECT_EQ(IdentifyViewer(foreign), ViewerOrigin::Unknown);
  std::vector<uint8_t> other_layout = other_code;
  other_layout[ImageIndex(layout::write_prompt.offset)] = 'X';
  EXPECT_EQ(IdentifyViewer(other_layout), ViewerOrigin::Unknown);
}

// The tests name their files relative to the working directory, and WriteText, the commands and
// the checks must all see the same one.
class ExtractCommand : public test::InTemporaryDirectory {};

TEST_F(ExtractCommand, TitleNoticeAndTextBuildTheSameExecutable) {
  // The empty line in the middle and the character outside ASCII must both come back in the
  // extracted notice.
  WriteText("notice.txt", "First notice line\n\n\u00E9 third\n");
  const std::string sample = std::string(TILDOC_SOURCE_DIR) + "/samples/tour.txt";
  // The title has a blank at each end. Extraction must keep them, although the header pads a title
  // with blanks too; losing one would make AGAIN.EXE differ.
  ASSERT_EQ(
      Tildoc("build " + sample + " -o TOUR.EXE --title ' A \u00E9 title ' --notice notice.txt")
          .status,
      0);
  const Result extract = Tildoc("extract TOUR.EXE -o back.txt --title --notice back-notice.txt");
  ASSERT_EQ(extract.status, 0) << extract.out;
  EXPECT_EQ(extract.out, " A \u00E9 title \n");
  EXPECT_EQ(test::FileText("back.txt"), SampleText("tour.txt"));
  EXPECT_EQ(test::FileText("back-notice.txt"), test::FileText("notice.txt"));
  ASSERT_EQ(
      Tildoc("build back.txt -o AGAIN.EXE --title ' A \u00E9 title ' --notice back-notice.txt")
          .status,
      0);
  EXPECT_EQ(test::FileText("AGAIN.EXE"), test::FileText("TOUR.EXE"));
}

// Tildoc without test::Errors::Apart returns error messages in out together with the normal
// output, which is why the message is looked for there.
TEST_F(ExtractCommand, RefusesWhatIsNoImageAndWritesNothing) {
  WriteText("text.txt", "just text\n");
  Result result = Tildoc("extract text.txt -o out.txt");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "tildoc extract: text.txt: not an MS-DOS executable: no MZ signature\n");
  EXPECT_FALSE(std::filesystem::exists("out.txt"));
  ASSERT_EQ(Tildoc("build text.txt -o T.EXE").status, 0);
  // A title alone is refused as well: title and text would both go to standard output, where they
  // could not be told apart.
  result = Tildoc("extract T.EXE --title");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("give -o"), std::string::npos) << result.out;
}

TEST_F(ExtractCommand, WritesStandardOutputForADash) {
  WriteText("doc.txt", "some text\n");
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE").status, 0);
  // Errors are kept apart so that out can be compared with the document's text and nothing else.
  Result result = Tildoc("extract DOC.EXE -o -", test::Errors::Apart);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "some text\n");
  EXPECT_FALSE(std::filesystem::exists("-"));
  result = Tildoc("extract DOC.EXE -o - --title", test::Errors::Apart);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "tildoc extract: --title prints the title on standard output: give -o for the text\n");
  // The refusal must come before anything is written: the text has a valid destination here, yet
  // back.txt must not exist afterwards.
  result = Tildoc("extract DOC.EXE -o back.txt --notice -", test::Errors::Apart);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "tildoc extract: --notice writes a file: standard output carries the text\n");
  EXPECT_FALSE(std::filesystem::exists("back.txt"));
}

// The text and the notice are written both or neither.
TEST_F(ExtractCommand, WritesAllOutputsOrNone) {
  WriteText("doc.txt", "some text\n");
  WriteText("notice.txt", "(c) me\n");
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE --notice notice.txt").status, 0);
  std::filesystem::create_directory("text-dir");
  // Each pair has one destination that cannot be written, a directory or a file in a directory
  // that does not exist, first for the text and then for the notice. The second and fourth pairs
  // matter most: the text could be written, and must still not be left behind when the notice
  // fails.
  for (const auto& [text, notice] : {std::pair{"text-dir", "N.TXT"},
                                     {"T.TXT", "text-dir"},
                                     {"missing/T.TXT", "N.TXT"},
                                     {"T.TXT", "missing/N.TXT"}}) {
    const Result result = Tildoc(std::string("extract DOC.EXE -o ") + text + " --notice " + notice,
                                 test::Errors::Apart);
    EXPECT_EQ(result.status, 1) << text << " " << notice;
    EXPECT_TRUE(result.err.starts_with("tildoc extract: cannot write ")) << result.err;
    EXPECT_FALSE(std::filesystem::exists("N.TXT")) << text;
    EXPECT_FALSE(std::filesystem::exists("T.TXT")) << notice;
  }
  EXPECT_TRUE(std::filesystem::is_empty("text-dir"));
  std::vector<std::string> names;  // no temporary file left either
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order. Sorting goes by byte value, so capitals come
  // first and DOC.EXE stands before doc.txt.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DOC.EXE", "doc.txt", "notice.txt", "text-dir"}));
  // The same executable with two good destinations succeeds, so the failures above came from the
  // destinations.
  const Result result = Tildoc("extract DOC.EXE -o T.TXT --notice N.TXT");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::FileText("T.TXT"), "some text\n");
  EXPECT_EQ(test::FileText("N.TXT"), "(c) me\n");
}

// A hand-edited executable: a name to write in file_field, a write prompt
// that asks for Enter, and the write command on PgDn's slot of scan_table.
TEST_F(ExtractCommand, ACraftedTemplateSteersNeitherTheViewerNorTheInfo) {
  // Sixty lines are more than one screen shows, so PgDn has somewhere to go.
  std::string text;
  for (int line = 1; line <= 60; ++line) text += "Line " + std::to_string(line) + "\n";
  WriteText("doc.txt", text);
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE").status, 0);
  std::string file = test::FileText("DOC.EXE");
  // Overwrites bytes in the executable file at an address of the layout: less image_start it is an
  // index into the image, and the header in front of the image adds exe_header_size. As many bytes
  // are replaced as are given, so nothing behind them moves.
  auto set = [&file](uint16_t offset, std::string_view bytes) {
    file.replace(offset - layout::image_start + exe_header_size, bytes.size(), bytes);
  };
  set(layout::file_field.cells(), "..\\WRITTEN.TXT");
  set(layout::write_prompt.offset, "Press Enter to continue$");
  set(layout::scan_table.offset + 6, "\x14\x50\x48\x51");  // PgDn and T change places
  WriteText("CRAFTED.EXE", file);
  std::filesystem::create_directory("sub");

  // Run from a subdirectory, so that the planted name, which starts with "..\", would lead to the
  // directory where WRITTEN.TXT is looked for below. The working directory is set back before the
  // first ASSERT, which could otherwise leave the test while still in sub.
  std::filesystem::current_path("sub");
  Result result = Tildoc("run ../CRAFTED.EXE --keys 'PgDn wait:2 Enter'");
  std::filesystem::current_path("..");
  ASSERT_EQ(result.status, 0) << result.out;
  std::vector<std::string> rows = test::Lines(result.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[1].substr(0, 8), "Line 24 ");
  EXPECT_TRUE(rows[24].ends_with("Row=0024,Col=001 ")) << rows[24];
  EXPECT_FALSE(std::filesystem::exists("WRITTEN.TXT"));
  EXPECT_TRUE(std::filesystem::is_empty("sub"));

  // The changes are reported as a warning on standard error, and the status stays 0: the document
  // can still be described.
  result = Tildoc("info CRAFTED.EXE", test::Errors::Apart);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "tildoc info: warning: CRAFTED.EXE: the template differs from tildoc's viewer in the "
            "write prompt, file_field and scan_table; tildoc shows the document with its own "
            "values, DOS runs the file with these\n");
  // The JSON form names the same three fields in its own output, for programs that do not read the
  // warning.
  result = Tildoc("info CRAFTED.EXE --format json", test::Errors::Apart);
  EXPECT_NE(result.out.find("\"changed_viewer_fields\": [\"the write prompt\", \"file_field\", "
                            "\"scan_table\"]"),
            std::string::npos)
      << result.out;
  result = Tildoc("extract CRAFTED.EXE -o back.txt", test::Errors::Apart);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "tildoc extract: warning: the template differs from tildoc's viewer in the write "
            "prompt, file_field, scan_table; a rebuild has tildoc's own\n");
  EXPECT_EQ(test::FileText("back.txt"), text);
}

// Control bytes reach the terminal as their values, never raw.
TEST_F(ExtractCommand, InfoShowsControlBytesVisibly) {
  // The length is given because a string made from the literal alone would end at the NUL. The
  // literal is split after \x07 because a hexadecimal escape takes every hexadecimal digit that
  // follows, and the letter c is one.
  WriteText("doc.txt", std::string("~/X{echo a\0b\x07"
                                   "c\x7F}\n",
                                   16));
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE --cp437").status, 0);
  std::string file = test::FileText("DOC.EXE");
  // A title with a NUL inside, as a hand-edited file may have one.
  std::string title(layout::header_text.size, '\0');
  title.replace(38, 3, std::string("A\0B", 3));
  file.replace(layout::header_text.offset - layout::image_start + exe_header_size, title.size(),
               title);
  WriteText("TITLED.EXE", file);
  const Result result = Tildoc("info TITLED.EXE", test::Errors::Apart);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find('\0'), std::string::npos);
  EXPECT_NE(result.out.find("title: A<00h>B\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  line 1: echo a<00h>b<07h>c<7Fh>\n"), std::string::npos)
      << result.out;
  const Result json = Tildoc("info TITLED.EXE --format json", test::Errors::Apart);
  EXPECT_EQ(json.out.find('\0'), std::string::npos);
  EXPECT_NE(json.out.find("\"text\": \"echo a\\u0000b\u2022c\u2302\""), std::string::npos)
      << json.out;
}

TEST_F(ExtractCommand, InfoNamesEveryDosCommandInFull) {
  // With CR LF line ends the three lines take 10, 23 and 8 bytes, the 41 that the JSON output
  // below must give as document_bytes.
  WriteText("doc.txt", "~#2intro\n~/X{echo hello & dir}\n~/W~/2\n");
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE --title Doc").status, 0);
  Result result = Tildoc("info DOC.EXE");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("title: Doc\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  ~#2 (F2) on line 1\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  line 2: echo hello & dir\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  ~/W on line 3\n"), std::string::npos) << result.out;
  EXPECT_NE(
      result.out.find("viewer: tildoc " + version::Text() + ", the viewer of this tildoc version"),
      std::string::npos)
      << result.out;
  result = Tildoc("info DOC.EXE --format json");
  ASSERT_EQ(result.status, 0) << result.out;
  // The whole output is compared, so the order of the keys, the spacing and the empty lists are
  // fixed too. The 8 taken from the room is two bytes for each of the 3 lines and two more.
  EXPECT_EQ(
      result.out,
      "{\"title\": \"Doc\", \"notice\": [], \"document_bytes\": 41, \"lines\": 3, "
      "\"bytes_left\": " +
          std::to_string(document_room - 41 - 8) +
          ", \"marks\": {\"2\": [1]}, \"commands\": {\"2\": [3], \"W\": [3], \"X\": [2]}, "
          "\"dos_commands\": [{\"line\": 2, \"text\": \"echo hello & dir\"}], "
          "\"hidden_commands\": [], \"changed_viewer_fields\": [], \"viewer\": \"this-version\", "
          "\"tildoc\": \"" +
          version::Text() + "\"}\n");
}

TEST_F(ExtractCommand, InfoListsCommandsThatAreTextFromTheLineStart) {
  WriteText("auto.txt",
            "~/5 Welcome\nbbbbbbbbbb~#5 anchor\nccccccccc~~/X{echo HIDDEN> C:\\PROOF.TXT}\nmore "
            "text\n");
  ASSERT_EQ(Tildoc("build auto.txt -o AUTO.EXE").status, 0);
  const Result result = Tildoc("info AUTO.EXE");
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string how =
      "when the view starts at byte 10 of the line, after the jump to mark 5 on line 2";
  EXPECT_NE(result.out.find("commands that are text from the line's start:\n  ~/X{..} on line 3, " +
                            how + "\n"),
            std::string::npos)
      << result.out;
  // The command must also be in the list of DOS commands with its full text and how it is reached,
  // so that a reader of that list alone does not miss it.
  EXPECT_NE(
      result.out.find("DOS commands:\n  line 3: echo HIDDEN> C:\\PROOF.TXT\n    (" + how + ")\n"),
      std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace tildoc::convert
