// A PNG file read back for the tests, as 8-bit RGB through libpng's
// simplified reader.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file_text.h"
#include "render/picture.h"

namespace tildoc::test {

struct DecodedPng {
  uint32_t width = 0, height = 0;
  std::vector<render::Rgb> pixels;
  render::Rgb At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

// Empty when the file is no PNG.
inline DecodedPng DecodePng(const std::string& path) {
  const std::string bytes = FileText(path);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  DecodedPng decoded;
  decoded.width = image.width;
  decoded.height = image.height;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    decoded.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  }
  return decoded;
}

}  // namespace tildoc::test
