// The converter on any text with any options; what it builds must pass the
// image loader's checks and load back to the same image.
//
// The prepared text, cut into parts as --split cuts it into small ones, must
// fit them and give back every line once.
//
// Input: a flags byte (1: the text is code page 437; 2: tabs beyond the
// largest allowed; 4: no title; 8: --plain; 16: --replace; 32: --overstrike
// strip; 64: --wrap at 20 columns and more by the tab byte; 128:
// --form-feed page), a tab byte, the title up to LF, notice lines each up to
// LF, a NUL, then the document. Without a NUL, all of it is the document,
// built as UTF-8 with the default options.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_check.h"
#include "convert/split.h"
#include "harness.h"

using namespace tildoc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  const uint8_t* nul = std::find(data, end, uint8_t{0});
  convert::BuildOptions options;
  const uint8_t* text = data;
  if (nul != end && nul - data >= 2) {
    uint8_t flags = data[0];
    options.cp437 = (flags & 1) != 0;
    options.tabs = data[1] + ((flags & 2) != 0 ? convert::max_tabs + 1 : 0);
    options.plain = (flags & 8) != 0;
    options.replace = (flags & 16) != 0;
    if ((flags & 32) != 0) options.overstrike = convert::Overstrike::Strip;
    if ((flags & 64) != 0) options.wrap = 20 + data[1];
    if ((flags & 128) != 0) options.form_feed = convert::FormFeed::Page;
    std::vector<std::string> lines(1);
    for (const uint8_t* at = data + 2; at < nul; ++at) {
      if (*at == '\n') {
        lines.emplace_back();
      } else {
        lines.back().push_back(static_cast<char>(*at));
      }
    }
    if ((flags & 4) == 0) options.title = lines.front();
    options.notice_lines.assign(lines.begin() + 1, lines.end());
    text = nul + 1;
  }
  convert::BuildResult built;
  try {
    built = convert::BuildExecutable({text, end}, options);
  } catch (const convert::ConvertError&) {
    return 0;
  }
  std::vector<uint8_t> loaded;
  try {
    loaded = convert::ImageFromExecutable(built.exe);
  } catch (const convert::ImageError& error) {
    fuzz::Fail(std::string("the loader refuses what the converter built: ") + error.what());
  }
  if (loaded != built.image) fuzz::Fail("the built executable loads back to another image");

  const std::vector<uint8_t> document = convert::PrepareText({text, end}, options);
  const size_t room = 64 + document.size() / 3;
  std::vector<convert::PartLines> parts;
  try {
    parts = convert::SplitLines(document, room, convert::ContinuationRoom(12));
  } catch (const convert::ConvertError&) {
    return 0;  // a line too long for so small a part
  }
  std::vector<std::string> names;
  for (size_t n = 2; n <= parts.size(); ++n) names.push_back(convert::PartName("DOC.EXE", n));
  const std::vector<std::vector<uint8_t>> split = convert::SplitDocument(document, parts, names);
  std::vector<uint8_t> joined;
  const bool leading = document.size() >= 3 && document[0] == '~' && std::isxdigit(document[1]) &&
                       std::isxdigit(document[2]);
  for (size_t n = 0; n < split.size(); ++n) {
    const size_t lines = static_cast<size_t>(std::count(split[n].begin(), split[n].end(), '\n'));
    if (split[n].size() + 2 * (lines + 1) > room) fuzz::Fail("a part does not fit its room");
    auto from = split[n].begin() + (n > 0 && leading ? 3 : 0);
    auto to = split[n].end();
    if (n + 1 < split.size()) {
      // Without the line that names the next part.
      to = std::find(std::make_reverse_iterator(to - 1), split[n].rend(), '\n').base();
    }
    joined.insert(joined.end(), from, to);
  }
  if (joined != document) fuzz::Fail("the parts do not give back the text");
  return 0;
}
