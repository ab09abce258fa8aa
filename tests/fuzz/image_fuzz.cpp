// The image loader on any file, then a short run of the viewer on what it
// accepted. The bytes past the executable's size, which the loader ignores as
// DOS does, choose the video mode and the keys.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_check.h"
#include "harness.h"
#include "text/binary.h"

using namespace tildoc;

namespace {

// The file size the MZ header gives; the loader has checked it.
size_t ExecutableSize(const uint8_t* data) {
  const std::span<const uint8_t> header(data, 6);
  const size_t last_page = text::WordAt(header, 2);
  const size_t pages = text::WordAt(header, 4);
  return pages * 512 - (last_page ? 512 - last_page : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image;
  try {
    image = convert::ImageFromExecutable({data, size});
  } catch (const convert::ImageError&) {
    return 0;
  }
  size_t end = ExecutableSize(data);
  if (end > size) fuzz::Fail("the loader accepted a file shorter than its header says");
  // The image tildoc shows the document in is one the loader takes too.
  const std::vector<uint8_t> viewed = convert::ViewedImage(image);
  std::vector<uint8_t> again = convert::ExeHeader(viewed.size());
  again.insert(again.end(), viewed.begin(), viewed.end());
  try {
    convert::ImageFromExecutable(again);
  } catch (const convert::ImageError& error) {
    fuzz::Fail(std::string("the viewed image fails the loader: ") + error.what());
  }
  FuzzedDataProvider rest(data + end, size - end);
  uint8_t mode = rest.ConsumeBool() ? 7 : 3;
  std::string keys = fuzz::RandomKeyScript(rest, 12, fuzz::Keys::NoFieldEntry);
  if (keys.empty()) keys = "PgDn Down End Up PgUp Right";
  fuzz::RunViewer(fuzz::Viewer::Host, image, {}, keys, mode);
  return 0;
}
