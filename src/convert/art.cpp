#include "convert/art.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <tuple>

#include "convert/errors.h"
#include "pc/palette.h"
#include "text/binary.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tildoc::convert {
namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t end_of_file = 0x1A;
constexpr uint8_t default_attribute = 0x07;
constexpr size_t window_rows = 23;  // the viewer's text window
// Warnings of one kind shown before the rest are only counted.
constexpr size_t most_warnings = 20;

int HexValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A sequence as a reader would type it: ESC and the bytes after it.
std::string SequenceName(std::span<const uint8_t> bytes) {
  std::string name = "ESC";
  for (size_t i = 1; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    if (byte >= 0x20 && byte < 0x7F) {
      name.push_back(static_cast<char>(byte));
    } else {
      // Appended a piece at a time: GCC 12 at -O3 takes "<" + a string for
      // an overlapping copy (its bug 105329).
      name += '<';
      name += text::Hex(byte, 2);
      name += '>';
    }
  }
  return name;
}

// Where each input byte stands, for the warnings: lines and columns from 1.
class Places {
 public:
  explicit Places(std::span<const uint8_t> art) : art_(art) {}
  std::pair<size_t, size_t> Of(size_t at) {
    if (at < scanned_) {  // back to an earlier place
      scanned_ = line_start_ = 0;
      line_ = 1;
    }
    for (; scanned_ < at && scanned_ < art_.size(); ++scanned_) {
      if (art_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    }
    return {line_, at - line_start_ + 1};
  }

 private:
  std::span<const uint8_t> art_;
  size_t scanned_ = 0, line_ = 1, line_start_ = 0;
};

// Warnings with the same text are one, at the first place, with a count.
class Warnings {
 public:
  Warnings(std::span<const uint8_t> art, std::vector<Diagnostic>& out) : places_(art), out_(out) {}
  void Add(size_t at, std::string message, const char* name) {
    for (Seen& seen : seen_) {
      if (out_[seen.index].message == message) {
        ++seen.times;
        return;
      }
    }
    if (++kinds_ > most_warnings) {
      ++more_;
      return;
    }
    const auto [line, column] = places_.Of(at);
    seen_.push_back({out_.size(), 1});
    out_.push_back({line, column, Severity::Warning, std::move(message), name});
  }
  void Finish(size_t at) {
    for (const Seen& seen : seen_) {
      if (seen.times > 1) out_[seen.index].message += " (" + std::to_string(seen.times) + " times)";
    }
    if (more_ == 0) return;
    const auto [line, column] = places_.Of(at);
    out_.push_back({line, column, Severity::Warning,
                    std::to_string(more_) + " more sequences were dropped", "ansi-sequence"});
  }

 private:
  struct Seen {
    size_t index;
    size_t times;
  };
  Places places_;
  std::vector<Diagnostic>& out_;
  std::vector<Seen> seen_;
  size_t kinds_ = 0;
  size_t more_ = 0;
};

bool Blank(const ArtCell& cell) {
  const bool empty = cell.character == ' ' || cell.character == 0x00 || cell.character == 0xFF;
  return empty && (cell.attribute & 0x70) == 0;
}

// The cursor, the colours and the grid a terminal keeps while it draws.
class Canvas {
 public:
  explicit Canvas(const ArtSettings& settings) : width_(settings.width), ice_(settings.ice) {}

  // A row is full after its last column; the next byte, whatever it is,
  // starts the next row first.
  void WrapIfFull() {
    if (column_ >= width_) {
      column_ = 0;
      Down(1);
    }
  }

  void Put(uint8_t character) {
    const uint8_t attribute = Attribute();
    if (bright_) ++bright_backgrounds_;
    Row(row_)[static_cast<size_t>(column_)] = {character, attribute};
    ++column_;
  }
  void PutCell(ArtCell cell) {
    if ((cell.attribute & 0x80) != 0 && ice_) {
      cell.attribute &= 0x7F;
      ++bright_backgrounds_;
    }
    Row(row_)[static_cast<size_t>(column_)] = cell;
    ++column_;
  }

