// Pictures of the PC's text screen: 80x25 cells of 8x16 pixels in the 16 PC
// colours, as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tildoc::render {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;

struct TextScreen {
  std::array<uint8_t, text_rows * text_columns> characters{};
  std::array<uint8_t, text_rows * text_columns> attributes{};
  bool monochrome = false;  // video mode 7: the attributes are the MDA's
  struct Cursor {
    uint8_t row, column;
  };
  std::optional<Cursor> cursor;  // drawn when set and on the screen
};

// Any number of rows of 80 cells, such as a whole document as one tall
// picture; a screen is one of 25 rows.
struct TextPicture {
  int rows = 0;
  std::vector<uint8_t> characters;  // rows * text_columns, row by row
  std::vector<uint8_t> attributes;
  bool monochrome = false;
  std::optional<TextScreen::Cursor> cursor;
};
TextPicture PictureOf(const TextScreen& screen);

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// The 16 PC colours: the CGA's, with brown for 6.
Rgb PcColour(uint8_t index);

// What a cell shows: palette indices and an underline. Blinking (bit 7) is
// shown steady, as a VGA shows it in its "on" phase: the background takes
// bits 4-6 only.
struct CellLook {
  uint8_t foreground;
  uint8_t background;
  bool underline;
};
CellLook LookOf(uint8_t attribute, bool monochrome);

// The scan lines of a cell that the cursor covers, as the BIOS sets it for
// the colour text modes on a VGA.
inline constexpr int cursor_first_line = 13;
inline constexpr int cursor_last_line = 14;
// The MDA's underline.
inline constexpr int underline_line = 14;

// Palette index of every pixel, row by row: 640 x 400 times scale squared
// for a screen, 16 pixel rows more for each more text row.
std::vector<uint8_t> Pixels(const TextPicture& picture, int scale);
std::vector<uint8_t> Pixels(const TextScreen& screen, int scale);

// The picture as a PNG file's bytes (an indexed image with the 16 colours).
// Throws std::runtime_error when the encoder fails.
std::vector<uint8_t> EncodePng(const TextPicture& picture, int scale);
std::vector<uint8_t> EncodePng(const TextScreen& screen, int scale);

inline constexpr int most_scale = 8;

}  // namespace tildoc::render
