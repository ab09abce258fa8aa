// tildoc info: what a document holds and whose code would show it on DOS.
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/version.h"
#include "convert/document_info.h"
#include "convert/image_check.h"
#include "image/keys.h"
#include "text/json.h"

namespace tildoc::cli {
namespace {

struct InfoOptions {
  std::string input;
  std::string format = "text";
  bool cp437 = false;
  int tabs = 8;
  TextOptions text;
};

std::string Glyphs(std::span<const uint8_t> bytes) { return convert::GlyphText(bytes); }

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
  out << "title: " << Glyphs(info.contents.title) << '\n';
  out << "notice:";
  if (info.contents.notice_lines.empty()) out << " none";
  out << '\n';
  for (const auto& line : info.contents.notice_lines) out << "  " << Glyphs(line) << '\n';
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
  out << "DOS commands:";
  if (info.shell_commands.empty()) out << " none";
  out << '\n';
  for (const auto& command : info.shell_commands) {
    out << "  line " << command.line << ": " << Glyphs(command.text) << '\n';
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

void PrintJson(const convert::DocumentInfo& info, std::ostream& out) {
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
        << ", \"text\": " << JsonString(Glyphs(info.shell_commands[i].text)) << "}";
  }
  out << "], \"viewer\": \"" << convert::ViewerOriginName(info.viewer)
      << "\", \"tildoc\": " << JsonString(version::Text()) << "}\n";
}

int Info(const InfoOptions& options) {
  try {
    convert::BuildOptions build;
    // A text is titled as tildoc build titles it by default.
    build.title = std::filesystem::path(options.input).filename().string();
    build.cp437 = options.cp437;
    build.tabs = options.tabs;
    ApplyTextOptions(options.text, build);
    const std::vector<uint8_t> image = convert::LoadDocument(options.input, build);
    const convert::DocumentInfo info = convert::DescribeImage(image);
    std::ostringstream out;
    if (options.format == "json") {
      PrintJson(info, out);
    } else {
      PrintText(info, out);
    }
    std::cout << out.str();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tildoc info: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand(
      "info", "Show what a document holds: title, notice, sizes, marks, commands, its DOS code");
  info->add_option("document", options->input, "An executable, or a text file built in memory")
      ->required();
  info->add_option("--format", options->format, "text or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  info->add_flag("--cp437", options->cp437, "A text file is in code page 437, not UTF-8");
  info->add_option("--tabs", options->tabs, "Tab stops of a text file (0 keeps tabs)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  AddTextOptions(*info, options->text);
  info->callback([options] { exit_code = Info(*options); });
}

}  // namespace tildoc::cli
