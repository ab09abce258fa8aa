#include "render/ansi_art.h"

#include <algorithm>
#include <string>

namespace tildoc::render {
namespace {

constexpr uint8_t ansi_of_pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Look {
  uint8_t foreground, background;
  bool blink;
  bool operator==(const Look&) const = default;
};

constexpr Look default_look{7, 0, false};

Look CellLookOf(uint8_t attribute, bool monochrome) {
  const CellLook look = LookOf(attribute, monochrome);
  return {look.foreground, look.background, (attribute & 0x80) != 0};
}

uint8_t Writable(uint8_t character) {
  switch (character) {
    case '\t':
      return 0x07;  // the bullet for the circle
    case '\n':
      return 0x08;
    case '\r':
      return 0x0E;
    case 0x1A:
      return 0x10;  // the arrows become triangles
    case 0x1B:
      return 0x11;
    default:
      return character;
  }
}

bool Blank(uint8_t character, const Look& look) {
  return (character == ' ' || character == 0x00 || character == 0xFF) && look.background == 0 &&
         !look.blink;
}

// A byte at a time: GCC 12 at -O3 reports an overflow in the insert of a
// short literal that is none.
void Append(std::vector<uint8_t>& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

void Rendition(std::vector<uint8_t>& out, const Look& look) {
  std::string sequence = "\x1b[0";
  if ((look.foreground & 8) != 0) sequence += ";1";
  if (look.blink) sequence += ";5";
  sequence += ";3" + std::to_string(ansi_of_pc_colour[look.foreground & 7]);
  sequence += ";4" + std::to_string(ansi_of_pc_colour[look.background & 7]) + "m";
  Append(out, sequence);
}

void PutWord(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutField(std::vector<uint8_t>& out, std::string_view text, size_t size, char pad) {
  for (size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>(pad));
  }
}

}  // namespace

std::vector<uint8_t> EncodeAnsiArt(const TextPicture& picture, const AnsiArtInfo& info) {
  std::vector<uint8_t> out;
  Append(out, "\x1b[0m");
  Look now = default_look;
  for (int row = 0; row < picture.rows; ++row) {
    const size_t start = static_cast<size_t>(row) * text_columns;
    auto look_at = [&](size_t column) {
      return CellLookOf(picture.attributes[start + column], picture.monochrome);
    };
    size_t end = text_columns;
    while (end > 0 && Blank(picture.characters[start + end - 1], look_at(end - 1))) --end;
    // A renderer makes the art as tall as its last row drawn on: a blank
    // last row keeps one blank.
    if (end == 0 && row + 1 == picture.rows) end = 1;
    for (size_t column = 0; column < end; ++column) {
      const Look look = look_at(column);
      if (!(look == now)) {
        Rendition(out, look);
        now = look;
      }
      out.push_back(Writable(picture.characters[start + column]));
    }
    if (end < text_columns && row + 1 < picture.rows) {
      // A line end in colour would paint a terminal's new line when it scrolls.
      if (!(now == default_look)) {
        Append(out, "\x1b[0m");
        now = default_look;
      }
      Append(out, "\r\n");
    }
  }
  if (!(now == default_look)) Append(out, "\x1b[0m");

  const auto art_size = static_cast<uint32_t>(out.size());
  out.push_back(0x1A);
  Append(out, "SAUCE00");
  PutField(out, info.title.substr(0, 35), 35, ' ');
  PutField(out, "", 20, ' ');  // author
  PutField(out, "", 20, ' ');  // group
  PutField(out, info.date.size() == 8 ? info.date : std::string_view(), 8, ' ');
  PutWord(out, art_size, 4);
  out.push_back(1);  // characters
  out.push_back(1);  // ANSI
  PutWord(out, text_columns, 2);
  PutWord(out, static_cast<uint32_t>(picture.rows), 2);
  PutWord(out, 0, 2);
  PutWord(out, 0, 2);
  out.push_back(0);  // no comments
  out.push_back(0);  // bit 7 blinks, as on the PC
  PutField(out, "IBM VGA", 22, '\0');
  return out;
}

}  // namespace tildoc::render
