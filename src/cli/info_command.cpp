// tildoc info: what a document holds and whose code would show it on DOS.
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/version.h"
#include "convert/document_info.h"
#include "convert/image_check.h"
#include "core/image/keys.h"
#include "text/binary.h"
#include "text/json.h"

namespace tildoc::cli {
namespace {

struct InfoOptions {
  DocumentOptions document;
  std::string format = "text";
};

std::string Glyphs(std::span<const uint8_t> bytes) { return convert::GlyphText(bytes); }

// A byte as the project writes one: "<00h>".
void AppendHexByte(std::string& out, uint8_t byte) { out += '<' + text::Hex(byte, 2) + '>'; }

// Title and notice as glyphs; a NUL, which has none, as its value, never raw.
std::string Shown(std::span<const uint8_t> bytes) {
  std::string out;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    out += Glyphs(bytes.subspan(start, end - start));
    if (end < bytes.size()) AppendHexByte(out, 0);
    start = end + 1;
  }
  return out;
}

// A DOS command as DOS receives it: its control bytes by value, visibly.
std::string ShownCommand(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint8_t byte : bytes) {
    if (byte < 0x20 || byte == 0x7F) {
      AppendHexByte(out, byte);
    } else {
      out += Glyphs(std::span(&byte, 1));
    }
  }
  return out;
}

std::string LineList(const std::vector<size_t>& lines) {
  std::string out;
  for (size_t line : lines) out += (out.empty() ? "" : ", ") + std::to_string(line);
  return out;
}

std::string CommandName(uint8_t letter) {
  std::string name = "~/";
  name.push_back(static_cast<char>(letter));
  if (letter == 'H' || letter == 'F' || letter == 'X') name += "{..}";
  if (letter == '{') name += "..}";
  return name;
}

void PrintText(const convert::DocumentInfo& info, std::ostream& out) {
  out << "title: " << Shown(info.contents.title) << '\n';
  out << "notice:";
  if (info.contents.notice_lines.empty()) out << " none";
  out << '\n';
  for (const auto& line : info.contents.notice_lines) out << "  " << Shown(line) << '\n';
  out << "document: " << info.document_bytes << " bytes, " << info.lines << " lines, "
      << info.bytes_left << " bytes left in the segment\n";
  out << "marks:";
  if (info.marks.empty()) out << " none";
  out << '\n';
  for (const auto& [digit, lines] : info.marks) {
    out << "  ~#" << static_cast<char>(digit) << " (F" << MarkKeyNumber(digit) << ") on line"
        << (lines.size() > 1 ? "s " : " ") << LineList(lines) << '\n';
  }
  out << "commands:";
  if (info.commands.empty()) out << " none";
  out << '\n';
  for (const auto& [letter, lines] : info.commands) {
    out << "  " << CommandName(letter) << " on line" << (lines.size() > 1 ? "s " : " ")
        << LineList(lines) << '\n';
  }
  if (!info.hidden_commands.empty()) {
    out << "commands that are text from the line's start:\n";
    for (const auto& command : info.hidden_commands) {
      out << "  " << CommandName(command.letter) << " on line " << command.line << ", "
          << command.reached << '\n';
    }
  }
  out << "DOS commands:";
  if (info.shell_commands.empty()) out << " none";
  out << '\n';
  for (const auto& command : info.shell_commands) {
    out << "  line " << command.line << ": " << ShownCommand(command.text) << '\n';
    if (!command.reached.empty()) out << "    (" << command.reached << ")\n";
    if (command.text.size() > convert::most_shell_command_text) {
      out << "    (the viewer runs its first " << convert::most_shell_command_text
          << " bytes only)\n";
    }
  }
  out << "viewer: ";
  if (info.viewer == convert::ViewerOrigin::ThisVersion)
    out << "tildoc " << version::Text() << ", ";
  out << convert::ViewerOriginDescription(info.viewer) << '\n';
}

