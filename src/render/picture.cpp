#include "render/picture.h"

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>

#include "pc/palette.h"
#include "render/glyphs.h"

namespace tildoc::render {
namespace {

constexpr uint8_t black = 0, grey = 7, white = 15;

// The PNG library, loaded when a picture is first written: the viewer, which
// never writes one, starts without it and the libraries it needs.
struct PngLibrary {
  decltype(&png_create_write_struct) create_write_struct;
  decltype(&png_create_info_struct) create_info_struct;
  decltype(&png_destroy_write_struct) destroy_write_struct;
  decltype(&png_set_longjmp_fn) set_longjmp_fn;
  decltype(&png_set_write_fn) set_write_fn;
  decltype(&png_get_io_ptr) get_io_ptr;
  decltype(&png_set_IHDR) set_IHDR;
  decltype(&png_set_PLTE) set_PLTE;
  decltype(&png_write_info) write_info;
  decltype(&png_write_image) write_image;
  decltype(&png_write_end) write_end;
};

#define TILDOC_STRING(x) #x
#define TILDOC_NAME(dll, so) "libpng" TILDOC_STRING(dll) ".so." TILDOC_STRING(so)
constexpr const char* png_soname = TILDOC_NAME(PNG_LIBPNG_VER_DLLNUM, PNG_LIBPNG_VER_SONUM);

const PngLibrary& Png() {
  static const PngLibrary library = [] {
    void* handle = dlopen(png_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + png_soname);
    auto get = [handle](auto& function, const char* name) {
      void* symbol = dlsym(handle, name);
      if (symbol == nullptr) {
        throw std::runtime_error(std::string(png_soname) + " has no " + name);
      }
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    PngLibrary png{};
    get(png.create_write_struct, "png_create_write_struct");
    get(png.create_info_struct, "png_create_info_struct");
    get(png.destroy_write_struct, "png_destroy_write_struct");
    get(png.set_longjmp_fn, "png_set_longjmp_fn");
    get(png.set_write_fn, "png_set_write_fn");
    get(png.get_io_ptr, "png_get_io_ptr");
    get(png.set_IHDR, "png_set_IHDR");
    get(png.set_PLTE, "png_set_PLTE");
    get(png.write_info, "png_write_info");
    get(png.write_image, "png_write_image");
    get(png.write_end, "png_write_end");
    return png;
  }();
  return library;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(Png().get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

}  // namespace

Rgb PcColour(uint8_t index) {
  const std::array<uint8_t, 3>& colour = pc::vga_colours[index & 0x0F];
  return {colour[0], colour[1], colour[2]};
}

CellLook LookOf(uint8_t attribute, bool monochrome) {
  if (!monochrome) {
    return {static_cast<uint8_t>(attribute & 0x0F), static_cast<uint8_t>((attribute >> 4) & 0x07),
            false};
  }
  // The MDA knows black on black, black on grey (reverse), and grey or bright
  // text on black, underlined when the foreground is 1.
  const uint8_t foreground = attribute & 0x07;
  const uint8_t background = (attribute >> 4) & 0x07;
  if (foreground == 0 && background == 7) return {black, grey, false};
  if (foreground == 0 && background == 0) return {black, black, false};
  return {(attribute & 0x08) ? white : grey, black, foreground == 1};
}

TextPicture PictureOf(const TextScreen& screen) {
  return {text_rows, std::vector<uint8_t>(screen.characters.begin(), screen.characters.end()),
          std::vector<uint8_t>(screen.attributes.begin(), screen.attributes.end()),
          screen.monochrome, screen.cursor};
}

std::vector<uint8_t> Pixels(const TextScreen& screen, int scale) {
  return Pixels(PictureOf(screen), scale);
}

std::vector<uint8_t> Pixels(const TextPicture& picture, int scale) {
  const int width = text_columns * glyph_width * scale;
  const int height = picture.rows * glyph_height * scale;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < picture.rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const size_t cell = static_cast<size_t>(row * text_columns + column);
      const Glyph& glyph = cp437_glyphs[picture.characters[cell]];
      const CellLook look = LookOf(picture.attributes[cell], picture.monochrome);
      const bool cursor =
          picture.cursor && picture.cursor->row == row && picture.cursor->column == column;
      for (int line = 0; line < glyph_height; ++line) {
        uint8_t bits = glyph[static_cast<size_t>(line)];
        if ((look.underline && line == underline_line) ||
            (cursor && line >= cursor_first_line && line <= cursor_last_line)) {
          bits = 0xFF;
        }
        for (int x = 0; x < glyph_width; ++x) {
          const uint8_t colour = (bits & (0x80 >> x)) ? look.foreground : look.background;
          for (int dy = 0; dy < scale; ++dy) {
            const size_t y = static_cast<size_t>((row * glyph_height + line) * scale + dy);
            const size_t left = static_cast<size_t>((column * glyph_width + x) * scale);
            std::fill_n(
                pixels.begin() + static_cast<ptrdiff_t>(y * static_cast<size_t>(width) + left),
                scale, colour);
          }
        }
      }
    }
  }
  return pixels;
}

std::vector<uint8_t> EncodePng(const TextScreen& screen, int scale) {
  return EncodePng(PictureOf(screen), scale);
}

std::vector<uint8_t> EncodePng(const TextPicture& picture, int scale) {
  if (scale < 1 || scale > most_scale) {
    throw std::runtime_error("the scale must be 1 to " + std::to_string(most_scale));
  }
  if (picture.rows < 1) throw std::runtime_error("a picture needs at least one row");
  const std::vector<uint8_t> pixels = Pixels(picture, scale);
  const auto width = static_cast<png_uint_32>(text_columns * glyph_width * scale);
  const auto height = static_cast<png_uint_32>(picture.rows * glyph_height * scale);
  std::vector<png_const_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t{y} * width;

  const PngLibrary& lib = Png();
  std::vector<uint8_t> out;
  png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw std::runtime_error("cannot start the PNG encoder");
  png_infop info = lib.create_info_struct(png);
  // What png_jmpbuf does, through the loaded library.
  if (info == nullptr || setjmp(*lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    lib.destroy_write_struct(&png, &info);
    throw std::runtime_error("the PNG encoder failed");
  }
  lib.set_write_fn(png, &out, AppendBytes, Flush);
  lib.set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {pc::vga_colours[i][0], pc::vga_colours[i][1], pc::vga_colours[i][2]};
  }
  lib.set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  lib.write_info(png, info);
  lib.write_image(png, const_cast<png_bytepp>(rows.data()));
  lib.write_end(png, nullptr);
  lib.destroy_write_struct(&png, &info);
  return out;
}

}  // namespace tildoc::render