  void CarriageReturn() { column_ = 0; }
  void LineFeed() {
    column_ = 0;
    Down(1);
  }
  void Tab() { column_ = std::min((column_ / 8 + 1) * 8, width_); }
  void Up(int count) { row_ = std::max(row_ - count, 0); }
  void Down(int count) { row_ = std::min(row_ + count, most_art_rows); }
  void Forward(int count) { column_ = std::min(column_ + count, width_); }
  void Back(int count) { column_ = std::max(column_ - count, 0); }
  void Position(int row, int column) {
    row_ = std::min(std::max(row, 1), most_art_rows) - 1;
    column_ = std::min(std::max(column, 1), width_) - 1;
  }
  void Save() { saved_ = {row_, column_}; }
  void Restore() { std::tie(row_, column_) = saved_; }

  // Erased cells are blanks in the background of the moment. An erase
  // that leaves black cells does not make the art any taller.
  void EraseLine(int from, int to) {
    const ArtCell blank{' ', static_cast<uint8_t>((Attribute() & 0x70) | default_attribute)};
    if (Blank(blank) && row_ >= static_cast<int>(rows_.size())) return;
    std::vector<ArtCell>& row = Row(row_);
    std::fill(row.begin() + from, row.begin() + std::min(to, width_), blank);
  }
  void EraseInLine(int how) {
    if (how == 0) EraseLine(column_, width_);
    if (how == 1) EraseLine(0, column_ + 1);
    if (how == 2) EraseLine(0, width_);
  }
  void EraseInDisplay(int how) {
    if (how == 2) {
      // As a BBS clears the screen for the next picture: it starts afresh.
      rows_.clear();
      row_ = column_ = 0;
      return;
    }
    const int here = row_;
    if (how == 0) {
      EraseInLine(0);
      for (row_ = here + 1; row_ < static_cast<int>(rows_.size()); ++row_) EraseLine(0, width_);
    } else if (how == 1) {
      for (row_ = 0; row_ < here; ++row_) EraseLine(0, width_);
      EraseInLine(1);
    }
    row_ = here;
  }

  // Select Graphic Rendition: the parameters one by one; returns the first
  // one that is not understood, if any.
  std::optional<int> Rendition(const std::vector<int>& parameters) {
    std::optional<int> unknown;
    for (size_t i = 0; i < parameters.size(); ++i) {
      const int p = parameters[i];
      if (p == 0) {
        foreground_ = 7;
        background_ = 0;
        bold_ = blink_ = reverse_ = false;
      } else if (p == 1) {
        bold_ = true;
      } else if (p == 5) {
        blink_ = true;
      } else if (p == 7) {
        reverse_ = true;
      } else if (p == 22) {
        bold_ = false;
      } else if (p == 25) {
        blink_ = false;
      } else if (p == 27) {
        reverse_ = false;
      } else if (p >= 30 && p <= 37) {
        foreground_ = pc_of_ansi_colour[p - 30];
      } else if (p == 39) {
        foreground_ = 7;
      } else if (p >= 40 && p <= 47) {
        background_ = pc_of_ansi_colour[p - 40];
      } else if (p == 49) {
        background_ = 0;
      } else if (p >= 90 && p <= 97) {
        foreground_ = static_cast<uint8_t>(8 | pc_of_ansi_colour[p - 90]);
      } else if (p >= 100 && p <= 107) {
        background_ = static_cast<uint8_t>(8 | pc_of_ansi_colour[p - 100]);
      } else if ((p == 38 || p == 48) && ExtendedColour(parameters, i, p == 48)) {
        // Taken, with its numbers.
      } else {
        if (!unknown) unknown = p;
        // An extended colour's numbers are no renditions of their own.
        if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
          i += parameters[i + 1] == 5 ? 2u : parameters[i + 1] == 2 ? 4u : 1u;
        }
      }
    }
    return unknown;
  }

