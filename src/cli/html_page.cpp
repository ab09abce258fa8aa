#include "cli/html_page.h"

#if defined(TILDOC_HAVE_WEB)
#include <array>
#include <string_view>

#include "convert/document_info.h"
#include "image/layout.h"
#include "platform/pc/pc.h"
#include "platform/pc/pc_keyboard.h"
#include "platform/pc/script.h"
#include "platform/web/assets.h"
#include "render/glyphs.h"
#include "render/picture.h"
#include "text/cp437.h"
#include "text/json.h"
#include "text/utf8.h"
#include "view/markup.h"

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

// The key table as pairs ascii | scan << 8, -1 where the BIOS gives nothing.
int Packed(std::optional<bios::Key> key) { return key ? key->ascii | key->scan << 8 : -1; }

std::string KeyTable() {
  static constexpr std::array<std::string_view, 38> specials = {
      "Esc", "Enter", "Backspace", "Tab", "Space", "Up",  "Down", "Left", "Right", "Home",
      "End", "PgUp",  "PgDn",      "Ins", "Del",   "F1",  "F2",   "F3",   "F4",    "F5",
      "F6",  "F7",    "F8",        "F9",  "F10",   "F11", "F12",  "Kp0",  "Kp1",   "Kp2",
      "Kp3", "Kp4",   "Kp5",       "Kp6", "Kp7",   "Kp8", "Kp9",  "KpDot"};
  std::string out = "{\"special\":{";
  for (size_t i = 0; i < specials.size(); ++i) {
    const std::string name(specials[i]);
    out += (i > 0 ? ",\"" : "\"") + name + "\":[";
    const char* prefixes[] = {"", "Shift-", "Ctrl-", "Alt-"};
    for (size_t form = 0; form < 4; ++form) {
      out += (form > 0 ? "," : "") +
             std::to_string(Packed(keyboard::KeyByName(prefixes[form] + name)));
    }
    out += "]";
  }
  out += "},\"characters\":[";
  for (uint8_t ascii = 0x20; ascii < 0x7F; ++ascii) {
    out += (ascii > 0x20 ? ",[" : "[") + std::to_string(Packed(keyboard::CharacterKey(ascii))) +
           "," + std::to_string(Packed(keyboard::CtrlKey(ascii))) + "," +
           std::to_string(Packed(keyboard::AltKey(ascii))) + "]";
  }
  return out + "]}";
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

// The page's scripts without their indentation and whole-line comments,
// which the reader's browser has no use for. (No template literal in them
// spans lines.)
std::string Compact(std::string_view script) {
  std::string out;
  while (!script.empty()) {
    size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.starts_with("//")) continue;
    out.append(line);
    out.push_back('\n');
  }
  return out;
}

}  // namespace

std::string HtmlPage(std::span<const uint8_t> image) {
  LoadedMachine loaded = Load(image);

  std::vector<uint8_t> glyph_bytes;
  for (const render::Glyph& glyph : render::cp437_glyphs)
    glyph_bytes.insert(glyph_bytes.end(), glyph.begin(), glyph.end());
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
  const std::string data =
      "{\"title\":" + text::ScriptJsonString(title) + ",\"module\":\"" +
      Base64(web::CompressedViewerModule()) + "\",\"segment\":\"" + Base64(loaded.segment) +
      "\",\"environment\":\"" + Base64(loaded.environment) + "\",\"glyphs\":\"" +
      Base64(glyph_bytes) + "\",\"palette\":" + palette +
      ",\"cp437\":" + text::ScriptJsonString(cp437) + ",\"cursorLines\":[" +
      std::to_string(render::cursor_first_line) + "," + std::to_string(render::cursor_last_line) +
      "],\"marks\":\"" + marks + "\",\"keys\":" + KeyTable() + "}";
  const std::string script = Compact(Text(web::MachineScript())) + Compact(Text(web::PageScript()));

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