using text::JsonString;

std::string JsonLines(const std::vector<size_t>& lines) { return "[" + LineList(lines) + "]"; }

std::string NameList(const std::vector<std::string_view>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

void PrintJson(const convert::DocumentInfo& info, const std::vector<std::string_view>& changed,
               std::ostream& out) {
  out << "{\"title\": " << JsonString(Glyphs(info.contents.title)) << ", \"notice\": [";
  for (size_t i = 0; i < info.contents.notice_lines.size(); ++i) {
    out << (i ? ", " : "") << JsonString(Glyphs(info.contents.notice_lines[i]));
  }
  out << "], \"document_bytes\": " << info.document_bytes << ", \"lines\": " << info.lines
      << ", \"bytes_left\": " << info.bytes_left << ", \"marks\": {";
  bool first = true;
  for (const auto& [digit, lines] : info.marks) {
    out << (first ? "" : ", ") << "\"" << static_cast<char>(digit) << "\": " << JsonLines(lines);
    first = false;
  }
  out << "}, \"commands\": {";
  first = true;
  for (const auto& [letter, lines] : info.commands) {
    out << (first ? "" : ", ") << JsonString(std::string(1, static_cast<char>(letter))) << ": "
        << JsonLines(lines);
    first = false;
  }
  out << "}, \"dos_commands\": [";
  for (size_t i = 0; i < info.shell_commands.size(); ++i) {
    out << (i ? ", " : "") << "{\"line\": " << info.shell_commands[i].line
        << ", \"text\": " << JsonString(Glyphs(info.shell_commands[i].text));
    if (!info.shell_commands[i].reached.empty()) {
      out << ", \"reached\": " << JsonString(info.shell_commands[i].reached);
    }
    out << "}";
  }
  out << "], \"hidden_commands\": [";
  for (size_t i = 0; i < info.hidden_commands.size(); ++i) {
    const auto& command = info.hidden_commands[i];
    out << (i ? ", " : "") << "{\"line\": " << command.line
        << ", \"command\": " << JsonString(std::string(1, static_cast<char>(command.letter)))
        << ", \"reached\": " << JsonString(command.reached) << "}";
  }
  out << "], \"changed_viewer_fields\": [";
  for (size_t i = 0; i < changed.size(); ++i) out << (i ? ", " : "") << JsonString(changed[i]);
  out << "], \"viewer\": \"" << convert::ViewerOriginName(info.viewer)
      << "\", \"tildoc\": " << JsonString(version::Text()) << "}\n";
}

int Info(const InfoOptions& options) {
  try {
    // A text is titled as tildoc build titles it; an executable's image is
    // as the file holds it: DOS runs that, whatever tildoc shows.
    const std::vector<uint8_t> image =
        convert::ReadDocument(options.document.file, TextOptions(options.document));
    const convert::DocumentInfo info = convert::DescribeImage(image);
    const std::vector<std::string_view> changed = convert::ChangedViewerFields(image);
    std::ostringstream out;
    if (options.format == "json") {
      PrintJson(info, changed, out);
    } else {
      PrintText(info, out);
    }
    std::cout << out.str();
    if (!changed.empty()) {
      std::cerr
          << "tildoc info: warning: " << convert::InputName(options.document.file)
          << ": the template differs from tildoc's viewer in " << NameList(changed)
          << "; tildoc shows the document with its own values, DOS runs the file with these\n";
    }
    return 0;
  } catch (const std::exception& error) {
    return Failed("info", error, 1);
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand(
      "info", "Show what a document holds: title, notice, sizes, marks, commands, its DOS code");
  AddDocumentOptions(*info, options->document, DocumentUse::Show);
  info->add_option("--format", options->format, "text or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  info->callback([options, info, &exit_code] {
    NoteGivenOptions(*info, options->document);
    exit_code = Info(*options);
  });
}

}  // namespace tildoc::cli