  // 38;5;N and 48;5;N (the 256 colours of xterm) and 38;2;R;G;B and
  // 48;2;R;G;B, as banner tools write them: the nearest PC colour, for a
  // background the nearest of the eight a background can have.
  bool ExtendedColour(const std::vector<int>& parameters, size_t& i, bool background) {
    std::array<int, 3> rgb{};
    if (i + 2 < parameters.size() && parameters[i + 1] == 5 && parameters[i + 2] <= 255) {
      const int n = parameters[i + 2];
      if (n < 16) {
        const auto& colour =
            pc::vga_colours[static_cast<size_t>((n & 8) | pc_of_ansi_colour[n & 7])];
        rgb = {colour[0], colour[1], colour[2]};
      } else if (n < 232) {
        constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        rgb = {levels[(n - 16) / 36], levels[(n - 16) / 6 % 6], levels[(n - 16) % 6]};
      } else {
        const int grey = 8 + 10 * (n - 232);
        rgb = {grey, grey, grey};
      }
      i += 2;
    } else if (i + 4 < parameters.size() && parameters[i + 1] == 2) {
      rgb = {std::min(parameters[i + 2], 255), std::min(parameters[i + 3], 255),
             std::min(parameters[i + 4], 255)};
      i += 4;
    } else {
      return false;
    }
    uint8_t nearest = 0;
    long best = -1;
    for (int c = 0; c < (background ? 8 : 16); ++c) {
      long distance = 0;
      for (size_t k = 0; k < 3; ++k) {
        const long d = rgb[k] - pc::vga_colours[static_cast<size_t>(c)][k];
        distance += d * d;
      }
      if (best < 0 || distance < best) {
        best = distance;
        nearest = static_cast<uint8_t>(c);
      }
    }
    if (background) {
      background_ = nearest;
    } else {
      foreground_ = nearest;
    }
    return true;
  }

  // A PCBoard code gives the attribute itself.
  void SetAttribute(uint8_t attribute) {
    foreground_ = attribute & 0x0F;
    background_ = (attribute >> 4) & 0x07;
    blink_ = (attribute & 0x80) != 0;
    bold_ = reverse_ = false;
  }

  ArtGrid Grid() && {
    ArtGrid grid;
    grid.width = width_;
    grid.rows = std::move(rows_);
    return grid;
  }
  size_t bright_backgrounds() const { return bright_backgrounds_; }

 private:
  // The PC attribute of what is drawn now. Reverse video swaps the colours
  // and leaves the intensity with the foreground, as the renderers of the
  // scene do. The PC shows no bright background while it blinks: with iCE
  // colours, and for 100-107, the background's dark counterpart is drawn.
  uint8_t Attribute() {
    bright_ = false;
    auto foreground = static_cast<uint8_t>(foreground_ | (bold_ ? 8 : 0));
    uint8_t background = background_;
    bool blinking = false;
    if (blink_ && ice_) background |= 8;
    if (blink_ && !ice_) blinking = true;
    if (reverse_) {
      const auto swapped = static_cast<uint8_t>((background & 7) | (foreground & 8));
      background = foreground & 7;
      foreground = swapped;
    }
    bright_ = (background & 8) != 0;
    return static_cast<uint8_t>((blinking ? 0x80 : 0) | (background & 7) << 4 | foreground);
  }

  std::vector<ArtCell>& Row(int row) {
    if (row >= most_art_rows) {
      throw ConvertError("the art goes on below row " + std::to_string(most_art_rows) +
                         ", more than a document holds");
    }
    while (static_cast<int>(rows_.size()) <= row) {
      rows_.emplace_back(static_cast<size_t>(width_));
    }
    return rows_[static_cast<size_t>(row)];
  }

  int width_;
  bool ice_;
  std::vector<std::vector<ArtCell>> rows_;
  int row_ = 0, column_ = 0;
  std::pair<int, int> saved_{0, 0};
  uint8_t foreground_ = 7, background_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
  size_t bright_backgrounds_ = 0;
  bool bright_ = false;  // the last attribute lost a bright background
};

// Numbers of a control sequence: empty ones are 0, large ones are cut.
std::vector<int> Parameters(std::span<const uint8_t> text) {
  std::vector<int> numbers{0};
  for (uint8_t byte : text) {
    if (byte == ';') {
      numbers.push_back(0);
    } else if (byte >= '0' && byte <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (byte - '0'), 99999);
    }
  }
  return numbers;
}

constexpr size_t most_sequence_length = 64;

