// The converter on any text with any options; what it builds must pass the
// image loader's checks and load back to the same image.
//
// Input: a flags byte (1: the text is code page 437; 2: tabs beyond the
// largest allowed; 4: no title), a tab byte, the title up to LF, notice lines
// each up to LF, a NUL, then the document. Without a NUL, all of it is the
// document, built as UTF-8 with the default options.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_check.h"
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
  return 0;
}
