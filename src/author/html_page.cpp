#include "author/html_page.h"

#if defined(TILDOC_HAVE_WEB)
#include <dlfcn.h>
#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "convert/document_info.h"
#include "core/image/layout.h"
#include "core/markup/markup.h"
#include "pc/pc.h"
#include "pc/pc_keyboard.h"
#include "pc/script.h"
#include "render/glyphs.h"
#include "render/picture.h"
#include "text/cp437.h"
#include "text/json.h"
#include "text/utf8.h"
#include "web/assets.h"

namespace tildoc::cli {

namespace {

std::string Base64(std::span<const uint8_t> bytes) {
  static constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    text.push_back(digits[group >> 18]);
    text.push_back(digits[(group >> 12) & 63]);
    text.push_back(i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=');
    text.push_back(i + 2 < bytes.size() ? digits[group & 63] : '=');
  }
  return text;
}

// A JSON string; "<" escaped too, so that nothing in it ends the script.
std::string HtmlEscaped(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The key table: each key as its scan code and ASCII byte, FFh FFh where
// the BIOS gives nothing; first the named keys' plain, Shift, Ctrl and Alt
// forms, then each ASCII character's plain, Ctrl and Alt forms.
struct KeyTable {
  std::string names;  // of the named keys, between spaces
  std::vector<uint8_t> bytes;
};

KeyTable PcKeys() {
  static constexpr std::array<std::string_view, 38> specials = {
      "Esc", "Enter", "Backspace", "Tab", "Space", "Up",  "Down", "Left", "Right", "Home",
      "End", "PgUp",  "PgDn",      "Ins", "Del",   "F1",  "F2",   "F3",   "F4",    "F5",
      "F6",  "F7",    "F8",        "F9",  "F10",   "F11", "F12",  "Kp0",  "Kp1",   "Kp2",
      "Kp3", "Kp4",   "Kp5",       "Kp6", "Kp7",   "Kp8", "Kp9",  "KpDot"};
  KeyTable table;
  auto add = [&table](std::optional<bios::Key> key) {
    table.bytes.push_back(key ? key->scan : 0xFF);
    table.bytes.push_back(key ? key->ascii : 0xFF);
  };
  for (std::string_view name : specials) {
    if (!table.names.empty()) table.names += ' ';
    table.names += name;
    for (const char* prefix : {"", "Shift-", "Ctrl-", "Alt-"})
      add(keyboard::KeyByName(prefix + std::string(name)));
  }
  for (uint8_t ascii = 0x20; ascii < 0x7F; ++ascii) {
    add(keyboard::CharacterKey(ascii));
    add(keyboard::CtrlKey(ascii));
    add(keyboard::AltKey(ascii));
  }
  return table;
}

// zlib, loaded when a page is written: the viewer starts without it.
struct Zlib {
  decltype(&deflateInit2_) init;
  decltype(&::deflate) compress;
  decltype(&::deflateEnd) end;
};

constexpr const char* zlib_soname = "libz.so.1";

const Zlib& LoadZlib() {
  static const Zlib library = [] {
    const char* const soname = zlib_soname;
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + soname);
    auto get = [handle, soname](auto& function, const char* name) {
      void* symbol = dlsym(handle, name);
      if (symbol == nullptr) throw std::runtime_error(std::string(soname) + " has no " + name);
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    Zlib zlib{};
    get(zlib.init, "deflateInit2_");
    get(zlib.compress, "deflate");
    get(zlib.end, "deflateEnd");
    return zlib;
  }();
  return library;
}

// A gzip stream with no time stamp: a page is the same every time it is built.
std::vector<uint8_t> Gzipped(std::span<const uint8_t> bytes) {
  const Zlib& zlib = LoadZlib();
  z_stream stream{};
  if (zlib.init(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY,
                ZLIB_VERSION, static_cast<int>(sizeof stream)) != Z_OK) {
    throw std::runtime_error("zlib cannot compress the page's data");
  }
  std::vector<uint8_t> out(bytes.size() + bytes.size() / 100 + 64);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = zlib.compress(&stream, Z_FINISH);
  out.resize(stream.total_out);
  zlib.end(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib cannot compress the page's data");
  return out;
}

// The machine as the emulated PC's loader sets it up: the PSP and the image
// in the program's segment, and an environment block with a command
// interpreter (which the page does not run) for the document's commands.
struct LoadedMachine {
  std::vector<uint8_t> segment;
  std::vector<uint8_t> environment;
  std::u32string title;
  uint8_t window_attribute = 0;
};

LoadedMachine Load(std::span<const uint8_t> image) {
  pc::ScriptHost host({});
  pc::Pc machine(host);
  machine.Load(image, {"COMSPEC=C:\\COMMAND.COM"});
  LoadedMachine loaded;
  // Up to the end of the LineTable: the DOS program's code after it is not
  // the page's.
  size_t end = layout::document_start + machine.SegmentWord(layout::document_length.offset) +
               2u * machine.SegmentWord(layout::line_count.offset);
  if (end > 0x10000) end = 0x10000;
  loaded.segment.assign(machine.segment(), machine.segment() + end);
  const uint8_t* environment = &machine.At(pc::Pc::environment_segment, 0);
  size_t used = pc::Pc::environment_size;
  while (used > 0 && environment[used - 1] == 0) --used;
  loaded.environment.assign(environment, environment + used);
  loaded.environment.resize(used + 2, 0);

  // The window's colour as start-up leaves it, the leading colour code applied.
  loaded.window_attribute = machine.SegmentByte(layout::text_attribute.offset);
  const auto at = [&](uint16_t i) {
    return machine.SegmentByte(static_cast<uint16_t>(layout::document_start + i));
  };
  if (at(0) == tilde && HexValue(at(1)) >= 0 && HexValue(at(2)) >= 0)
    loaded.window_attribute = static_cast<uint8_t>(HexValue(at(1)) * 16 + HexValue(at(2)));

  std::u32string title;
  for (uint16_t i = 0; i < screen_columns; ++i) {
    uint8_t byte = machine.SegmentByte(static_cast<uint16_t>(layout::header_text.offset + i));
    // The title row shows NUL as a blank.
    title.push_back(byte == 0 ? U' ' : text::Cp437ToUnicode(byte));
  }
  size_t first = title.find_first_not_of(U' ');
  size_t last = title.find_last_not_of(U' ');
  if (first != std::u32string::npos) loaded.title = title.substr(first, last - first + 1);
  return loaded;
}

// A 16x16 picture of the screen in the document's colours, as an icon file,
// so that the browser asks the server for no icon of its own: the title bar,
// the window and three lines of text.
std::string Icon(uint8_t window) {
  std::vector<uint8_t> file;
  auto word = [&file](uint32_t value) {
    file.push_back(static_cast<uint8_t>(value));
    file.push_back(static_cast<uint8_t>(value >> 8));
  };
  auto dword = [&word](uint32_t value) {
    word(value & 0xFFFF);
    word(value >> 16);
  };
  constexpr uint32_t side = 16;
  constexpr uint32_t pixels = side * side * 4;
  constexpr uint32_t mask = side * 4;  // rows of 32 bits, all shown
  word(0), word(1), word(1);           // an icon file with one picture
  file.push_back(side), file.push_back(side), file.push_back(0), file.push_back(0);
  word(1), word(32), dword(40 + pixels + mask), dword(22);
  dword(40), dword(side), dword(2 * side), word(1), word(32), dword(0), dword(pixels + mask);
  dword(0), dword(0), dword(0), dword(0);
  const render::Rgb bar = render::PcColour(frame_attribute >> 4);
  const render::Rgb back = render::PcColour((window >> 4) & 7);
  const render::Rgb ink = render::PcColour(window & 15);
  for (uint32_t up = 0; up < side; ++up) {
    const uint32_t y = side - 1 - up;  // bottom row first
    for (uint32_t x = 0; x < side; ++x) {
      const bool text = (y == 5 || y == 6 || y == 8 || y == 9 || y == 11 || y == 12) && x >= 2 &&
                        x < (y >= 11 ? 9u : 14u);
      const render::Rgb colour = y < 3 ? bar : text ? ink : back;
      file.insert(file.end(), {colour.blue, colour.green, colour.red, 0xFF});
    }
  }
  file.resize(file.size() + mask, 0);
  return "data:image/x-icon;base64," + Base64(file);
}

}  // namespace

std::string HtmlPage(std::span<const uint8_t> image) {
  LoadedMachine loaded = Load(image);

  // What the page needs first and cannot be read before its script runs,
  // in one gzip stream that the browser inflates: the module, the glyphs,
  // the key table, the segment and the environment block, in this order.
  const KeyTable keys = PcKeys();
  std::vector<uint8_t> parts;
  std::string lengths;
  auto add = [&parts, &lengths](std::span<const uint8_t> part) {
    parts.insert(parts.end(), part.begin(), part.end());
    if (!lengths.empty()) lengths += ',';
    lengths += std::to_string(part.size());
  };
  add(web::ViewerModule());
  for (const render::Glyph& glyph : render::cp437_glyphs)
    parts.insert(parts.end(), glyph.begin(), glyph.end());
  lengths += ",4096";
  add(keys.bytes);
  add(loaded.segment);
  add(loaded.environment);

  std::string palette = "[";
  for (uint8_t i = 0; i < 16; ++i) {
    render::Rgb colour = render::PcColour(i);
    palette += (i > 0 ? ",[" : "[") + std::to_string(colour.red) + "," +
               std::to_string(colour.green) + "," + std::to_string(colour.blue) + "]";
  }
  palette += "]";
  std::string cp437;
  for (int byte = 0; byte < 256; ++byte)
    text::AppendUtf8(cp437, text::Cp437ToUnicode(static_cast<uint8_t>(byte)));

  std::string title;
  for (char32_t character : loaded.title) text::AppendUtf8(title, character);
  const convert::DocumentInfo info = convert::DescribeImage(image);
  std::string marks;
  for (const auto& [digit, lines] : info.marks) {
    if (!lines.empty()) marks.push_back(static_cast<char>(digit));
  }
  // Appended a piece at a time, as GCC 12 at -O3 takes "[" + a string for
  // an overlapping copy (its bug 105329).
  std::string cursor_lines = "[";
  cursor_lines += std::to_string(render::cursor_first_line);
  cursor_lines += ',';
  cursor_lines += std::to_string(render::cursor_last_line);
  cursor_lines += ']';
  const std::string data = text::JsonObject(true)
                               .String("title", title)
                               .String("packed", Base64(Gzipped(parts)))
                               .Value("parts", "[" + lengths + "]")
                               .Value("palette", palette)
                               .String("cp437", cp437)
                               .Value("cursorLines", cursor_lines)
                               .String("marks", marks)
                               .String("keyNames", keys.names)
                               .Text();
  // Minified at build time; each ends its last statement.
  const std::string script =
      std::string(Text(web::MachineScript())) + "\n" + std::string(Text(web::PageScript()));

  // One pass over the template: nothing put in is taken for a marker.
  const std::string_view page_template = Text(web::PageTemplate());
  std::string page;
  size_t at = 0;
  for (;;) {
    size_t marker = page_template.find('@', at);
    size_t close = marker == std::string_view::npos ? marker : page_template.find('@', marker + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = page_template.substr(marker + 1, close - marker - 1);
    page.append(page_template.substr(at, marker - at));
    if (name == "TITLE") {
      page += HtmlEscaped(title);
    } else if (name == "DATA") {
      page += data;
    } else if (name == "SCRIPT") {
      page += script;
    } else if (name == "TEXT") {
      page += HtmlEscaped(convert::ShownText(image));
    } else if (name == "ICON") {
      page += Icon(loaded.window_attribute);
    } else {
      page.append(page_template.substr(marker, close - marker));
      at = close;
      continue;
    }
    at = close + 1;
  }
  page.append(page_template.substr(at));
  return page;
}

}  // namespace tildoc::cli

#endif