// ESC [ parameters, intermediates, final byte. Returns the sequence's length,
// or 0 when it is cut short by a byte that no sequence holds.
size_t SequenceLength(std::span<const uint8_t> art, size_t at) {
  size_t i = at + 2;
  while (i < art.size() && i - at < most_sequence_length && art[i] >= 0x20 && art[i] <= 0x3F) {
    ++i;
  }
  if (i < art.size() && art[i] >= 0x40 && art[i] <= 0x7E) return i + 1 - at;
  return 0;
}

void Sequence(Canvas& canvas, Warnings& warnings, std::span<const uint8_t> sequence, size_t at) {
  const uint8_t final = sequence.back();
  const std::span<const uint8_t> inside = sequence.subspan(2, sequence.size() - 3);
  const bool plain = std::all_of(inside.begin(), inside.end(),
                                 [](uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; });
  const std::vector<int> numbers = Parameters(inside);
  const int first = numbers[0];
  auto drop = [&](const std::string& why) {
    warnings.Add(at, SequenceName(sequence) + " " + why + "; dropped", "ansi-sequence");
  };
  // Modes (line wrap, the cursor's shape) change nothing in a picture.
  if (final == 'h' || final == 'l') return;
  if (!plain) return drop("is no sequence of ANSI art");
  switch (final) {
    case 'm':
      if (auto unknown = canvas.Rendition(numbers)) {
        drop("sets rendition " + std::to_string(*unknown) + ", which ANSI art does not use");
      }
      return;
    case 'A':
      return canvas.Up(std::max(first, 1));
    case 'B':
      return canvas.Down(std::max(first, 1));
    case 'C':
      return canvas.Forward(std::max(first, 1));
    case 'D':
      return canvas.Back(std::max(first, 1));
    case 'H':
    case 'f':
      return canvas.Position(first, numbers.size() > 1 ? numbers[1] : 1);
    case 's':
      return canvas.Save();
    case 'u':
      return canvas.Restore();
    case 'K':
      if (first > 2) return drop("erases nothing a line has");
      return canvas.EraseInLine(first);
    case 'J':
      if (first > 2) return drop("erases nothing a screen has");
      return canvas.EraseInDisplay(first);
    default:
      return drop("is no sequence of ANSI art");
  }
}

void LayOutText(Canvas& canvas, Warnings& warnings, std::span<const uint8_t> art, bool pcboard) {
  for (size_t i = 0; i < art.size();) {
    canvas.WrapIfFull();
    const uint8_t byte = art[i];
    if (byte == end_of_file) return;
    if (byte == '\r') {
      canvas.CarriageReturn();
    } else if (byte == '\n') {
      canvas.LineFeed();
    } else if (byte == '\t') {
      canvas.Tab();
    } else if (byte == escape) {
      if (i + 1 < art.size() && art[i + 1] == '[') {
        const size_t length = SequenceLength(art, i);
        if (length != 0) {
          Sequence(canvas, warnings, art.subspan(i, length), i);
          i += length;
          continue;
        }
        size_t end = i + 2;
        while (end < art.size() && end - i < most_sequence_length && art[end] >= 0x20 &&
               art[end] <= 0x3F) {
          ++end;
        }
        warnings.Add(
            i, SequenceName(art.subspan(i, end - i)) + " ends without its final letter; dropped",
            "ansi-sequence");
        i = end;
        continue;
      }
      warnings.Add(i, "ESC without a \"[\" after it begins no sequence of ANSI art; dropped",
                   "ansi-sequence");
    } else if (pcboard && byte == '@' && i + 3 < art.size() && art[i + 1] == 'X' &&
               HexValue(art[i + 2]) >= 0 && HexValue(art[i + 3]) >= 0) {
      canvas.SetAttribute(static_cast<uint8_t>(HexValue(art[i + 2]) * 16 + HexValue(art[i + 3])));
      i += 4;
      continue;
    } else if (pcboard && art.size() - i >= 5 && std::memcmp(art.data() + i, "@CLS@", 5) == 0) {
      canvas.EraseInDisplay(2);
      i += 5;
      continue;
    } else {
      canvas.Put(byte);
    }
    ++i;
  }
}

void LayOutCells(Canvas& canvas, std::span<const uint8_t> cells) {
  for (size_t i = 0; i + 1 < cells.size(); i += 2) {
    canvas.WrapIfFull();
    canvas.PutCell({cells[i], cells[i + 1]});
  }
}

// XBin: a header, maybe a palette and a font, then the cells, maybe packed
// in runs.
void LayOutXBin(Canvas& canvas, Warnings& warnings, std::span<const uint8_t> art) {
  constexpr size_t header = 11;
  const size_t width = text::WordAt(art, 5);
  const size_t height = text::WordAt(art, 7);
  const size_t font_height = art[9];
  const uint8_t flags = art[10];
  size_t at = header;
  if ((flags & 1) != 0) {
    warnings.Add(0, "the file's own palette is not used: the PC shows its 16 colours", "xbin");
    at += 48;
  }
  if ((flags & 2) != 0) {
    warnings.Add(0, "the file's own font is not used: the PC shows its own glyphs", "xbin");
    at += font_height * ((flags & 16) != 0 ? 512 : 256);
  }
  if (height > static_cast<size_t>(most_art_rows)) {
    throw ConvertError("the XBin file is " + std::to_string(height) +
                       " rows high; a document holds " + std::to_string(most_art_rows));
  }
  const size_t cells = width * height;
  std::vector<uint8_t> pairs;
  // A run of one byte stands for at most 64 cells.
  pairs.reserve(std::min(cells * 2, art.size() * 128));
  if ((flags & 4) == 0) {
    if (at > art.size()) throw ConvertError("the XBin file ends in its header");
    const size_t have = std::min((art.size() - at) / 2, cells);
    pairs.assign(art.begin() + static_cast<ptrdiff_t>(at),
                 art.begin() + static_cast<ptrdiff_t>(at + have * 2));
  } else {
    uint8_t character = 0;
    uint8_t attribute = 0;
    auto next = [&](uint8_t& byte) {
      if (at >= art.size()) return false;
      byte = art[at++];
      return true;
    };
    bool more = true;
    while (more && pairs.size() < cells * 2 && at < art.size()) {
      const uint8_t run = art[at++];
      const size_t count = (run & 0x3F) + 1u;
      const int kind =
          run >> 6;  // which of the two a run repeats: none, character, attribute, both
      for (size_t k = 0; more && k < count && pairs.size() < cells * 2; ++k) {
        if (kind == 0) more = next(character) && next(attribute);
        if (kind == 1) more = (k > 0 || next(character)) && next(attribute);
        if (kind == 2) more = (k > 0 || next(attribute)) && next(character);
        if (kind == 3 && k == 0) more = next(character) && next(attribute);
        if (!more) break;
        pairs.push_back(character);
        pairs.push_back(attribute);
      }
    }
  }
  if (pairs.size() < cells * 2) {
    warnings.Add(at, "the XBin file ends before its last cell", "xbin");
  }
  LayOutCells(canvas, pairs);
}

}  // namespace

std::optional<ArtFormat> ArtFormatNamed(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "ans" || lower == "ansi") return ArtFormat::Ansi;
  if (lower == "pcb" || lower == "pcboard") return ArtFormat::PcBoard;
  if (lower == "bin" || lower == "binary") return ArtFormat::Binary;
  if (lower == "xb" || lower == "xbin") return ArtFormat::XBin;
  return std::nullopt;
}

ArtFormat ArtFormatOfName(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  const size_t slash = file_name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return ArtFormat::Ansi;
  }
  const std::optional<ArtFormat> format = ArtFormatNamed(file_name.substr(dot + 1));
  return format ? *format : ArtFormat::Ansi;
}

SauceSplit SplitSauce(std::span<const uint8_t> file) {
  SauceSplit split{file, std::nullopt};
  if (file.size() < sauce_size) return split;
  const std::span<const uint8_t> record = file.subspan(file.size() - sauce_size);
  if (std::memcmp(record.data(), "SAUCE00", 7) != 0) return split;
  Sauce sauce;
  std::string title(reinterpret_cast<const char*>(record.data() + 7), 35);
  while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
  sauce.title = title;
  sauce.data_type = record[94];
  sauce.file_type = record[95];
  sauce.width = text::WordAt(record, 96);
  sauce.height = text::WordAt(record, 98);
  sauce.flags = record[105];
  size_t end = file.size() - sauce_size;
  // A comment block of 64-byte lines stands before the record, when it is there.
  const size_t comment_size = 5 + 64 * size_t{record[104]};
  if (record[104] > 0 && end >= comment_size &&
      std::memcmp(file.data() + end - comment_size, "COMNT", 5) == 0) {
    end -= comment_size;
  }
  if (end > 0 && file[end - 1] == end_of_file) --end;
  split.art = file.first(end);
  split.sauce = sauce;
  return split;
}

ArtGrid LayOutArt(std::span<const uint8_t> art, const ArtSettings& settings,
                  std::vector<Diagnostic>& diagnostics) {
  Warnings warnings(art, diagnostics);
  ArtSettings used = settings;
  used.width = std::clamp(settings.width, 1, most_art_columns);
  if (settings.format == ArtFormat::XBin) {
    if (art.size() < 11 || std::memcmp(art.data(), "XBIN\x1A", 5) != 0) {
      throw ConvertError("this is no XBin file: it does not start with \"XBIN\" and 1Ah");
    }
    const int width = text::WordAt(art, 5);
    if (width < 1 || width > most_art_columns) {
      throw ConvertError("the XBin file is " + std::to_string(width) + " columns wide; 1 to " +
                         std::to_string(most_art_columns) + " can be shown");
    }
    used.width = width;
    used.ice = (art[10] & 8) != 0;
  }
  Canvas canvas(used);
  if (settings.format == ArtFormat::Binary) {
    LayOutCells(canvas, art);
  } else if (settings.format == ArtFormat::XBin) {
    LayOutXBin(canvas, warnings, art);
  } else {
    LayOutText(canvas, warnings, art, settings.format == ArtFormat::PcBoard);
  }
  if (canvas.bright_backgrounds() > 0) {
    warnings.Add(0,
                 "the PC shows no bright background without blinking: " +
                     std::to_string(canvas.bright_backgrounds()) +
                     " cells get their background's dark counterpart",
                 "bright-background");
  }
  warnings.Finish(art.size());
  return std::move(canvas).Grid();
}

std::vector<uint8_t> ArtDocument(const ArtGrid& grid) {
  constexpr size_t shown = 80;  // the viewer reads no colour code past the 80th column
  auto trimmed = [](const std::vector<ArtCell>& row) {
    size_t end = row.size();
    while (end > 0 && Blank(row[end - 1])) --end;
    return end;
  };
  auto at_edge = [&](const std::vector<ArtCell>& row) {
    return trimmed(row) >= shown && row[shown - 1].attribute != default_attribute;
  };
  // A line that ends in colour at the 80th column leaves that colour behind
  // for what is drawn or cleared next. Then every line names its first
  // colour, and fills its 80 columns so that no cleared cell shows.
  const bool edge = std::any_of(grid.rows.begin(), grid.rows.end(), at_edge);

  std::vector<uint8_t> out{'~', '0', '7'};
  auto colour = [&out](uint8_t attribute) {
    out.push_back('~');
    const std::string digits = text::HexDigits(attribute, 2);
    out.insert(out.end(), digits.begin(), digits.end());
  };
  for (const std::vector<ArtCell>& row : grid.rows) {
    const size_t end = trimmed(row);
    const size_t filled = edge ? std::max(end, shown) : end;
    // 0 is the colour no cell has here, so the first one is always named.
    uint8_t attribute = edge ? 0 : default_attribute;
    bool named = !edge;
    for (size_t i = 0; i < filled; ++i) {
      const ArtCell cell = i < end ? row[i] : ArtCell{};
      if (!named || cell.attribute != attribute) colour(attribute = cell.attribute);
      named = true;
      uint8_t character = cell.character;
      // A line cannot hold the bytes that end it: their look-alikes stand in.
      if (character == '\r') character = 0x0E;
      if (character == '\n') character = 0x08;
      out.push_back(character);
      if (character == '~') out.push_back('~');
    }
    // A line back in the colour a cleared window has keeps the cells past
    // its end, and a line drawn alone when scrolling, right.
    if (attribute != default_attribute && filled < shown) colour(default_attribute);
    out.push_back('\r');
    out.push_back('\n');
  }
  // Below a document shorter than the window the cleared rows show; a last
  // line of its own puts their colour back.
  if (grid.rows.size() < window_rows && !grid.rows.empty() && at_edge(grid.rows.back())) {
    out.insert(out.end(), {'~', '0', '7', '\r', '\n'});
  }
  return out;
}

ImportedArt ImportArt(std::span<const uint8_t> file, ArtFormat format) {
  ImportedArt imported;
  const SauceSplit split = SplitSauce(file);
  imported.sauce = split.sauce;
  ArtSettings settings;
  settings.format = format;
  if (split.sauce) {
    const Sauce& sauce = *split.sauce;
    // The record knows better than a file's name what it describes.
    if (sauce.data_type == 1 && sauce.file_type == 4) settings.format = ArtFormat::PcBoard;
    if (sauce.data_type == 5) settings.format = ArtFormat::Binary;
    if (sauce.data_type == 6) settings.format = ArtFormat::XBin;
    if (sauce.data_type == 1 && sauce.width > 0) settings.width = sauce.width;
    if (sauce.data_type == 5 && sauce.file_type > 0) settings.width = 2 * sauce.file_type;
    settings.ice = sauce.ice();
    if (settings.width > most_art_columns) {
      throw ConvertError("the art is " + std::to_string(settings.width) + " columns wide; 1 to " +
                         std::to_string(most_art_columns) + " can be shown");
    }
  }
  const ArtGrid grid = LayOutArt(split.art, settings, imported.diagnostics);
  // The viewer reads a line's colour codes from where the view starts:
  // scrolled sideways, the columns past 80 lose the colours set before.
  const bool wide = std::any_of(grid.rows.begin(), grid.rows.end(), [](const auto& row) {
    return std::any_of(row.begin() + std::min<ptrdiff_t>(80, static_cast<ptrdiff_t>(row.size())),
                       row.end(), [](const ArtCell& cell) { return !Blank(cell); });
  });
  if (wide) {
    imported.diagnostics.push_back(
        {1, 1, Severity::Warning,
         "the art is " + std::to_string(grid.width) +
             " columns wide; the screen shows 80, and scrolled sideways the columns past them "
             "show in the colours the view starts with",
         "wide-art"});
  }
  imported.document = ArtDocument(grid);
  return imported;
}

std::optional<Diagnostic> ArtHint(std::span<const uint8_t> text, std::string_view file_name) {
  // The place of a byte: lines from 1, columns in characters of UTF-8 (or
  // bytes, which is the same for ASCII).
  auto at = [&](size_t index, std::string message) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < index; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else if ((text[i] & 0xC0) != 0x80) {
        ++column;
      }
    }
    return Diagnostic{line, column, Severity::Warning, std::move(message), "ansi-art"};
  };
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == escape && text[i + 1] == '[') {
      return at(i,
                "the text holds ANSI escape sequences, which show as text; with --ansi it is laid "
                "out as the art it draws");
    }
  }
  if (SplitSauce(text).sauce) {
    return at(text.size() - sauce_size,
              "the text ends with a SAUCE record, which shows as text; --ansi reads it as art "
              "and takes its title from the record");
  }
  const std::string name = Lower(file_name);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ans") == 0) {
    return Diagnostic{1, 1, Severity::Warning,
                      "a file named .ans is ANSI art as a rule; --ansi lays it out as drawn",
                      "ansi-art"};
  }
  return std::nullopt;
}

std::string SauceTitle(const Sauce& sauce, bool cp437) {
  std::string title;
  for (char c : sauce.title) {
    const auto byte = static_cast<uint8_t>(c);
    // Bytes a line cannot hold, and the tab a title would expand.
    const bool unshown = byte == 0 || byte == '\r' || byte == '\n' || byte == '\t';
    if (unshown) {
      title.push_back('?');
    } else if (cp437) {
      title.push_back(c);
    } else {
      text::AppendUtf8(title, text::Cp437ToUnicode(byte));
    }
  }
  return title;
}

}  // namespace tildoc::convert
